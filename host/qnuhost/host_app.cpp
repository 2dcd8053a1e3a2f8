/*
 * Acts as the host program around a backup and restore module: it reads a printer over the
 * network, builds a simulated host from the answer, shows the module's screen in its own window
 * and presses that screen's buttons. ConnectPrinter has to succeed before StartModule, and
 * StartModule before Backup or Restore. During a command the module calls back into the handlers
 * set at connection time, which read the printer again, wait for the worker thread and drive the
 * progress window. The last identity read, the settings text it came with and the logo file are
 * shared by these paths. The message boxes collected meanwhile tell Finish how the command ended.
 */
#include "host_app.h"

#include <picojson.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/json_parse.h"
#include "platform/file.h"
#include "platform/text.h"
#include "png_writer.h"

#include <commctrl.h>

namespace qnu::qnuhost {
namespace {

constexpr std::uint32_t kLogoPluginId = 0x10002;
constexpr std::size_t kLogoBlockSize = 0x100;
// Where the block holds the number of stored logos, as a 32-bit integer.
constexpr std::size_t kLogoCountOffset = 0x2C;
// Size of the path buffer the module passes with a logo request, counted with the closing zero: at
// most 259 characters of path fit.
constexpr std::size_t kHostPathChars = 260;
constexpr int kViewId = 9;
constexpr int kBackupButton = 5004;
constexpr int kBrowseButton = 11006;
constexpr int kRestoreButton = 11009;
constexpr int kRestoreFileEdit = 11005;
constexpr int kDescription = 11018;
constexpr int kLogoModeList = 11024;
// The logo modes of that list's item data: the user picks a file, or the host hands its stored logos.
constexpr LRESULT kLogoModeUserFile = 0;
constexpr LRESULT kLogoModeHostLogos = 1;
constexpr std::uint32_t kStatusQueryMs = 1000;
constexpr char16_t kUtilityName[] = u"qnuhost";
// The host's answer to a source request when it cannot read the printer.
constexpr int kAnswerPrinterUnreachable = -7;

// Copies unit by unit, which loses nothing because wchar_t has 16 bits on Windows.
std::u16string U16(const std::wstring& s) {
    return std::u16string(s.begin(), s.end());
}
std::string Narrow(const std::wstring& s) {
    return WideToUtf8(U16(s));
}

// Each line-break character becomes its own bar, so a Windows line end shows as two: "a\r\nb" is
// logged as "a||b".
std::string OneLine(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n') c = L'|';
    return Narrow(text);
}

// The network module's settings, as the host's network sibling adds them to a
// backup: the printer's network members without its credentials.
std::string NetworkSettingsOf(const std::string& settingsJson) {
    picojson::value v;
    if (!device::ParseJsonValue(settingsJson, v) || !v.is<picojson::object>()) return {};
    const auto& root = v.get<picojson::object>();
    auto setting = root.find("Setting");
    if (setting == root.end() || !setting->second.is<picojson::object>()) return {};
    const auto& s = setting->second.get<picojson::object>();
    auto dev = s.find("NwDevInfo");
    if (dev == s.end() || !dev->second.is<picojson::object>()) return {};
    picojson::object network;
    for (const auto& [name, value] : dev->second.get<picojson::object>()) {
        if (name == "AdminId" || name == "PasswordAuth" || name == "OldPassword" || name == "NewPassword")
            continue;
        network[name] = value;
    }
    // Empty also when the credentials were all there was. Callers take the empty string as
    // "nothing to add".
    if (network.empty()) return {};
    // Put back under the same two parents, so that merging it lands the members where the settings
    // document has them.
    picojson::object out{
        {"Setting", picojson::value(picojson::object{{"NwDevInfo", picojson::value(network)}})}};
    return picojson::value(out).serialize();
}

// `fresh` (the printer's settings as they are now) with what the module
// changed since the host loaded `baseline` laid over it: the module's writes
// (the sealed administrator passwords) survive a new read of the printer.
void OverlayChanges(picojson::value& fresh, const picojson::value& current, const picojson::value* baseline) {
    // Works down member by member, and a value counts as the module's when it differs from the
    // baseline. With baseline {a:1, b:2}, current {a:1, b:5} and fresh {a:3, b:2} the result is
    // {a:3, b:5}: a follows the printer, b follows the module.
    if (current.is<picojson::object>() && fresh.is<picojson::object>()) {
        const picojson::object* base =
            baseline && baseline->is<picojson::object>() ? &baseline->get<picojson::object>() : nullptr;
        picojson::object& out = fresh.get<picojson::object>();
        for (const auto& [name, value] : current.get<picojson::object>()) {
            const picojson::value* was = nullptr;
            if (base) {
                auto it = base->find(name);
                if (it != base->end()) was = &it->second;
            }
            auto there = out.find(name);
            // A member the printer no longer reports comes back only if the module added or
            // changed it; an unchanged one stays gone. Members found only in the fresh document
            // are not visited and stay as they are.
            if (there != out.end())
                OverlayChanges(there->second, value, was);
            else if (!was || *was != value)
                out[name] = value;
        }
        return;
    }
    // Plain values, or two that are not both objects, are replaced whole. Without a baseline the
    // current value counts as the module's and wins.
    if (!baseline || *baseline != current) fresh = current;
}

// Arrays, plain values and unreadable text all give nullopt, so callers can take the result as an
// object without asking again.
std::optional<picojson::value> ParseObject(const std::string& text) {
    picojson::value v;
    if (!device::ParseJsonValue(text, v) || !v.is<picojson::object>()) return std::nullopt;
    return v;
}

// The paragraph of the module's check after the restart in a success message,
// by the module's own messages of the installed language file (the English
// the module shows where the file lacks them): 530 holds, 531 to 533
// differs, 534 not checked; after a put-back 550 holds, 551 to 553 differs.
ReadBackSaid ReadBackOf(std::u16string_view text, const InstalledTexts& texts) {
    auto said = [&](std::int32_t id, std::u16string_view english) {
        // Kept in a variable of its own because the view passed on the next line points into it.
        const std::u16string installed = texts.Text(id);
        return HoldsFormat(text, installed.empty() ? english : std::u16string_view(installed));
    };
    if (said(530, u"Checked after the restart: the printer holds the file's settings.") ||
        said(550, u"Checked after the restart: the printer holds the settings of the safety snapshot."))
        return ReadBackSaid::Holds;
    if (said(531, u"Checked after the restart: 1 setting differs from the file:") ||
        said(532, u"Checked after the restart: %s settings differ from the file:") ||
        said(533, u"Checked after the restart: the printer does not hold all of the file's settings.") ||
        said(551, u"Checked after the restart: 1 setting differs from the safety snapshot:") ||
        said(552, u"Checked after the restart: %s settings differ from the safety snapshot:") ||
        said(553, u"Checked after the restart: the printer does not hold all of the settings of the safety snapshot."))
        return ReadBackSaid::Differs;
    if (said(534, u"Not checked: %s.")) return ReadBackSaid::NotChecked;
    return ReadBackSaid::Nothing;
}

// For a command that did not get as far as pressing its own button: the reason is filled in and
// the other fields keep their defaults.
CommandOutcome Failed(std::string why) {
    CommandOutcome outcome;
    outcome.why = std::move(why);
    return outcome;
}

// Four upper-case hexadecimal digits of the low 16 bits: 1033 gives "0409".
std::u16string LanguageCode(std::int32_t id) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(id) & 0xFFFF);
    return Utf8ToWide(code);
}

}  // namespace

// The engine is built from m_options, not from the moved parameter, so m_options has to be
// declared before m_engine in the class. The callbacks hold this, so the host must stay where it
// was constructed.
QnuHost::QnuHost(HostOptions options)
    : m_options(std::move(options)),
      m_engine(sim::TcpEngineConfig{m_options.printerHost, m_options.printerPort}),
      m_answerer([this](const std::string& line) { Say(line); }) {
    m_engine.SetLog([this](const std::string& line) { Say("engine: " + line); });
    if (!m_texts.Load(m_options.languageFolder, m_options.languageId))
        Say("host: the language file has no texts of the module's own; a restore's end is read from its kind only");
}

// The order matters: the module is finalized while its parent window and the progress window still
// exist, the subclass goes before the object its data points to, and the progress window goes
// before the main window that owns it.
QnuHost::~QnuHost() {
    m_answerer.Stop();
    StopModule();
    if (m_windows) RemoveWindowSubclass(m_windows->MainWindow(), &QnuHost::MainSubclass, 1);
    m_progress.reset();
    m_windows.reset();
}

void QnuHost::Say(const std::string& line) const {
    if (m_options.out) m_options.out(line);
}

// Needs a non-null error, which is written on each failure. No answer and an unreadable answer are
// told apart in the text, and in both cases no host is built, so StartModule will refuse.
bool QnuHost::ConnectPrinter(std::string* error) {
    sim::net::NetResult why = sim::net::NetResult::Ok;
    const auto text = m_engine.Query(sim::wire::kQueryIdentity, 5000, &why);
    const std::string where = m_options.printerHost + ":" + std::to_string(m_options.printerPort);
    if (!text) {
        *error = "the printer at " + where + " does not answer (" + sim::net::NetResultName(why) + ")";
        return false;
    }
    std::string err;
    auto identity = sim::IdentityFromJson(*text, &err);
    if (!identity) {
        *error = "the printer at " + where + " sent an identity the host cannot read: " + err;
        return false;
    }
    Say("printer " + identity->model + " at " + where + ": " + std::to_string(identity->logos.size()) +
        " stored logo(s), " + std::to_string(identity->capabilities.size()) + " capabilities");
    BuildFor(*identity);
    return true;
}

void QnuHost::BuildFor(const sim::PrinterIdentity& identity) {
    m_identity = identity;
    // The text exactly as the printer sent it. RefreshFromPrinter compares the module's document
    // with it to find what the module wrote.
    m_loadedSettings = identity.settingsJson;
    // The model's profile supplies the starting values; what this printer reported about itself
    // then replaces the name, the settings and the capabilities.
    sim::PrinterProfile profile = sim::MakeProfile(identity.model);
    profile.modelName = identity.model;
    profile.settingsJson = identity.settingsJson;
    profile.capabilities = identity.capabilities;
    m_sim = std::make_unique<sim::SimHost>(profile);

    sim::SimContext& context = m_sim->Context();
    context.SetLanguage(m_options.languageId, LanguageCode(m_options.languageId));
    context.SetLanguageFolder(m_options.languageFolder);
    sim::ConnectionSpec connection;
    connection.kind = u"NET";
    connection.port = m_engine.PortName();
    connection.interfaceName = m_engine.Config().interfaceName;
    connection.interfaceType = 1;
    context.SetConnection(connection);
    context.SetEngine(&m_engine);
    m_sim->Settings().SetModuleSettingsFolder(m_options.workFolder);
    m_sim->Settings().SetUtilityName(kUtilityName);
    m_sim->Settings().SetSetting(u"common", u"UtilityName", kUtilityName);

    // The network module adds the printer's network settings as the host read
    // them last, so a backup after a new read carries the new ones.
    if (!NetworkSettingsOf(identity.settingsJson).empty()) {
        // Whether this sibling exists is settled here, from the first read. Its answer takes the
        // network settings from m_identity each time it is asked.
        sim::SiblingAnswer answer = sim::Reply(host::kAnswerOk);
        answer.action = [this](std::intptr_t) {
            const std::string network = NetworkSettingsOf(m_identity.settingsJson);
            if (!network.empty()) (void)m_sim->PrinterSettings().Work().Merge(network);
        };
        m_sim->AddSibling(u"QNUNetwork.dll").Fallback(host::kSiblingAddSettings, std::move(answer));
    }

    // The printer's stored logos as the host's logo file, for the backup.
    ByteString logos;
    // The logos follow one another in the file with nothing between them; their number travels
    // separately, in the block below.
    for (const ByteString& logo : identity.logos) (void)logos.append(logo);
    m_logoFile = m_options.workFolder + u"\\StoredLogos.zkf";
    // True also when the printer has no logos, since then there is nothing to write. After a
    // failed write it is false, and a request for the logos gets the unreachable answer instead of
    // a file.
    m_logosCurrent = identity.logos.empty() || platform::WriteWholeFile(m_logoFile, logos.view());
    ByteString block;
    (void)block.resize(kLogoBlockSize);
    const std::int32_t count = static_cast<std::int32_t>(identity.logos.size());
    // With two stored logos the four bytes from 0x2C hold 2. They are copied as bytes because the
    // block is raw memory.
    std::memcpy(block.data() + kLogoCountOffset, &count, sizeof count);
    m_sim->DataManager().SetBlock(kLogoPluginId, block);

    m_windows =
        std::make_unique<sim::SimHostWindows>(*m_sim, m_options.visible, m_options.width, m_options.height);
    const std::string title = "qnuhost - " + identity.model + " at " + m_options.printerHost + ":" +
                              std::to_string(m_options.printerPort);
    // The cast only changes the type's name: both character types are 16-bit units on Windows.
    SetWindowTextW(m_windows->MainWindow(), reinterpret_cast<const wchar_t*>(Utf8ToWide(title).c_str()));
    if (!identity.logos.empty()) m_windows->SetStoredLogoPath(m_logoFile);
    m_boxes = std::make_unique<HostMessageBoxes>(
        m_options.interactive, m_options.questionAnswer, [this](const std::string& line) { Say(line); },
        !m_options.questionShots.empty(), !m_options.questionShots.empty() && m_options.allBoxes);
    m_boxes->SetTitle(reinterpret_cast<const wchar_t*>(Utf8ToWide(title).c_str()));
    m_progress = std::make_unique<ProgressWindow>(m_windows->MainWindow(),
                                                  [this](const std::string& line) { Say(line); });
    // Set after the progress window is made, because the callback uses it without a check.
    m_boxes->SetOnShowing([this](bool showing) { m_progress->AnswerAwaited(showing); });
    SetWindowSubclass(m_windows->MainWindow(), &QnuHost::MainSubclass, 1, reinterpret_cast<DWORD_PTR>(this));
    // Last, because the handlers use the message boxes, the windows and the progress window made
    // above.
    InstallHandlers();
}

void QnuHost::InstallHandlers() {
    m_sim->SetMessageBoxService(m_boxes.get());
    sim::SimMessages& messages = m_sim->Messages();
    using sim::RecordedMessage;
    messages.SetHandler(host::kMsgOpenProgress, [this](const RecordedMessage&) -> std::intptr_t {
        // A command takes the printer as it is now: the host reads it before
        // the worker thread exists (the module opens the progress window
        // first), so that nothing the worker reads changes under it.
        (void)RefreshFromPrinter();
        m_progress->Open(L"Please wait");
        // The window handle is the message's result, so the module gets the progress window to
        // work with.
        return reinterpret_cast<std::intptr_t>(m_progress->Window());
    });
    // Returns when the worker thread has ended, so the module's message call blocks until then,
    // while RunWorker keeps window messages moving.
    messages.SetHandler(host::kMsgRunWorker, [this](const RecordedMessage& m) {
        return RunWorker(reinterpret_cast<const host::WorkerRecord*>(m.wParam));
    });
    messages.SetHandler(host::kMsgReadyCheck, [this](const RecordedMessage& m) -> std::intptr_t {
        const auto status = m_engine.Query(sim::wire::kQueryStatus, kStatusQueryMs);
        // A plain text search: the status must contain "up":true without a space. No answer counts
        // as not ready.
        const bool ready = status && status->find("\"up\":true") != std::string::npos;
        // The verdict goes into the byte lParam points to. The returned 1 is the same for ready
        // and not ready.
        if (m.lParam) *reinterpret_cast<std::uint8_t*>(m.lParam) = ready ? 1 : 0;
        return 1;
    });
    messages.SetHandler(host::kMsgRestoreFinished, [this](const RecordedMessage&) -> std::intptr_t {
        // Backup and Restore clear this before they press a button; Finish hands it to
        // ClassifyRestoreEnd as one sign of how the restore ended.
        m_restoreAnnounced = true;
        Say("host: the module reports a finished restore (message 3026)");
        return 1;
    });
    messages.SetHandler(host::kMsgRestoreDone, [this](const RecordedMessage&) -> std::intptr_t {
        Say("host: the printer is ready after the restore (message 1226)");
        // The printer came back from its restart: what it holds now is the
        // truth, so the host reads it again before anyone asks.
        (void)RefreshFromPrinter(Refresh::AfterRestart);
        return 1;
    });
    messages.SetHandler(WM_CLOSE, [this](const RecordedMessage&) -> std::intptr_t {
        if (!m_closeRequested) Say("host: closing, as the module asks (WM_CLOSE)");
        // The window is not destroyed here. The flag ends RunInteractive and is passed on in the
        // command's outcome; the quit message wakes an interactive loop that is waiting for input.
        m_closeRequested = true;
        if (m_options.interactive) PostQuitMessage(0);
        return 0;
    });
    m_sim->ModuleCalls().SetRequest(
        host::kRequestHostLogoFile, [this](std::intptr_t lParam) -> std::intptr_t {
            // Asked before the count of logos, because after a failed read m_identity still holds
            // the earlier list, and "no more data" would then be said of a printer the host could
            // not read.
            if (!m_logosCurrent) {
                Say("host: has no copy of the printer's stored logos as they are now to hand out");
                return kAnswerPrinterUnreachable;
            }
            if (m_identity.logos.empty()) return host::kAnswerNoMoreData;
            if (lParam) {
                auto* buffer = reinterpret_cast<char16_t*>(lParam);
                // At most 259 characters are copied, which leaves room for the closing zero. With
                // a zero lParam nothing is copied and the module just learns that there are logos.
                const std::size_t n = std::min(m_logoFile.size(), kHostPathChars - 1);
                std::copy_n(m_logoFile.data(), n, buffer);
                buffer[n] = u'\0';
            }
            Say("host: hands the module the stored logos (" + WideToUtf8(m_logoFile) + ")");
            return host::kAnswerOk;
        });
    m_sim->ModuleCalls().SetRequest(host::kRequestPasswordRestored, [this](std::intptr_t) -> std::intptr_t {
        Say("host: the module restored the administrator password into the context");
        return host::kAnswerOk;
    });
}

// Reads the printer again and renews everything derived from it: settings document, baseline,
// capabilities, logo file and queued sources. When it returns false, m_identity and the settings
// document are still those of the last good read. The handlers that call it go on either way,
// because the changed answers tell the module.
bool QnuHost::RefreshFromPrinter(Refresh kind) {
    sim::net::NetResult why = sim::net::NetResult::Ok;
    const auto text = m_engine.Query(sim::wire::kQueryIdentity, 5000, &why);
    std::string err;
    std::optional<sim::PrinterIdentity> identity;
    if (text) identity = sim::IdentityFromJson(*text, &err);
    if (!identity) {
        Say("host: cannot read the printer (" + (text ? err : std::string(sim::net::NetResultName(why))) +
            "): it has no data for the module");
        // What the host hands out for a backup comes from the printer; without
        // it every source answers that the printer cannot be reached.
        sim::SimModuleCalls& calls = m_sim->ModuleCalls();
        // The queued items are dropped as well, so a backup cannot take data from an earlier read
        // as if it were the printer's present state.
        for (int target : {host::kTargetCertificates, host::kTargetWebContents, host::kTargetHostData}) {
            calls.RemoveTarget(target);
            calls.SetEndAnswer(target, kAnswerPrinterUnreachable);
        }
        m_logosCurrent = false;
        return false;
    }
    // Another model answers at the same address. Its settings do not belong in a host built for
    // the first one, so nothing is taken over, and the logo copy is no longer handed out.
    if (identity->model != m_identity.model) {
        Say("host: the printer is now a " + identity->model + ", not the " + m_identity.model);
        m_logosCurrent = false;
        return false;
    }
    // The printer-settings document as the printer has it now, with what the
    // module wrote into it since it was loaded.
    sim::SimAccessor& current = m_sim->PrinterSettings().Current();
    auto fresh = ParseObject(identity->settingsJson);
    const auto now = ParseObject(current.Text());
    const auto loaded = ParseObject(m_loadedSettings);
    // If either document cannot be read as an object, the module's document stays as it is.
    if (fresh && now) {
        // After the restart the module's earlier writes (the authentication's
        // containers) belong to a session the printer has ended.
        if (kind == Refresh::KeepModuleChanges) OverlayChanges(*fresh, *now, loaded ? &*loaded : nullptr);
        (void)current.Replace(fresh->serialize());
    }
    // Moved on only after the overlay, which needs the old baseline. It takes the printer's text
    // and not the merged one, so that what the module wrote still differs from it and survives the
    // next read too.
    m_loadedSettings = identity->settingsJson;
    for (const auto& [path, value] : identity->capabilities) m_sim->Capabilities().SetCapability(path, value);
    ByteString logos;
    for (const ByteString& logo : identity->logos) (void)logos.append(logo);
    // Written to the same path as before, so the path given to the windows at connection stays
    // valid.
    m_logosCurrent = identity->logos.empty() || platform::WriteWholeFile(m_logoFile, logos.view());
    // Before the next call, which queues its items from m_identity.
    m_identity = *identity;
    PrepareHostSources();
    Say(kind == Refresh::AfterRestart ? "host: read the printer's settings and data after its restart"
                                      : "host: read the printer's settings and data");
    return true;
}

// Starts each of the three targets over and fills it from the last identity read, so calling it
// again does not queue an item twice. Backup calls it before its click, and each successful
// refresh calls it again. A target with no items answers "no more data" straight away.
void QnuHost::PrepareHostSources() {
    sim::SimModuleCalls& calls = m_sim->ModuleCalls();
    const std::pair<int, const std::vector<ByteString>*> sources[] = {
        {host::kTargetCertificates, &m_identity.certificates},
        {host::kTargetWebContents, &m_identity.webContents},
        {host::kTargetHostData, &m_identity.hostData},
    };
    for (const auto& [target, items] : sources) {
        calls.RemoveTarget(target);
        calls.SetEndAnswer(target, host::kAnswerNoMoreData);
        for (const ByteString& item : *items) calls.Queue(target, item);
    }
}

std::intptr_t QnuHost::RunWorker(const host::WorkerRecord* record) {
    // Without a record or a thread handle there is nothing to wait for: the loop below is skipped
    // and the progress window opens and closes.
    HANDLE thread = record && record->m_threadHandle ? static_cast<HANDLE>(*record->m_threadHandle) : nullptr;
    const bool restore = record && record->m_kind == host::kWorkerRestore;
    m_progress->SetCaption(restore ? L"Restore - please wait" : L"Backup - please wait");
    std::uint64_t logoPause = 0;
    if (restore) {
        // The file the screen restores, as its file-name field shows it.
        wchar_t file[MAX_PATH + 1] = {};
        if (const HWND view = ViewWindow()) GetDlgItemTextW(view, kRestoreFileEdit, file, MAX_PATH);
        // Handed to the progress window with the kind of command; for a backup it stays 0.
        logoPause = sim::LongestLogoPauseMs(U16(file));
    }
    m_progress->Begin(restore, logoPause);
    // Like a modal progress window: the main window takes no input while the
    // worker runs, but it still repaints, and the worker's progress, ready
    // checks and message boxes come in while the host waits.
    const HWND main = m_windows->MainWindow();
    // EnableWindow returns nonzero if the window was disabled before, so 0 means it was enabled. A
    // window that someone else had disabled is then left disabled at the end.
    const bool wasEnabled = EnableWindow(main, FALSE) == 0;
    while (thread) {
        // Result 0 means the thread ended and 1 means that messages are waiting. Anything else,
        // such as a failed wait, also leaves the loop, so that it cannot spin on an error.
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) break;
        PumpHostMessages();
    }
    // Enabled before the progress window goes, so that the activation comes back to it.
    if (wasEnabled) EnableWindow(main, TRUE);
    m_progress->Close();
    return 1;
}

void QnuHost::PumpHostMessages() {
    MSG msg;
    // Empties the queue completely: MsgWaitForMultipleObjects does not wake again for messages
    // that were already there when the queue was last looked at.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageW has taken the quit message out of the queue. It is posted again so that
            // the outer message loop still sees it and ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchHostMessage(msg);
    }
}

void QnuHost::DispatchHostMessage(MSG& msg) {
    // The screen is a dialog inside the main window: Tab, Shift+Tab, arrows
    // and access keys go through the dialog manager.
    const HWND view = ViewWindow();
    // While a worker runs the main window is disabled, and messages skip the dialog manager, so
    // Tab or an access key does not act on the screen.
    if (view && IsWindowEnabled(m_windows->MainWindow()) && IsDialogMessageW(view, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

LRESULT CALLBACK QnuHost::ViewSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) noexcept {
    // The Restore command first asks, with what the restore will change: the
    // printer-settings document it compares with is read afresh before.
    if (message == WM_COMMAND && LOWORD(wParam) == kRestoreButton && HIWORD(wParam) == BN_CLICKED) {
        // An exception must not leave a noexcept window procedure, as that would end the process.
        // The click goes on to the module below whether the read succeeded or not.
        try {
            if (auto* self = reinterpret_cast<QnuHost*>(data)) (void)self->RefreshFromPrinter();
        } catch (...) {
            // Out of memory: the document stays as it was read last.
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK QnuHost::MainSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR data) noexcept {
    auto* self = reinterpret_cast<QnuHost*>(data);
    const HWND view = self ? self->ViewWindow() : nullptr;
    // Caught on the way out, while the focus is still on the screen's control, so that WM_SETFOCUS
    // can give it back when the window becomes active again.
    if (view && message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus && IsChild(view, focus)) self->m_lastFocus = focus;
    }
    if (self && message == WM_SIZE && wParam != SIZE_MINIMIZED && self->m_progress) self->m_progress->OwnerShown();
    if (view && message == WM_SETFOCUS) {
        // The keyboard belongs to the screen, as in a frame window with its view.
        const HWND last = self->m_lastFocus;
        // The control may have been destroyed, hidden or disabled in the meantime; then the screen
        // itself gets the focus. A stale handle fails IsChild, so it is not used.
        SetFocus(last && IsChild(view, last) && IsWindowEnabled(last) && IsWindowVisible(last) ? last : view);
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Brings the module up in a fixed order: plug-in information, engine, default data, Initialize,
// then the menu states that show the screen. The success values differ: getPluginInfo and
// initialize answer 0, while changeMenuState(2) has to answer 1. Needs a non-null error and a host
// built by ConnectPrinter.
bool QnuHost::StartModule(const ModuleExports& exports, std::string* error) {
    if (!m_sim) {
        *error = "the host has no printer";
        return false;
    }
    // A copy is kept because StopModule calls the exports later, up to the destructor.
    m_exports = exports;
    std::uint32_t info[3] = {};
    if (m_exports.getPluginInfo(info) != 0) {
        *error = "the module does not give its plug-in information";
        return false;
    }
    char line[96];
    std::snprintf(line, sizeof line, "module: plug-in 0x%05X, version 0x%05X", info[0], info[1]);
    Say(line);
    (void)m_exports.initializeEngine(0);
    (void)m_exports.setDefaultData(0);
    std::uint32_t depend = 0;
    (void)m_exports.getDependPluginData(0, &depend);
    const int r =
        m_exports.initialize(m_windows->MainWindow(), m_windows->ScreenParent(), m_sim->ContextRecord());
    if (r != 0) {
        *error = "the module's Initialize answered " + std::to_string(r);
        return false;
    }
    // From here on StopModule has work to do. On a failure before this point the flag is still
    // false, and finalize is not called for a module that was not initialized.
    m_started = true;
    if (m_exports.changeMenuState(2) != 1) {
        // Initialized, so finalized here: the module may be unloaded as soon as this returns.
        StopModule();
        *error = "the module did not show its screen";
        return false;
    }
    (void)m_exports.changeMenuState(3);
    // Lets the messages of the new screen run before its window is looked up and subclassed.
    sim::SimHostWindows::PumpPending();
    m_view = ViewWindow();
    if (m_view) SetWindowSubclass(m_view, &QnuHost::ViewSubclass, 2, reinterpret_cast<DWORD_PTR>(this));
    Say("module: the Backup/Restore screen is shown");
    return true;
}

// May be called more than once: StartModule calls it after a failed start and the destructor calls
// it again, and the flag, cleared first, turns the second call into nothing. The subclass comes
// off before the module is told to leave its screen, and IsWindow covers a view that is already
// gone.
void QnuHost::StopModule() {
    if (!m_started) return;
    m_started = false;
    if (m_view && IsWindow(m_view)) RemoveWindowSubclass(m_view, &QnuHost::ViewSubclass, 2);
    m_view = nullptr;
    (void)m_exports.changeMenuState(1);
    (void)m_exports.finalize();
    sim::SimHostWindows::PumpPending();
}

// Looked up afresh on each call, so it is null before the printer is connected and whenever the
// module has no screen in the parent window.
HWND QnuHost::ViewWindow() const {
    return m_windows ? GetDlgItem(m_windows->ScreenParent(), kViewId) : nullptr;
}

// Text beyond 1023 characters is cut, and a missing screen or control gives an empty string.
std::wstring QnuHost::ItemText(int id) const {
    wchar_t text[1024] = {};
    if (HWND view = ViewWindow()) GetDlgItemTextW(view, id, text, 1024);
    return text;
}

// Returns true when the button was pressed, which says nothing about how the command ended. Needs
// a non-null why, written when there is no such control or when it is hidden or disabled.
bool QnuHost::Click(int id, std::string* why) {
    HWND item = ViewWindow() ? GetDlgItem(ViewWindow(), id) : nullptr;
    if (!item) {
        *why = "the screen has no control " + std::to_string(id);
        return false;
    }
    if (!IsWindowVisible(item) || !IsWindowEnabled(item)) {
        wchar_t caption[128] = {};
        GetWindowTextW(item, caption, 128);
        *why = "the button \"" + Narrow(caption) + "\" (" + std::to_string(id) + ") cannot be pressed now";
        return false;
    }
    wchar_t caption[128] = {};
    GetWindowTextW(item, caption, 128);
    Say("screen: pressing \"" + Narrow(caption) + "\" (" + std::to_string(id) + ")");
    // SendMessageW returns after the module has handled the click, so a whole backup or restore,
    // with its dialogs and the wait for its worker, runs inside this line.
    SendMessageW(item, BM_CLICK, 0, 0);
    return true;
}

// A scripted run answers no "Select Logo File": where the screen would ask
// for a logo file and the host holds the printer's stored logos, it takes
// those, as a technician backing up many printers would.
void QnuHost::ChooseStoredLogosOverAFile() {
    const HWND list = ViewWindow() ? GetDlgItem(ViewWindow(), kLogoModeList) : nullptr;
    // Leaves the screen alone when the list is missing or disabled, when the logo file is not up
    // to date or when the printer stores no logos.
    if (!list || !IsWindowEnabled(list) || !m_logosCurrent || m_identity.logos.empty()) return;
    const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
    // Only the mode that would ask for a file is changed; any other choice stays.
    if (selected == CB_ERR || SendMessageW(list, CB_GETITEMDATA, selected, 0) != kLogoModeUserFile) return;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Found by its item data and not by its position, so the order of the list does not
        // matter.
        if (SendMessageW(list, CB_GETITEMDATA, i, 0) != kLogoModeHostLogos) continue;
        SendMessageW(list, CB_SETCURSEL, i, 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand;
        // otherwise the module would not hear of the new mode.
        SendMessageW(ViewWindow(), WM_COMMAND, MAKEWPARAM(kLogoModeList, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        Say("screen: logo mode: the printer's stored logos from the host (a scripted run picks no logo file)");
        return;
    }
}

CommandOutcome QnuHost::Backup(const std::wstring& file) {
    PrepareHostSources();
    ChooseStoredLogosOverAFile();
    // Boxes from earlier commands stay in the list. With 3 before and 3 after, Finish knows that
    // this command showed none.
    const std::size_t before = m_boxes->Count();
    m_restoreAnnounced = false;
    // Has to run before the click: Click does not return until the command is over, so its dialogs
    // need someone else to answer them.
    m_answerer.Start(Answers(file));
    std::string why;
    const bool pressed = Click(kBackupButton, &why);
    m_answerer.Stop();
    sim::SimHostWindows::PumpPending();
    if (!pressed) return Failed(why);
    return Finish("backup", before, true, file);
}

// Two clicks make a restore: Browse, where the answerer supplies the file, and then Restore, if
// the file was accepted. The answerer stays on across both, since the second click may bring
// questions of its own.
CommandOutcome QnuHost::Restore(const std::wstring& file) {
    const std::size_t before = m_boxes->Count();
    m_restoreAnnounced = false;
    m_answerer.Start(Answers(file));
    std::string why;
    bool pressed = Click(kBrowseButton, &why);
    // The click went through but no file dialog was answered, so the screen's file field was not
    // set by this call and must not be restored from.
    if (pressed && m_answerer.FileDialogsAnswered() == 0) {
        pressed = false;
        why = "no file dialog opened";
    }
    if (pressed && m_boxes->Count() > before) {  // the file was refused (message 4)
        pressed = false;
        why = "the screen refused the file: " + WideToUtf8(m_boxes->Shown().back().text);
    }
    if (pressed) Say("screen: restore file \"" + Narrow(ItemText(kRestoreFileEdit)) + "\"");
    if (pressed) pressed = Click(kRestoreButton, &why);
    m_answerer.Stop();
    sim::SimHostWindows::PumpPending();
    if (!pressed) return Failed(why);
    return Finish("restore", before, false, file);
}

// Turns what the command showed into its outcome. The last box decides, and boxes up to
// boxesBefore belong to earlier commands. An end without a message is not a success, and the
// reason then names the last cancelled dialog or, failing that, the question answered No.
CommandOutcome QnuHost::Finish(const char* command, std::size_t boxesBefore, bool backup,
                               const std::wstring& file) {
    CommandOutcome outcome;
    outcome.closeRequested = m_closeRequested;
    const std::vector<ShownBox> shown = m_boxes->Shown();
    // A backup whose last box is its opening question, answered, stopped at a
    // dialog after it without a message of its own: the question is not what happened.
    if (shown.size() <= boxesBefore || (backup && shown.back().kind == host::kBoxQuestion)) {
        outcome.why = std::string("the ") + command + " ended without a message";
        const std::vector<std::string>& cancelled = m_answerer.Cancelled();
        if (!cancelled.empty())
            outcome.why += " after " + cancelled.back() + " was cancelled";
        else if (shown.size() > boxesBefore && m_options.questionAnswer != host::kAnswerYes)
            outcome.why += " after its question was answered No";
        return outcome;
    }
    const ShownBox& last = shown.back();
    outcome.lastKind = last.kind;
    outcome.lastText = last.text;
    if (backup) {
        // An information box alone is not enough: the backup file must also exist on the disk.
        outcome.success = last.kind == host::kBoxInformation && platform::FileExists(U16(file));
    } else {
        outcome.restoreEnd = ClassifyRestoreEnd(last.kind, last.text, m_restoreAnnounced, m_texts);
        outcome.success = outcome.restoreEnd == RestoreEnd::Restored;
        // The read-back is looked for only after a completed restore or put-back; for other ends
        // the field keeps its default.
        if (outcome.success || outcome.restoreEnd == RestoreEnd::PutBack)
            outcome.readBack = ReadBackOf(last.text, m_texts);
    }
    std::wstring text(last.text.begin(), last.text.end());
    outcome.why = OneLine(text);
    Say("screen: description of the restore file: \"" + OneLine(ItemText(kDescription)) + "\"");
    return outcome;
}

// Runs until the module asks to close or a quit message arrives. GetMessageW gives 0 for quit and
// -1 for an error, and both end the loop. A close asked for before this call ends it at once.
void QnuHost::RunInteractive() {
    MSG msg;
    while (!m_closeRequested && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchHostMessage(msg);
}

// Copies from the screen and not from the window, so the picture shows whatever lies over the
// client area. It handles pending messages on the way, so other handlers may run before it
// returns.
bool QnuHost::SaveScreenshot(const std::wstring& path) {
    if (!m_windows) return false;
    const HWND main = m_windows->MainWindow();
    // What a user sees of the main window: the screen's pixels there, with the
    // progress window on top while it is open.
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (m_progress && IsWindowVisible(m_progress->Window())) {
        // Raised without taking the activation, so the picture does not move the keyboard focus.
        SetWindowPos(m_progress->Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RedrawWindow(m_progress->Window(), nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    GdiFlush();
    // The display server draws on its own time: let what was sent arrive.
    sim::SimHostWindows::PumpPending();
    Sleep(200);
    // Paints what became invalid while the messages ran and the host slept.
    RedrawWindow(main, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    RECT client{};
    GetClientRect(main, &client);
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    // A client rectangle starts at 0,0, so right and bottom are its width and height. A minimized
    // window has none and gives no picture.
    if (client.right <= 0 || client.bottom <= 0) return false;
    return SaveScreenRect({origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}, path);
}

DialogAnswers QnuHost::Answers(const std::wstring& file) {
    DialogAnswers answers{file, m_options.password, m_options.questionAnswer == host::kAnswerYes, nullptr,
                          !m_options.questionShots.empty() && m_options.allBoxes};
    if (!m_options.questionShots.empty()) {
        answers.beforeQuestion = [this](HWND question) {
            const std::wstring path =
                m_options.questionShots + L"-" + std::to_wstring(++m_questionShots) + L".png";
            if (!SaveQuestionScreenshot(question, path)) Say("cannot save the screenshot " + Narrow(path));
        };
    }
    return answers;
}

bool QnuHost::SaveQuestionScreenshot(HWND question, const std::wstring& path) {
    if (!m_windows) return false;
    // The screen's pixels over the main window and the question, together.
    RECT main{}, box{}, area{};
    GetWindowRect(m_windows->MainWindow(), &main);
    GetWindowRect(question, &box);
    // A question may reach past the main window's edge. With the window from 0 to 800 across and
    // the question from 700 to 1000, the picture covers 0 to 1000.
    UnionRect(&area, &main, &box);
    return SaveScreenRect(area, path);
}

bool QnuHost::SaveScreenRect(RECT area, const std::wstring& path) {
    const RECT screenArea{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Parts off the primary screen have no pixels there to copy: an area from -20 to 780 is cut to
    // 0 to 780, 780 wide. An area wholly outside gives false.
    if (!IntersectRect(&area, &area, &screenArea)) return false;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    sim::SimHostWindows::Screenshot shot;
    HDC screen = GetDC(nullptr);
    const bool captured = sim::SimHostWindows::CopyPixels(screen, area.left, area.top, width, height, shot);
    // Released before the result is looked at, so that a failed copy gives the screen's device
    // context back too.
    ReleaseDC(nullptr, screen);
    if (!captured) return false;
    const std::vector<std::uint8_t> png = sim::EncodePng(width, height, shot.rgb);
    if (png.empty()) return false;
    const bool ok = platform::WriteWholeFile(
        U16(path), std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    if (ok)
        Say("screenshot " + Narrow(path) + " (" + std::to_string(width) + " x " + std::to_string(height) +
            ")");
    return ok;
}

// Takes one picture, at the first report that reaches the given percent. The progress window is
// made when the printer is connected, so this has to come after ConnectPrinter. A negative percent
// takes none.
void QnuHost::ScreenshotAtProgress(int percent, std::wstring path) {
    m_shotAt = percent;
    m_shotPath = std::move(path);
    m_progress->SetOnReport([this](int p) {
        // Reports may jump over the wanted value: for 50, the reports 48 and 53 give the picture
        // at 53.
        if (m_shotAt >= 0 && p >= m_shotAt) {
            // Cleared before the picture is taken, because SaveScreenshot handles messages and
            // another report may arrive in the middle of it.
            m_shotAt = -1;
            (void)SaveScreenshot(m_shotPath);
        }
    });
}

}  // namespace qnu::qnuhost
