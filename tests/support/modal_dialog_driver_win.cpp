/*
 * Runs a script against modal dialogs from two Windows callbacks. A hook on the thread notices
 * each top-level dialog as it is activated and starts a timer on it; when the dialog's message
 * loop dispatches that timer, the step at the front of the queue runs, or the dialog is cancelled
 * if the queue is empty. Neither callback is given a driver pointer, so both reach the driver
 * through g_driver, which the constructor sets and the destructor clears.
 */
#include "support/modal_dialog_driver.h"

#include <gtest/gtest.h>

#include <utility>

namespace qnu::test {
namespace {

ModalDialogDriver* g_driver = nullptr;
constexpr UINT_PTR kStepTimer = 0x51ED;

// "#32770" is the window class of system dialogs. A class name longer than 15 characters is cut,
// which cannot make it equal. Dialogs with WS_CHILD, such as property pages, are left out.
bool IsTopLevelDialog(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return std::wstring_view(name) == L"#32770" && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD);
}

}  // namespace

ModalDialogDriver::ModalDialogDriver() {
    EXPECT_EQ(g_driver, nullptr) << "one ModalDialogDriver at a time";
    g_driver = this;
    m_hook = SetWindowsHookExW(WH_CBT, &ModalDialogDriver::HookProc, nullptr, GetCurrentThreadId());
    EXPECT_NE(m_hook, nullptr);
}

ModalDialogDriver::~ModalDialogDriver() {
    if (m_hook) UnhookWindowsHookEx(m_hook);
    if (g_driver == this) g_driver = nullptr;
}

ModalDialogDriver& ModalDialogDriver::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

LRESULT CALLBACK ModalDialogDriver::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (g_driver) {
        auto hwnd = reinterpret_cast<HWND>(wParam);
        if (code == HCBT_ACTIVATE && IsTopLevelDialog(hwnd)) g_driver->OnActivate(hwnd);
        // A handle may come back for another window once this one is gone.
        if (code == HCBT_DESTROYWND) g_driver->m_seen.erase(hwnd);
    }
    // Nothing is vetoed here: a nonzero result would stop the activation or destruction, so the
    // next hook's answer is passed on.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void ModalDialogDriver::OnActivate(HWND hwnd) {
    // Activated again (after a nested dialog closed): its step is already under way.
    if (!m_seen.insert(hwnd).second) return;
    // The activation hook runs before the activation completes, so the step is left to the timer.
    // DispatchMessage calls TimerProc from whichever loop is running.
    SetTimer(hwnd, kStepTimer, USER_TIMER_MINIMUM, &ModalDialogDriver::TimerProc);
}

void CALLBACK ModalDialogDriver::TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    // Windows timers repeat. If a step opened a nested dialog, that loop would dispatch this timer
    // again and spend another step on the same dialog.
    KillTimer(hwnd, id);
    if (g_driver) g_driver->RunStep(hwnd);
}

void ModalDialogDriver::RunStep(HWND dialog) {
    if (m_steps.empty()) {
        ++m_unexpected;
        ADD_FAILURE() << "unexpected dialog " << testing::PrintToString(WindowText(dialog)) << ", cancelled";
        EndDialog(dialog, IDCANCEL);
        return;
    }
    // The step leaves the queue before it runs: a nested dialog re-enters RunStep and must find
    // the following step at the front.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    ++m_stepsRun;
    step(dialog);
}

bool ClickButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (!button || !IsWindowEnabled(button) || !(GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE))
        return false;
    SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

void SetItemText(HWND dialog, int id, std::wstring_view text) {
    std::wstring copy(text);
    SetDlgItemTextW(dialog, id, copy.c_str());
}

std::wstring WindowText(HWND hwnd) {
    int length = GetWindowTextLengthW(hwnd);
    // One more character than the length, for the NUL that GetWindowTextW writes; the resize below
    // drops it.
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

std::wstring ItemText(HWND dialog, int id) {
    return WindowText(GetDlgItem(dialog, id));
}

void PressKeyOnDialog(HWND dialog, UINT virtualKey) {
    HWND target = GetFocus();
    if (!target || (target != dialog && !IsChild(dialog, target))) target = dialog;
    UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    // The repeat count 1 sits in the low word and the scan code in bits 16 to 23; the key-up adds
    // bits 30 and 31.
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan & 0xFF) << 16));
    PostMessageW(target, WM_KEYUP, virtualKey,
                 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (1 << 30) | (static_cast<LPARAM>(1) << 31));
}

ModalDialogDriver::Step PressOk() {
    return [](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDOK)); };
}

ModalDialogDriver::Step PressCancel() {
    return [](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDCANCEL)); };
}

}  // namespace qnu::test
