/*
 * Carries a view module through its life: Initialize builds the views and their hidden windows,
 * ChangeMenuState shows, focuses or hides the active one, and Finalize empties the list. That list
 * is the shared state: an entry turns null when its view has gone, so loops that call views test
 * each entry first. Queries go to the last live view, while screen changes act on the view at
 * m_activeIndex. A derived controller fills the list through AddView from CreateViews.
 */
#include "frame/form_view_ctrl.h"

#include <cstring>

#include "frame/common_form_view.h"
#include "frame/frame_codes.h"
#include "lang/module_texts.h"
#include "platform/host_message.h"
#include "platform/text.h"

namespace qnu::frame {
namespace {
constexpr int kEnglish = 0x409;
constexpr std::u16string_view kControllerSections = lang::texts::kPrefixController;
// Stops the build if the header's block number and the text module's drift apart.
static_assert(kLeaveQuestionBlock == lang::texts::kMsgLeaveScreenBlock);
}  // namespace

CFormViewCtrl::CFormViewCtrl() = default;

CFormViewCtrl::~CFormViewCtrl() {
    Finalize();
}

int CFormViewCtrl::SetDefaultData(std::intptr_t) {
    return kSuccess;
}

int CFormViewCtrl::GetDependPluginData(std::intptr_t, std::uint32_t* out) {
    if (out) *out = 0;
    return kSuccess;
}

int CFormViewCtrl::CallFunction(int code, std::intptr_t) {
    return code == 6 ? kSuccess : kErrNotSupported;
}

int CFormViewCtrl::CheckMenuState() {
    // Searches from the back and lets the first non-null entry answer alone; 0 means that no view
    // is left.
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it) {
        if (*it) return (*it)->CheckMenuState();
    }
    return 0;
}

int CFormViewCtrl::PrepareInitialize() {
    return 0;
}
void CFormViewCtrl::OnShowView() {}
void CFormViewCtrl::OnBeforeCreateViews() {}
void CFormViewCtrl::CreateViews() {}

void CFormViewCtrl::GetInfoRecord(InfoRecord* record) {
    InitInfoRecord(record, m_pluginId, m_pluginVersion, m_reserved);
}

void CFormViewCtrl::InitInfoRecord(InfoRecord* record, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (!record) return;
    // Clearing first leaves m_zero as zeros; the copy of 4 bytes takes the NUL of "PND" along.
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->m_tag, "PND", 4);
    record->m_values[0] = a;
    record->m_values[1] = b;
    record->m_values[2] = c;
}

void CFormViewCtrl::AddView(CCommonFormView* view) {
    if (view) m_views.push_back(view);
}

int CFormViewCtrl::Initialize(HWND hostWindow, HWND parentWindow, host::PluginContext* context) {
    m_context = context;
    if (m_initialized) return kErrAlreadyInitialized;
    m_parentWindow = parentWindow;
    m_hostWindow = hostWindow;
    std::uint32_t spare = 0;
    platform::SendHostMessage(m_hostWindow, host::kMsgGetService, host::kServiceSpare,
                              reinterpret_cast<std::intptr_t>(&spare));

    // A refusal leaves m_initialized at 0 and creates no view, so Finalize then answers -2 and
    // Initialize may be called again.
    if (const int r = PrepareInitialize(); r != 0) return r;
    OnBeforeCreateViews();
    CreateViews();
    CreateViewWindows();
    m_activeIndex = 0;
    // Set before the texts are loaded: should that throw, Finalize still gets past its check and
    // destroys the views created above.
    m_initialized = 1;

    // The view is bounded by the array's size, so a folder without a NUL is not read past its 260
    // characters.
    const std::u16string folder =
        m_context ? std::u16string(UntilNul(std::u16string_view(m_context->m_languageFolder,
                                                                std::size(m_context->m_languageFolder))))
                  : std::u16string();
    const int language = m_context ? m_context->m_languageId : kEnglish;
    (void)m_texts.SelectLanguageFile(folder, language, kEnglish);
    (void)m_texts.LoadSections(kControllerSections);
    return kOk;
}

void CFormViewCtrl::CreateViewWindows() {
    // DS_CONTROL lets a dialog work as a child of another, so that the Tab key reaches its
    // controls.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(m_parentWindow, GWL_STYLE)) | WS_CHILD | DS_CONTROL;
    RECT client{};
    GetClientRect(m_parentWindow, &client);
    for (CCommonFormView* view : m_views) {
        if (!view) continue;
        view->SetController(this);
        // A view whose window fails stays in the list without a first update; DestroyView later
        // deletes it directly, as it has no window to free it.
        if (!view->CreateViewWindow(m_parentWindow, style, client, static_cast<UINT>(view->GetTemplateId())))
            continue;
        ShowWindow(view->Hwnd(), SW_HIDE);
        view->RunInitialUpdate();
    }
    m_viewsCreated = 1;
}

void CFormViewCtrl::DestroyView(CCommonFormView* view) {
    if (view->Hwnd()) {
        view->DestroyViewWindow();  // the view frees itself with its window
    } else {
        delete view;
    }
}

void CFormViewCtrl::ForgetView(CCommonFormView* view) noexcept {
    for (CCommonFormView*& entry : m_views) {
        // The entry is nulled, not erased, so the other indices stay valid and Finalize, which
        // erases the front entry after destroying its view, does not drop the next one.
        if (entry == view) entry = nullptr;
    }
}

int CFormViewCtrl::Finalize() {
    if (!m_initialized) return kErrNotInitialized;
    while (!m_views.empty()) {
        CCommonFormView* view = m_views.front();
        // A view that asks to be skipped only leaves the list; it is not destroyed here.
        if (view && !view->SkipDestroyOnFinalize()) DestroyView(view);
        m_views.erase(m_views.begin());
    }
    return kOk;
}

CCommonFormView* CFormViewCtrl::GetActiveView() const {
    // The index is -1 until Initialize sets it to 0. After Finalize the list is empty, so 0 >= 0
    // gives null here as well.
    if (m_activeIndex < 0 || static_cast<std::size_t>(m_activeIndex) >= m_views.size()) return nullptr;
    return m_views[static_cast<std::size_t>(m_activeIndex)];
}

int CFormViewCtrl::ChangeMenuState(int type) {
    CCommonFormView* view = GetActiveView();
    if (!view) return kErrNotReady;
    const HWND window = view->Hwnd();
    switch (type) {
        case kMenuShow: {
            if (!m_viewsCreated) view->RunInitialUpdate();
            const HWND parent = window ? GetParent(window) : nullptr;
            if (!parent) return 0;
            RECT client{};
            GetClientRect(parent, &client);
            // Fitted on every show, as the parent may have changed size while the view was hidden.
            MoveWindow(window, client.left, client.top, client.right - client.left,
                       client.bottom - client.top, TRUE);
            // Undoes the disabling done on leaving; it has to precede SetFocus, since a disabled
            // window cannot take the focus.
            EnableWindow(window, TRUE);
            ShowWindow(window, SW_SHOW);
            SetActiveWindow(window);
            SetFocus(window);
            OnShowView();
            m_viewsCreated = 1;
            return 1;
        }
        case kMenuFocus:
            if (m_viewsCreated && window && GetParent(window)) {
                SetFocus(window);
                return 1;
            }
            return 0;
        case kMenuLeave: {
            bool canLeave = true;
            // One refusing view is enough to bring up the question; the views after it are not
            // asked.
            for (CCommonFormView* v : m_views) {
                if (v && !v->CanLeaveScreen()) {
                    canLeave = false;
                    break;
                }
            }
            if (!canLeave) {
                std::u16string question;
                m_texts.GetMessageBlock(kLeaveQuestionBlock, question);
                host::IMessageBoxService* boxes = view->GetMessageBoxService();
                // Without a message box service the answer is 0, which is not Yes, so the user
                // stays on the screen.
                const int answer = boxes ? boxes->Show(window, host::kBoxQuestion, question.c_str(), 0) : 0;
                if (answer != host::kAnswerYes) return kErrStayOnScreen;
            } else {
                for (CCommonFormView* v : m_views) {
                    // Reached only when no view refused; the active view is told at most once,
                    // however many views have changes.
                    if (v && v->HasPendingChanges() != 0) {
                        (void)view->OnLeaveWithChanges();
                        break;
                    }
                }
            }
            EnableWindow(window, FALSE);
            ShowWindow(window, SW_HIDE);
            return 0;
        }
        default:
            return kErrNotReady;
    }
}

int CFormViewCtrl::ReadPrinterSettings() {
    for (auto it = m_views.rbegin(); it != m_views.rend(); ++it) {
        if (*it) return (*it)->ReadPrinterSettings();
    }
    return kSuccess;
}

void CFormViewCtrl::GetPluginInfo(PluginInfo& info) const {
    info.m_pluginId = m_pluginId;
    info.m_pluginVersion = m_pluginVersion;
    info.m_reserved = m_reserved;
}

}  // namespace qnu::frame
