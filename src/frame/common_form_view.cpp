/*
 * Gives a screen its host services and texts, and carries a printer restart through to the ready
 * state. OnInitialUpdate obtains the services and the engine by way of the controller, so the
 * controller must be set before it and the device routines come after it. WaitForReboot leads the
 * restart path: timed pauses, probes, then ConnectPrinter, then WaitForReady. The engine pointer
 * is kept from the first update, while the context and the host window are asked of the controller
 * at each use and are null without one.
 */
#include "frame/common_form_view.h"

#include <cstring>

#include "frame/form_view_ctrl.h"
#include "frame/frame_codes.h"
#include "platform/clock.h"
#include "platform/host_message.h"
#include "platform/text.h"

namespace qnu::frame {
namespace {

constexpr int kEnglish = 0x409;
constexpr char16_t kEnglishCode[] = u"0409";

// Communication time-outs: the first one is longer over a wireless interface.
constexpr std::int32_t kWirelessInterfaceType = 4;
constexpr std::int32_t kFirstTimeoutMs = 1000;
constexpr std::int32_t kWirelessFirstTimeoutMs = 15000;
constexpr std::int32_t kTimeoutCount = 30;
constexpr std::int32_t kTimeoutIntervalMs = 1000;

// ConnectPrinter pauses after each failed claim, so ten failures take at least 10 x 500 ms = 5 s;
// ClaimEngine makes the same number of tries without pausing.
constexpr int kClaimAttempts = 10;
constexpr std::uint32_t kClaimPauseMs = 500;

// The wait for the printer's restart: a first phase of pauses (progress from
// 60 towards 75), then the probes (from 75), then the ready wait.
constexpr int kFirstPhaseStartPercent = 60;
constexpr int kProbePhaseStartPercent = 75;
constexpr double kPhasePercentSpan = 15.0;
constexpr std::uint32_t kFirstPhasePauseMs = 500;
constexpr std::int32_t kDefaultProbeCount = 3;
constexpr std::uint32_t kReadyPollPauseMs = 200;
constexpr std::uint32_t kReadyLimitMs = 60000;

// The folder field is a fixed array, so the text is cut at its first NUL. Without a context the
// folder is empty.
std::u16string LanguageFolder(const host::PluginContext* context) {
    if (!context) return {};
    return std::u16string(
        UntilNul(std::u16string_view(context->m_languageFolder, std::size(context->m_languageFolder))));
}

}  // namespace

CCommonFormView::CCommonFormView() : winui::FormView(kViewTemplateId) {}

CCommonFormView::~CCommonFormView() = default;

// ---------------------------------------------------------------------------
// The view protocol.

bool CCommonFormView::SkipDestroyOnFinalize() {
    return false;
}
// Base answers for a derived screen to override: nothing is read, no change is pending and the
// screen may be left.
int CCommonFormView::ReadPrinterSettings() {
    return kSuccess;
}
int CCommonFormView::HasPendingChanges() {
    return 0;
}
bool CCommonFormView::CanLeaveScreen() {
    return true;
}
int CCommonFormView::CheckMenuState() {
    return 0;
}
int CCommonFormView::ReservedQuery() {
    return 1;
}
int CCommonFormView::OnLeaveWithChanges() {
    return 1;
}

// Returns 1 with the record filled, or 0 for a null record.
int CCommonFormView::GetCommTimeouts(CommTimeouts* record) {
    if (!record) return 0;
    std::int32_t first = kFirstTimeoutMs;
    if (const host::PluginContext* context = GetContext();
        context && context->m_interfaceType == kWirelessInterfaceType) {
        // The interface type alone does not earn the long time-out: the name must also contain one
        // of the two marks, compared case-sensitively. A type 4 interface with another name keeps
        // 1000 ms.
        const std::u16string_view name = UntilNul(std::u16string_view(
            context->m_device.m_interfaceName, std::size(context->m_device.m_interfaceName)));
        if (name.find(u"RF-K") != std::u16string_view::npos ||
            name.find(u"Wi-Fi") != std::u16string_view::npos)
            first = kWirelessFirstTimeoutMs;
    }
    *record = {first, kTimeoutCount, kTimeoutIntervalMs};
    return 1;
}

int CCommonFormView::OnScreenShown() {
    return static_cast<int>(platform::SendHostMessage(GetHostWindow(), host::kMsgViewShown, 1, 0));
}

// The result is the data manager's own, or -1 when there is no controller, context or data manager
// to ask.
int CCommonFormView::DataManagerRequest(std::uint32_t pluginId, void* buffer, std::uint32_t size) {
    const host::PluginContext* context = GetContext();
    if (!context || !context->m_dataManager) return -1;
    return context->m_dataManager->Request(pluginId, buffer, size);
}

// The fallback id only fills the argument: without a controller there is no context either, so
// this class's DataManagerRequest answers -1.
int CCommonFormView::OwnDataManagerRequest(void* buffer, std::uint32_t size) {
    return DataManagerRequest(m_controller ? m_controller->GetPluginId() : kPluginId, buffer, size);
}

int CCommonFormView::DataManagerRead(std::uint32_t pluginId, void* buffer, std::uint32_t size) {
    const host::PluginContext* context = GetContext();
    if (!context || !context->m_dataManager) return -1;
    return context->m_dataManager->Read(pluginId, buffer, size);
}

int CCommonFormView::OwnDataManagerRead(void* buffer, std::uint32_t size) {
    return DataManagerRead(m_controller ? m_controller->GetPluginId() : kPluginId, buffer, size);
}

// The values are only stored here; WaitForReboot picks pair B for connection variant 1 and pair A
// otherwise. A count or interval of 0 or less leaves the default for that one value in force.
void CCommonFormView::SetReconnectParameters(std::int32_t countA, std::int32_t intervalA, std::int32_t countB,
                                             std::int32_t intervalB) {
    m_pairA = {countA, intervalA};
    m_pairB = {countB, intervalB};
}

void CCommonFormView::OnSize(UINT type, int width, int height) {
    winui::FormView::OnSize(type, width, height);
    const HWND self = Hwnd();
    const HWND parent = self ? ::GetParent(self) : nullptr;
    if (!self || !parent || !IsWindowVisible(self)) return;
    RECT parentClient{}, own{};
    GetClientRect(parent, &parentClient);
    GetClientRect(self, &own);
    // One larger dimension is enough to take over the parent's whole client area, which can also
    // shrink the other one: in an 800x600 parent, a 1024x500 view becomes 800x600 because 600 >
    // 500.
    if (parentClient.right - parentClient.left > own.right - own.left ||
        parentClient.bottom - parentClient.top > own.bottom - own.top) {
        MoveWindow(self, parentClient.left, parentClient.top, parentClient.right - parentClient.left,
                   parentClient.bottom - parentClient.top, FALSE);
    } else {
        // A client rectangle starts at 0,0, so this keeps the client size and puts the view at the
        // parent's client origin.
        MoveWindow(self, own.left, own.top, own.right - own.left, own.bottom - own.top, FALSE);
    }
}

void CCommonFormView::CloseHost() {
    if (m_controller && m_controller->GetHostWindow())
        platform::PostHostMessage(m_controller->GetHostWindow(), host::kMsgClose, 0, 0);
}

// An override may return 0 to decline; WaitForReboot then uses kDefaultRebootWait whatever the
// record holds.
int CCommonFormView::GetRebootWaitParameters(RebootWaitParameters* record) {
    if (!record) return 0;
    *record = kDefaultRebootWait;
    return 1;
}

// ---------------------------------------------------------------------------
// First update and languages.

void CCommonFormView::OnInitialUpdate() {
    winui::FormView::OnInitialUpdate();
    const HWND host = GetHostWindow();
    // The message-box service has to be there before SetUpLanguage runs, since its notices go
    // through ShowMessage, which shows nothing and returns 0 while the pointer is null.
    platform::SendHostMessage(host, host::kMsgGetService, host::kServiceMessageBox,
                              reinterpret_cast<std::intptr_t>(&m_messageBox));
    platform::SendHostMessage(host, host::kMsgGetService, host::kServiceSpare,
                              reinterpret_cast<std::intptr_t>(&m_spare));
    platform::SendHostMessage(host, host::kMsgGetService, host::kServiceSettings,
                              reinterpret_cast<std::intptr_t>(&m_settings));
    platform::SendHostMessage(host, host::kMsgGetService, host::kServiceCapabilities,
                              reinterpret_cast<std::intptr_t>(&m_capabilities));
    const host::PluginContext* context = GetContext();
    // The device routines use this stored pointer; while it is null, ClaimEngine, ConnectPrinter
    // and WaitForReady return errors.
    m_engine = context ? context->m_engine : nullptr;

    const int language = context ? context->m_languageId : kEnglish;
    if (m_commonTexts.SelectLanguageFile(LanguageFolder(context), language, kEnglish) >= 0)
        (void)m_commonTexts.LoadSections(kCommonSections);

    // After -1 the host has been asked to close, and the first update stays marked as not done.
    if (SetUpLanguage() != -1) m_firstUpdateDone = true;
}

// Acts on the result of the file selection: -1 tells the user and closes the host, 1 records the
// change to English in the context, and any result of 0 or more loads the module's sections.
int CCommonFormView::SetUpLanguage() {
    host::PluginContext* context = GetContext();
    const int language = context ? context->m_languageId : kEnglish;
    const int r = m_moduleTexts.SelectLanguageFile(LanguageFolder(context), language, kEnglish);
    if (r == -1) {
        ShowMessage(Hwnd(), host::kBoxError, kClosingNotice);
        CloseHost();
        return r;
    }
    if (r == 1) {
        // The flag belongs to the view, so calling this again on the same view does not repeat the
        // notice.
        if (!m_englishNoticeShown) {
            ShowMessage(Hwnd(), host::kBoxInformation, kEnglishNotice);
            m_englishNoticeShown = 1;
        }
        // The context is changed too, so that code reading the language from it later, such as
        // LoadExtraLanguage, asks for English at once. The copied size includes the terminator:
        // four digits and a NUL.
        if (context) {
            context->m_languageId = kEnglish;
            std::memset(context->m_languageCode, 0, sizeof context->m_languageCode);
            std::memcpy(context->m_languageCode, kEnglishCode, sizeof kEnglishCode);
        }
    }
    if (r >= 0) (void)m_moduleTexts.LoadSections(kModuleSections);
    return r;
}

// The manager list ends at its first null entry. A non-null prefix list is read by the same index
// and so needs an entry for each manager. Individual load results are dropped: the return is 0
// once there is at least one manager, else -1.
int CCommonFormView::LoadExtraLanguage(lang::CLangResMgr* const* managers, const char16_t* const* prefixes) {
    if (!managers || !managers[0]) return -1;
    const host::PluginContext* context = GetContext();
    const int language = context ? context->m_languageId : kEnglish;
    const std::u16string folder = LanguageFolder(context);
    for (std::size_t i = 0; managers[i]; ++i) {
        (void)managers[i]->SelectLanguageFile(folder, language, kEnglish);
        (void)managers[i]->LoadSections(prefixes && prefixes[i] ? prefixes[i] : u"");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Device routines.

std::uint32_t CCommonFormView::ClaimEngine(int flag) {
    // Zero means claimed. Otherwise the caller gets the last attempt's code, or all bits set when
    // there is no engine.
    if (!m_engine) return static_cast<std::uint32_t>(-1);
    m_engine->Reset();
    std::uint32_t result = 0;
    for (int i = 0; i < kClaimAttempts; ++i) {
        result = m_engine->Claim(flag);
        if (result == 0) break;
    }
    return result;
}

// The order is fixed: reset the engine, run steps 1 and 2 on the context's device block, claim,
// then run step 3. A missing entry point or a nonzero step ends the sequence with
// kErrEngineEntryPoints; only a failed claim gives kErrCommunication, and that is the one case in
// which the user sees a message from here.
int CCommonFormView::ConnectPrinter() {
    if (!m_controller) return kErrWorkerThread;
    host::PluginContext* context = GetContext();
    if (!m_engine || !context) return kErrEngineEntryPoints;
    m_engine->Reset();
    if (!m_engine->m_hasEntryPoints || !m_engine->m_reconnectStep1 ||
        m_engine->m_reconnectStep1(&context->m_device) != 0)
        return kErrEngineEntryPoints;
    if (!m_engine->m_hasEntryPoints || !m_engine->m_reconnectStep2 ||
        m_engine->m_reconnectStep2(&context->m_device) != 0)
        return kErrEngineEntryPoints;

    bool claimed = false;
    for (int i = 0; i < kClaimAttempts && !claimed; ++i) {
        if (m_engine->Claim(1) == 0) {
            claimed = true;
        } else {
            platform::SleepMs(kClaimPauseMs);
        }
    }
    if (!claimed) {
        // The built-in text stands in only for a message the file lacks; one
        // the file holds empty is shown empty.
        std::u16string text;
        if (m_commonTexts.GetText(lang::LangTable::Message, kCommunicationErrorMessage, text) != 0)
            text = kCommunicationErrorText;
        ShowMessage(Hwnd() ? ::GetParent(Hwnd()) : nullptr, host::kBoxError, text);
        return kErrCommunication;
    }
    if (!m_engine->m_hasEntryPoints || !m_engine->m_reconnectStep3) return kErrEngineEntryPoints;
    return m_engine->m_reconnectStep3() == 0 ? kOk : kErrEngineEntryPoints;
}

// Blocks through all phases, so it belongs on a worker thread. The callback may be null; the
// phases and their pauses then run without reports.
int CCommonFormView::WaitForReboot(ProgressCallback callback) {
    if (!m_controller) return kErrNoWindow;
    host::PluginContext* context = GetContext();
    if (m_engine) m_engine->Reset();
    const std::intptr_t user = m_runner.GetProgressUserValue();
    auto report = [&](int percent) {
        if (callback) callback(percent, user);
    };

    RebootWaitParameters record{};
    if (GetRebootWaitParameters(&record) == 0) record = kDefaultRebootWait;
    // A divisor of 0 or less would make the progress steps meaningless.
    if (record.m_progressDivisor <= 0) record.m_progressDivisor = kDefaultRebootWait.m_progressDivisor;

    // The default 15000 ms gives n = 15 and a step of 1.0, so the reports run from 60 to 74 with
    // 15 pauses of 500 ms, 7.5 s in all. A value below 1000 gives n = 0 and skips the phase, which
    // also avoids dividing by zero.
    const int n = record.m_initialWaitMs / 1000;
    if (n > 0) {
        const double step = kPhasePercentSpan / n;
        for (int i = 0; i < n; ++i) {
            report(static_cast<int>(kFirstPhaseStartPercent + i * step));
            platform::SleepMs(kFirstPhasePauseMs);
        }
    }

    // The probe gets a copy, so anything it writes into the block does not reach the context's
    // device. Without a context the copy stays zeroed.
    host::DeviceInfoBlock copy{};
    if (context) std::memcpy(&copy, &context->m_device, sizeof copy);
    // With the default divisor of 30 the step is 0.5; three unanswered probes report 75, 75 (75.5
    // cut to an integer) and 76.
    const double step2 = kPhasePercentSpan / record.m_progressDivisor;
    std::int32_t count = kDefaultProbeCount;
    std::int32_t interval = record.m_reconnectIntervalMs;
    const ReconnectPair& pair = (context && context->m_device.m_connectionVariant == 1) ? m_pairB : m_pairA;
    // Count and interval are replaced separately, so a pair of {5, 0} probes five times at the
    // record's interval.
    if (pair.m_count > 0) count = pair.m_count;
    if (pair.m_intervalMs > 0) interval = pair.m_intervalMs;

    bool answered = false;
    for (std::int32_t i = 0; i < count; ++i) {
        // The probe comes before the report and the pause, so a printer that answers at once costs
        // no delay. With the defaults, three failures take 3 x 2000 ms of pauses before giving up.
        if (m_engine && m_engine->m_hasEntryPoints && m_engine->m_probe && m_engine->m_probe(&copy) == 0) {
            answered = true;
            break;
        }
        report(static_cast<int>(kProbePhaseStartPercent + i * step2));
        platform::SleepMs(static_cast<std::uint32_t>(interval > 0 ? interval : 0));
    }
    if (!answered) return kErrNoAnswerAfterRestart;

    // Only a failed claim ends the wait here, its message already shown by ConnectPrinter. After
    // any other result WaitForReady decides what is returned.
    if (ConnectPrinter() == kErrCommunication) return kErrCommunication;
    return WaitForReady();
}

// Each round needs the engine's status call to succeed and then asks the host, which answers by
// setting the ready byte. A failing status call ends the wait at once with the same code as the
// time-out.
int CCommonFormView::WaitForReady() {
    const std::uint32_t start = platform::NowMs();
    const HWND host = GetHostWindow();
    for (;;) {
        std::uint32_t value = 0;
        if (!m_engine || m_engine->Status(&value) != 0) return kErrNotReadyInTime;
        std::uint32_t question = 0;
        std::uint8_t ready = 0;
        // Both arguments are addresses of locals of this round, so the host may write to them only
        // while the message is being handled.
        platform::SendHostMessage(host, host::kMsgReadyCheck, reinterpret_cast<std::uintptr_t>(&question),
                                  reinterpret_cast<std::intptr_t>(&ready));
        if (ready) return kSuccess;
        platform::SleepMs(kReadyPollPauseMs);
        // The limit is tested after the pause, so the host is asked at least once, and at most
        // about 60000 / 200 = 300 times.
        if (platform::NowMs() - start >= kReadyLimitMs) return kErrNotReadyInTime;
    }
}

// ---------------------------------------------------------------------------
// Controller side.

host::PluginContext* CCommonFormView::GetContext() const noexcept {
    return m_controller ? m_controller->GetContext() : nullptr;
}

HWND CCommonFormView::GetHostWindow() const noexcept {
    return m_controller ? m_controller->GetHostWindow() : nullptr;
}

bool CCommonFormView::CreateViewWindow(HWND parent, DWORD style, const RECT& rect, UINT controlId) noexcept {
    return Create(parent, controlId, rect, style);
}

void CCommonFormView::RunInitialUpdate() {
    if (m_initialUpdateRan) return;
    // Set before the call, so that a nested request made during the update returns instead of
    // starting it a second time.
    m_initialUpdateRan = true;
    OnInitialUpdate();
}

void CCommonFormView::DestroyViewWindow() noexcept {
    Destroy();
}

// The controller drops its pointer before the object goes, or it would keep a dangling one. The
// view must therefore have been created with new, and nothing may touch it once its window is
// destroyed.
void CCommonFormView::PostNcDestroy() {
    if (m_controller) m_controller->ForgetView(this);
    delete this;
}

int CCommonFormView::ShowMessage(HWND owner, std::uint32_t kind, const std::u16string& text) {
    return m_messageBox ? m_messageBox->Show(owner, kind, text.c_str(), 0) : 0;
}

}  // namespace qnu::frame

namespace qnu::frame {

// A view without a controller yields a null window, which the other overload turns into
// kErrNoWindow.
int CEngineCommCtrl::RunWorker(CCommonFormView* view, void* parameter, std::int32_t kind) noexcept {
    if (!view) return kErrNoWindow;
    return RunWorker(view->GetHostWindow(), view->GetContext(), parameter, kind);
}

}  // namespace qnu::frame
