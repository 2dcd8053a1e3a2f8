/*
 * Polls the process's visible dialogs and answers each window once from a set of scripted answers.
 * Start stores the answers and launches a thread; on each pass Watch lists the dialogs, skips the
 * disabled and the answered ones, and hands the rest to Answer, which tells the kinds apart by the
 * control ids they contain. Texts are set with a time-limited send, so a dialog that does not
 * respond delays the thread but cannot hold it, while button presses are posted. The lists of
 * answered and cancelled dialogs belong to the thread until Stop has joined it.
 */
#include "dialog_answerer.h"

#include <chrono>
#include <map>
#include <vector>

#include "platform/text.h"

namespace qnu::qnuhost {
namespace {

constexpr int kFileNameBox = 0x47C;  // the common dialog's file name box (cmb13)
constexpr int kPasswordEdit = 8002;  // the module's administrator-password dialog
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
// A dialog that matches no known kind is looked at again on each pass for this long, so one whose
// controls are still being created can be recognised before it gets Cancel.
constexpr auto kUnknownPatience = std::chrono::milliseconds(1500);
constexpr UINT kSendLimitMs = 2000;
constexpr auto kDrawPatience = std::chrono::milliseconds(500);
// The caption of the message boxes the host shows for the module begins so.
constexpr std::string_view kHostBoxCaption = "qnuhost";

// The visible dialogs of this process. Asked by class, so that the system
// filters the desktop's windows: a walk over every top-level window asks the
// window server about each window of every other process, and a fleet's
// sixteen hosts on one display, each walking ten times a second, kept it busy.
std::vector<HWND> OwnDialogs() {
    std::vector<HWND> dialogs;
    const DWORD self = GetCurrentProcessId();
    // Each search continues behind the window found last; a null start would return the first
    // dialog again and never end.
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (pid == self && IsWindowVisible(window)) dialogs.push_back(window);
    }
    return dialogs;
}

struct ChildSearch {
    int id;
    HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<ChildSearch*>(lParam);
    if (GetDlgCtrlID(window) == search->id) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Searches every level below the dialog, where GetDlgItem sees direct children only. The
// enumeration stops at the first match, and the result is null when there is none.
HWND Descendant(HWND dialog, int id) {
    ChildSearch search{id};
    EnumChildWindows(dialog, &FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A text longer than 511 characters is cut to fit the buffer.
std::string TextOf(HWND window) {
    wchar_t buffer[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK, kSendLimitMs,
                        &copied);
    buffer[511] = L'\0';
    const std::wstring text(buffer);
    return WideToUtf8(std::u16string(text.begin(), text.end()));
}

bool SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_BLOCK,
                               kSendLimitMs, &result) != 0;
}

// Posted, not sent: the click may open another modal dialog, and a send would hold the watching
// thread until that one closed, with nobody left to answer it.
void Press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string Narrow(const std::wstring& text) {
    return WideToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace

DialogAnswerer::DialogAnswerer(std::function<void(const std::string&)> out) : m_out(std::move(out)) {}

DialogAnswerer::~DialogAnswerer() {
    Stop();
}

void DialogAnswerer::Start(DialogAnswers answers) {
    // An earlier thread must be gone before the answers and lists it uses are replaced.
    Stop();
    m_answers = std::move(answers);
    m_answered.clear();
    m_cancelled.clear();
    m_fileDialogs = 0;
    // Set before the thread exists, because Watch leaves its loop as soon as it sees false.
    m_running = true;
    m_thread = std::thread([this] { Watch(); });
}

void DialogAnswerer::Stop() {
    m_running = false;
    // The join can take one watch interval, or longer while an answer is under way. A second call
    // finds nothing to join, so the destructor may follow an explicit Stop.
    if (m_thread.joinable()) m_thread.join();
}

bool DialogAnswerer::IsHostBox(HWND dialog) const {
    return m_answers.boxes && TextOf(dialog).starts_with(kHostBoxCaption) && GetDlgItem(dialog, IDOK);
}

void DialogAnswerer::Watch() {
    std::map<HWND, std::chrono::steady_clock::time_point> firstSeen;
    while (m_running) {
        std::this_thread::sleep_for(kWatchInterval);
        const auto now = std::chrono::steady_clock::now();
        for (HWND dialog : OwnDialogs()) {
            // A dialog that waits for a question of its own is disabled: the question comes first.
            if (m_answered.count(dialog) || !IsWindowEnabled(dialog)) continue;
            const bool known = Descendant(dialog, kFileNameBox) || GetDlgItem(dialog, kPasswordEdit) ||
                               GetDlgItem(dialog, IDYES) || GetDlgItem(dialog, IDNO) || IsHostBox(dialog);
            // emplace keeps the time already stored for a window, so the patience counts from its
            // first sighting: an unknown dialog first seen at 0 ms is passed over at 1400 ms and
            // cancelled on the first pass from 1500 ms on.
            auto seen = firstSeen.emplace(dialog, now).first->second;
            if (!known && now - seen < kUnknownPatience) continue;
            Answer(dialog);
            m_answered.insert(dialog);
        }
    }
}

void DialogAnswerer::Answer(HWND dialog) {
    const std::string caption = TextOf(dialog);
    if (HWND box = Descendant(dialog, kFileNameBox)) {
        if (!m_answers.file) {
            m_out("file dialog \"" + caption + "\": no file given, Cancel");
            m_cancelled.push_back("the file dialog \"" + caption + "\" (no file given)");
            Press(dialog, IDCANCEL);
            return;
        }
        SetText(box, *m_answers.file);
        // When the name box wraps a ComboBox that in turn holds an Edit, the name is also put
        // straight into that innermost field.
        if (HWND edit = FindWindowExW(box, nullptr, L"ComboBox", nullptr)) {
            if (HWND inner = FindWindowExW(edit, nullptr, L"Edit", nullptr)) SetText(inner, *m_answers.file);
        }
        m_out("file dialog \"" + caption + "\": " + Narrow(*m_answers.file));
        ++m_fileDialogs;
        Press(dialog, IDOK);
        return;
    }
    if (HWND edit = GetDlgItem(dialog, kPasswordEdit)) {
        if (!m_answers.password) {
            m_out("password dialog \"" + caption + "\": no password given, Cancel");
            m_cancelled.push_back("the password dialog \"" + caption + "\" (no password given)");
            Press(dialog, IDCANCEL);
            return;
        }
        SetText(edit, *m_answers.password);
        m_out("password dialog \"" + caption + "\": typed the password from the options");
        Press(dialog, IDOK);
        return;
    }
    if (GetDlgItem(dialog, IDYES) || GetDlgItem(dialog, IDNO)) {
        std::string text;
        // 0xFFFF is the id a system message box gives its text label; without such a label the
        // question is logged with an empty text.
        if (HWND label = GetDlgItem(dialog, 0xFFFF)) text = TextOf(label);
        if (m_answers.beforeQuestion) {
            std::this_thread::sleep_for(kDrawPatience);  // the box paints on its own thread
            m_answers.beforeQuestion(dialog);
        }
        m_out("question \"" + caption + "\": " + text + (m_answers.yes ? " -> Yes" : " -> No"));
        Press(dialog, m_answers.yes ? IDYES : IDNO);
        return;
    }
    // A host box with a Yes or No button was already taken as a question above, so this branch
    // sees only those that merely tell something.
    if (IsHostBox(dialog)) {
        std::this_thread::sleep_for(kDrawPatience);
        if (m_answers.beforeQuestion) m_answers.beforeQuestion(dialog);
        m_out("message box \"" + caption + "\": OK");
        Press(dialog, IDOK);
        return;
    }
    m_out("dialog \"" + caption + "\" has no scripted answer: Cancel");
    m_cancelled.push_back("the dialog \"" + caption + "\" (no scripted answer)");
    Press(dialog, IDCANCEL);
}

}  // namespace qnu::qnuhost
