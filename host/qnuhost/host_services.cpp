/*
 * Shows the host's message boxes and its progress window, and keeps a record of both. Each box
 * either opens as a real message box or is answered from a preset, then joins a list that other
 * threads can read under a lock. Progress arrives as window messages: the window procedure finds
 * its object through the window's user data and passes each percentage to a story object, which
 * supplies the figure and words to display. The story has no lock, so opening, beginning and
 * closing belong on the thread that created the window. The recorded reports and the report hook
 * are guarded by a mutex.
 */
#include "host_services.h"

#include <commctrl.h>

#include "platform/text.h"

namespace qnu::qnuhost {
namespace {

constexpr wchar_t kProgressClass[] = L"QnuHostProgress";
constexpr int kProgressWidth = 360;
constexpr int kProgressHeight = 150;
constexpr UINT_PTR kWordsTimer = 1;
// Posted to the progress window: wParam 1 a message box opens, 0 it closed.
constexpr UINT kMsgAnswerAwaited = WM_APP + 1;

// Lines up the later lines of a text under its first in the log. Carriage returns are dropped and
// four spaces follow each newline, so "a\r\nb" becomes "a\n    b".
std::string Indented(const std::u16string& text) {
    std::string out = WideToUtf8(text);
    std::string result;
    for (char c : out) {
        if (c == '\r') continue;
        result += c;
        if (c == '\n') result += "    ";
    }
    return result;
}

}  // namespace

// Returns string literals, so the pointer stays valid for good; an unknown kind gives "message".
const char* BoxKindName(std::uint32_t kind) noexcept {
    switch (kind) {
        case host::kBoxInformation:
            return "information";
        case host::kBoxError:
            return "error";
        case host::kBoxQuestion:
            return "question";
        case host::kBoxNoticeBeforeClose:
            return "notice, the host closes";
        case host::kBoxNoticeBeforeCloseAlt:
            return "warning, the host closes";
        default:
            return "message";
    }
}

HostMessageBoxes::HostMessageBoxes(bool interactive, int questionAnswer, OutputSink out, bool realQuestions,
                                   bool realAll)
    : m_interactive(interactive),
      m_questionAnswer(questionAnswer),
      m_realQuestions(realQuestions),
      m_realAll(realAll),
      m_out(std::move(out)) {}

// A null text counts as an empty one. The hook brackets the whole wait for an answer, in both
// branches, and the box is recorded only once it has been answered.
int HostMessageBoxes::Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text,
                           std::intptr_t) {
    const std::u16string body = text ? std::u16string(text) : std::u16string();
    if (m_onShowing) m_onShowing(true);
    int answer = IDOK;
    // Interactive runs and the all-boxes option open every box; with real questions alone, only
    // questions open and the rest are answered OK at once.
    if (m_interactive || m_realAll || (m_realQuestions && kind == host::kBoxQuestion)) {
        UINT flags = MB_OK | MB_ICONINFORMATION;
        if (kind == host::kBoxQuestion) flags = MB_YESNO | MB_ICONQUESTION;
        if (kind == host::kBoxError) flags = MB_OK | MB_ICONERROR;
        if (kind == host::kBoxNoticeBeforeClose || kind == host::kBoxNoticeBeforeCloseAlt)
            flags = MB_OK | MB_ICONWARNING;
        answer = MessageBoxW(static_cast<HWND>(owner), reinterpret_cast<const wchar_t*>(body.c_str()),
                             m_title.c_str(), flags);
        // In interactive runs the user has already seen the box, so no line is written for it.
        if (!m_interactive && m_out) {
            const char* answered = kind != host::kBoxQuestion ? "" : answer == IDYES ? "  -> Yes" : "  -> No";
            m_out(std::string("message box (") + BoxKindName(kind) + "): " + Indented(body) + answered);
        }
    } else {
        answer = kind == host::kBoxQuestion ? m_questionAnswer : IDOK;
        std::string line = std::string("message box (") + BoxKindName(kind) + "): " + Indented(body);
        if (kind == host::kBoxQuestion) line += answer == host::kAnswerYes ? "  -> Yes" : "  -> No";
        if (m_out) m_out(line);
    }
    if (m_onShowing) m_onShowing(false);
    // Locked only now, because MessageBoxW returns only when the user answers; holding the mutex
    // across it would block Shown and Count for that long.
    std::lock_guard lock(m_mutex);
    m_shown.push_back({kind, body, answer});
    return answer;
}

// Returns a copy, so the caller can walk it while further boxes arrive. Entries are only appended,
// so a count taken earlier is the index of the first box shown since.
std::vector<ShownBox> HostMessageBoxes::Shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

std::size_t HostMessageBoxes::Count() const {
    std::lock_guard lock(m_mutex);
    return m_shown.size();
}

// ---------------------------------------------------------------------------

ProgressWindow::ProgressWindow(HWND owner, OutputSink out) : m_owner(owner), m_out(std::move(out)) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // A window class can be registered only once per process under one name, so the static makes
    // later windows reuse the first registration.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT));
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpfnWndProc = &ProgressWindow::Proc;
        wc.lpszClassName = kProgressClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // Created without WS_VISIBLE, so it stays hidden until ShowOverOwner. The last argument hands
    // this object to Proc, which stores it at WM_NCCREATE.
    m_window =
        CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, L"Please wait", WS_POPUP | WS_CAPTION, 0, 0,
                        kProgressWidth, kProgressHeight, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!m_window) return;
    RECT client{};
    GetClientRect(m_window, &client);
    m_label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 12, 10, client.right - 24, 18,
                              m_window, nullptr, GetModuleHandleW(nullptr), nullptr);
    m_bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 12, 36, client.right - 24, 20,
                            m_window, nullptr, GetModuleHandleW(nullptr), nullptr);
    m_words = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 12, 64, client.right - 24, 44, m_window,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_bar, PBM_SETRANGE32, 0, 100);
    // A stock font belongs to the system and needs no deleting.
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageW(m_label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(m_words, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

ProgressWindow::~ProgressWindow() {
    if (m_window) DestroyWindow(m_window);
}

void ProgressWindow::Open(const std::wstring& caption) {
    if (!m_window) return;
    SetCaption(caption);
    // Starts from a fresh non-restore story, so nothing of an earlier run shows; a later Begin can
    // replace it while the window is open.
    Begin(false, 0);
    SendMessageW(m_bar, PBM_SETPOS, 0, 0);
    SetWindowTextW(m_label, L"0 %");
    // Refreshes the words every second, so they keep moving between two reports.
    SetTimer(m_window, kWordsTimer, 1000, nullptr);
    m_open = true;
    // Not over a minimized host window (a fleet's printers' hosts start so),
    // as the system hides the windows a minimized window owns.
    if (!IsIconic(m_owner)) ShowOverOwner(0);
}

// Catches up when Open left the window hidden because the owner was minimized. It does nothing if
// the window is closed or already visible, and takes no focus from the user.
void ProgressWindow::OwnerShown() {
    if (m_window && m_open && !IsWindowVisible(m_window) && !IsIconic(m_owner)) ShowOverOwner(SWP_NOACTIVATE);
}

void ProgressWindow::ShowOverOwner(UINT flags) {
    // Over the middle of the host window.
    RECT owner{};
    GetWindowRect(m_owner, &owner);
    // With an owner from 100 to 820 across, x is 100 + (720 - 360) / 2 = 280.
    const int x = owner.left + (owner.right - owner.left - kProgressWidth) / 2;
    const int y = owner.top + (owner.bottom - owner.top - kProgressHeight) / 2;
    SetWindowPos(m_window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW | flags);
    UpdateWindow(m_window);
}

void ProgressWindow::SetCaption(const std::wstring& caption) {
    if (m_window) SetWindowTextW(m_window, caption.c_str());
}

void ProgressWindow::Begin(bool restore, std::uint64_t logoPauseMs) {
    m_story = sim::ProgressStory(restore, logoPauseMs);
    m_toldWords.clear();
    if (m_words) SetWindowTextW(m_words, L"");
}

// Hides the window and keeps it for the next Open. Clearing m_open stops OwnerShown from bringing
// it back.
void ProgressWindow::Close() {
    if (!m_window) return;
    KillTimer(m_window, kWordsTimer);
    m_open = false;
    ShowWindow(m_window, SW_HIDE);
}

void ProgressWindow::RefreshWords() {
    const std::string words = m_story.Words(GetTickCount64());
    SetWindowTextW(m_words, reinterpret_cast<const wchar_t*>(Utf8ToWide(words).c_str()));
    // The log gets a line when the kind of line changes, not at every second of it.
    const std::string kind = words.substr(0, words.find(':'));
    if (kind != m_toldWords) {
        m_toldWords = kind;
        if (m_out && !words.empty()) m_out("progress: " + words);
    }
}

// The raw percentages in order of arrival, as a copy. Neither Open nor Begin empties the list, so
// it runs on across operations.
std::vector<int> ProgressWindow::Reports() const {
    std::lock_guard lock(m_mutex);
    return m_reports;
}

void ProgressWindow::SetOnReport(std::function<void(int)> hook) {
    std::lock_guard lock(m_mutex);
    m_onReport = std::move(hook);
}

void ProgressWindow::AnswerAwaited(bool awaited) {
    // The story belongs to the window's thread; a box may open on the worker.
    if (m_window) PostMessageW(m_window, kMsgAnswerAwaited, awaited ? 1 : 0, 0);
}

void ProgressWindow::OnReport(int percent) {
    // Some phases count on past their range (the settle phase of a restore)
    // and the restart wait after it starts lower: the window shows the
    // highest so far, 0 to 100 %; the report itself is kept as it came.
    m_story.Report(percent, GetTickCount64());
    const int shown = m_story.Shown();
    SendMessageW(m_bar, PBM_SETPOS, static_cast<WPARAM>(shown), 0);
    SetWindowTextW(m_label, (std::to_wstring(shown) + L" %").c_str());
    RefreshWords();
    UpdateWindow(m_window);
    std::function<void(int)> hook;
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(percent);
        hook = m_onReport;
    }
    // The output and the hook run after the lock is released: the mutex is not recursive, so a
    // hook that calls Reports or SetOnReport would otherwise deadlock.
    if (m_out) m_out("progress " + std::to_string(percent) + "%");
    if (hook) hook(percent);
}

LRESULT CALLBACK ProgressWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO; those fall through
    // to the default handling.
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == host::kMsgProgress) {
        // An exception leaving this noexcept procedure would end the process, so a failed update
        // is dropped and the sender still gets 1.
        try {
            self->OnReport(static_cast<int>(wParam));
        } catch (...) {
        }
        return 1;
    }
    if (self && message == kMsgAnswerAwaited) {
        try {
            self->m_story.AnswerAwaited(wParam != 0, GetTickCount64());
            self->RefreshWords();
        } catch (...) {
        }
        return 0;
    }
    if (self && message == WM_TIMER && wParam == kWordsTimer) {
        try {
            self->RefreshWords();
        } catch (...) {
        }
        return 0;
    }
    if (message == WM_CLOSE) return 0;  // the host closes it when the worker ends
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace qnu::qnuhost
