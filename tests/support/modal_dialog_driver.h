// Drives the modal dialogs that the test's thread shows (Windows tests), as a
// user would: each dialog that becomes active gets the next step of a script.
// The step runs from the dialog's own message loop once the dialog is shown
// and idle (a timer on the dialog), so it sees the initialised dialog and may
// type, click and end it. A dialog for which no step is left is cancelled
// (EndDialog IDCANCEL) and counted, so an unexpected dialog never hangs a test.
//
//   #include "support/modal_dialog_driver.h"
//   qnu::test::ModalDialogDriver driver;
//   driver.Then([](HWND dialog) {
//       qnu::test::SetItemText(dialog, 8002, L"secret");
//       EXPECT_TRUE(qnu::test::ClickButton(dialog, IDOK));
//   });
//   EXPECT_EQ(dialog.DoModal(), IDOK);
//   EXPECT_TRUE(driver.Done());
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace qnu::test {

class ModalDialogDriver {
public:
    using Step = std::function<void(HWND dialog)>;

    // Hooks this thread; one driver at a time.
    ModalDialogDriver();
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    ModalDialogDriver& Then(Step step);

    int StepsRun() const { return m_stepsRun; }
    // Dialogs that found no step and were cancelled.
    int Unexpected() const { return m_unexpected; }
    // Every step ran and no dialog was unexpected.
    bool Done() const { return m_steps.empty() && m_unexpected == 0; }

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK TimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
    void OnActivate(HWND hwnd);
    void RunStep(HWND dialog);

    HHOOK m_hook = nullptr;
    std::deque<Step> m_steps;
    std::set<HWND> m_seen;
    int m_stepsRun = 0;
    int m_unexpected = 0;
};

// Steps' helpers. ClickButton clicks as a user can: false (and no click) when
// the control is missing, disabled or hidden.
bool ClickButton(HWND dialog, int id);
void SetItemText(HWND dialog, int id, std::wstring_view text);
std::wstring ItemText(HWND dialog, int id);
std::wstring WindowText(HWND hwnd);
// Posts a key press to the dialog's focused control (or the dialog), so that
// the modal loop's dialog keyboard handling sees it (Enter, Escape, Tab).
void PressKeyOnDialog(HWND dialog, UINT virtualKey);
ModalDialogDriver::Step PressOk();
ModalDialogDriver::Step PressCancel();

}  // namespace qnu::test
