// Modal dialogs from the module's templates, driven as a user would: the
// defaults end them with IDOK and IDCANCEL, a dialog's own command handler
// comes first, controls bound by id receive their reflected messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winui/controls.h"
#include "platform/winui/dialog.h"
#include "support/modal_dialog_driver.h"
#include "ui/resources/resource.h"

namespace qnu::winui {
namespace {

using test::ClickButton;
using test::ModalDialogDriver;

// Runs real dialogs and checks how they end and what their controls hold. A modal test queues
// steps on a driver first, because DoModal blocks until the dialog closes; the steps act on the
// live window from inside that call, and the test then reads the result and what the dialog object
// recorded. PasswordDialog copies the typed text out on OK and logs its edit's notification codes,
// while OwnOkDialog ends itself from its command handler. The modeless and template tests need no
// driver, since Create returns with the window still open.
class PasswordDialog : public Dialog {
public:
    PasswordDialog() : Dialog(IDD_AUTHENTICATION) {}
    int initCalls = 0;
    bool attached = false;
    bool keepOkOpen = false;
    std::wstring okText;
    std::vector<UINT> editNotifications;

protected:
    // Binds the edit here because the template's controls exist by now. The outcome is kept in a
    // field so that the test can check it after DoModal has returned.
    BOOL OnInitDialog() override {
        ++initCalls;
        attached = AttachItem(IDC_AUTH_PASSWORD, m_edit);
        return TRUE;
    }
    // Reads the text before the base call ends the dialog, as the edit control is gone once
    // DoModal returns. With keepOkOpen set the base is not called, so the dialog stays up and OK
    // can be pressed again.
    void OnOK() override {
        okText = m_edit.GetText();
        if (!keepOkOpen) Dialog::OnOK();
    }

private:
    class NotifiedEdit : public Edit {
    public:
        explicit NotifiedEdit(std::vector<UINT>& codes) : m_codes(codes) {}

    protected:
        bool OnReflectedCommand(UINT code) override {
            m_codes.push_back(code);
            // False marks the notification as not taken, so listening here does not keep it from
            // the dialog.
            return false;
        }

    private:
        std::vector<UINT>& m_codes;
    };
    // Holds a reference to editNotifications, so it must be declared after that vector: members
    // are built in order and destroyed in reverse, which keeps the vector alive for the edit's
    // whole life.
    NotifiedEdit m_edit{editNotifications};
};

// Takes IDOK in its own command handler: the default must not run.
class OwnOkDialog : public Dialog {
public:
    OwnOkDialog() : Dialog(IDD_AUTHENTICATION) {}
    int okCommands = 0;

protected:
    bool OnCommand(UINT id, UINT, HWND) override {
        // Other commands are declined and go on to the defaults.
        if (id != IDOK) return false;
        ++okCommands;
        // 77 differs from both IDOK (1) and IDCANCEL (2), so a DoModal result of 77 can only come
        // from this line.
        EndDialog(77);
        return true;
    }
    void OnOK() override { ADD_FAILURE() << "OnOK must not run when OnCommand took IDOK"; }
};

TEST(ModalDialog, OkButtonEndsWithIdokAfterInitialisation) {
    ModalDialogDriver driver;
    driver.Then([](HWND dialog) {
        test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"secret");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    PasswordDialog dialog;
    // Blocks until the queued step has typed the text and clicked OK; the checks below therefore
    // see the finished state.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(dialog.initCalls, 1);
    EXPECT_TRUE(dialog.attached);
    EXPECT_EQ(dialog.okText, L"secret");
    // The C++ object outlives its window, and the binding must have ended with the window.
    EXPECT_FALSE(dialog.IsBound());
}

TEST(ModalDialog, CancelButtonEscapeAndCloseEndWithIdcancel) {
    // The Cancel button, the Escape key and the close message, each as one step. All three must
    // give the same result.
    const std::vector<ModalDialogDriver::Step> ways = {
        test::PressCancel(),
        [](HWND dialog) { test::PressKeyOnDialog(dialog, VK_ESCAPE); },
        [](HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        // Driver and dialog are new in each round, so no queued step or recorded state carries
        // over from the way tried before.
        ModalDialogDriver driver;
        driver.Then(ways[i]);
        PasswordDialog dialog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(driver.Done());
        EXPECT_TRUE(dialog.okText.empty());
    }
}

TEST(ModalDialog, EditTypingReachesTheBoundWrapperAsReflectedNotifications) {
    ModalDialogDriver driver;
    driver.Then([](HWND dialog) {
        test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"x");
        // PressCancel() builds a step; the second pair of parentheses runs it at once on this
        // dialog. Without it the modal loop would not end.
        test::PressCancel()(dialog);
    });
    PasswordDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Searches instead of comparing the whole list, because an edit control sends other codes too,
    // such as EN_UPDATE before EN_CHANGE.
    EXPECT_NE(std::find(dialog.editNotifications.begin(), dialog.editNotifications.end(), UINT{EN_CHANGE}),
              dialog.editNotifications.end());
}

TEST(ModalDialog, OwnCommandHandlerComesBeforeTheOkDefault) {
    ModalDialogDriver driver;
    driver.Then(test::PressOk());
    OwnOkDialog dialog;
    // The result is 77 and not IDOK, which shows that the handler's EndDialog decided it and the
    // default did not.
    EXPECT_EQ(dialog.DoModal(), 77);
    EXPECT_EQ(dialog.okCommands, 1);
}

TEST(ModalDialog, OkThatKeepsTheDialogOpenLetsTheUserGoOn) {
    ModalDialogDriver driver;
    PasswordDialog dialog;
    dialog.keepOkOpen = true;
    // Captures the dialog by reference, so the step can change keepOkOpen between two clicks while
    // DoModal is still running.
    driver.Then([&dialog](HWND hwnd) {
        EXPECT_TRUE(ClickButton(hwnd, IDOK));
        // The first click reached OnOK, which skipped the base call, so the window must still be
        // there for the second one.
        EXPECT_TRUE(IsWindow(hwnd));
        dialog.keepOkOpen = false;
        EXPECT_TRUE(ClickButton(hwnd, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(ModalDialog, MissingTemplateGivesMinusOne) {
    // No template has this id, so no window opens and no driver is needed. The -1 matches what the
    // system's DialogBoxParam returns on failure, and it cannot be confused with a button id.
    Dialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(ModalDialog, ADisabledButtonCannotBeClicked) {
    ModalDialogDriver driver;
    driver.Then([](HWND dialog) {
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        EXPECT_FALSE(ClickButton(dialog, IDOK));
        // The refused click leaves the dialog open, so Cancel has to end it or DoModal would not
        // return.
        EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
    });
    PasswordDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(ModalDialog, NestedModalDialogsEachGetTheirStep) {
    ModalDialogDriver driver;
    int innerResult = 0;
    // This step is still running when the inner dialog opens: inner.DoModal blocks inside it, the
    // second step cancels the inner dialog, and only then does the click on the outer OK follow.
    driver.Then([&innerResult](HWND outer) {
        Dialog inner(IDD_BACKUP_PASSWORD, outer);
        innerResult = static_cast<int>(inner.DoModal());
        EXPECT_TRUE(ClickButton(outer, IDOK));
    });
    driver.Then(test::PressCancel());
    PasswordDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The inner dialog ends with IDCANCEL and the outer with IDOK, so steps delivered to the wrong
    // dialog would show in the results.
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_TRUE(driver.Done());
}

TEST(ModelessDialog, CreateAndEndDialogDestroyTheWindow) {
    Dialog dialog(IDD_BACKUP_PASSWORD);
    ASSERT_TRUE(dialog.Create(nullptr));
    // Kept apart because the wrapper loses its handle when the dialog ends, and IsWindow below
    // still needs it.
    HWND hwnd = dialog.Hwnd();
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_EQ(dialog.GetItemText(IDC_NEW_PASSWORD_LABEL), L"New Administrator Password :");
    EXPECT_TRUE(dialog.SetItemText(IDC_NEW_PASSWORD, L"abc"));
    EXPECT_EQ(dialog.GetItemText(IDC_NEW_PASSWORD), L"abc");
    dialog.EnableItem(IDOK, false);
    EXPECT_FALSE(dialog.IsItemEnabled(IDOK));
    dialog.ShowItem(IDCANCEL, false);
    EXPECT_FALSE(dialog.IsItemVisible(IDCANCEL));
    // For a modeless dialog this has to destroy the window itself, as there is no modal loop to
    // return from.
    dialog.EndDialog(IDOK);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(dialog.IsBound());
}

// The three modal templates: ids, classes, styles, texts, default buttons.
struct TemplateControl {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    // Selects the style bits to compare; 0 together with a style of 0 skips the comparison, as the
    // static texts do.
    DWORD styleMask;
    DWORD style;
};

struct TemplateCase {
    UINT templateId;
    const wchar_t* caption;
    // Listed in template order, which the test compares with the real child order.
    std::vector<TemplateControl> controls;
};

// Includes bits that a row may expect to be clear. The logo file row wants ES_READONLY |
// ES_AUTOHSCROLL, so under this mask a set ES_PASSWORD would fail it.
constexpr DWORD kEditBits = ES_PASSWORD | ES_AUTOHSCROLL | ES_READONLY;

TEST(DialogTemplates, HoldTheirControlsWithTextsAndStyles) {
    const TemplateCase cases[] = {
        {IDD_AUTHENTICATION,
         L"Dialog",
         {
             {IDC_AUTH_PROMPT, L"Static", L"Enter the administrator's password.", 0, 0},
             {IDC_AUTH_PASSWORD, L"Edit", L"", kEditBits, ES_PASSWORD | ES_AUTOHSCROLL},
             {IDOK, L"Button", L"OK", BS_TYPEMASK, BS_DEFPUSHBUTTON},
             {IDCANCEL, L"Button", L"Cancel", BS_TYPEMASK, BS_PUSHBUTTON},
         }},
        {IDD_SELECT_LOGO_FILE,
         L"Select Logo File",
         {
             {IDC_LOGO_PROMPT, L"Static", L"Specify the ZKF file you created in the Store Logo screen.", 0,
              0},
             {IDC_LOGO_FILE, L"Edit", L"", kEditBits, ES_READONLY | ES_AUTOHSCROLL},
             {IDC_LOGO_BROWSE, L"Button", L"Browse", BS_TYPEMASK, BS_PUSHBUTTON},
             {IDOK, L"Button", L"OK", BS_TYPEMASK, BS_DEFPUSHBUTTON},
             {IDCANCEL, L"Button", L"Cancel", BS_TYPEMASK, BS_PUSHBUTTON},
         }},
        {IDD_BACKUP_PASSWORD,
         L"New Administrator Password",
         {
             {IDC_NEW_PASSWORD_LABEL, L"Static", L"New Administrator Password :", 0, 0},
             {IDC_NEW_PASSWORD, L"Edit", L"", kEditBits, ES_PASSWORD | ES_AUTOHSCROLL},
             {IDC_NEW_PASSWORD_NOTE, L"Static",
              L"Save the administrator password settings to the backup file.", 0, 0},
             {IDOK, L"Button", L"OK", BS_TYPEMASK, BS_DEFPUSHBUTTON},
             {IDCANCEL, L"Button", L"Cancel", BS_TYPEMASK, BS_PUSHBUTTON},
         }},
    };
    for (const TemplateCase& c : cases) {
        SCOPED_TRACE(c.templateId);
        Dialog dialog(c.templateId);
        ASSERT_TRUE(dialog.Create(nullptr));
        EXPECT_EQ(dialog.GetText(), c.caption);
        LONG_PTR dialogStyle = GetWindowLongPtrW(dialog.Hwnd(), GWL_STYLE);
        EXPECT_TRUE(dialogStyle & WS_POPUP);
        EXPECT_TRUE(dialogStyle & WS_CAPTION);
        // DM_GETDEFID answers with the id in the low word and the DC_HASDEFID mark in the high
        // word, so only the low word is compared.
        EXPECT_EQ(LOWORD(dialog.Send(DM_GETDEFID)), IDOK);
        std::vector<int> order;
        // The child windows' Z order is the dialog's tab order, and it follows the order of the
        // template.
        for (HWND child = GetWindow(dialog.Hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            order.push_back(GetDlgCtrlID(child));
        std::vector<int> expectedOrder;
        for (const TemplateControl& control : c.controls) {
            SCOPED_TRACE(control.id);
            expectedOrder.push_back(control.id);
            HWND hwnd = dialog.GetItem(control.id);
            ASSERT_NE(hwnd, nullptr);
            wchar_t name[32] = {};
            GetClassNameW(hwnd, name, 32);
            EXPECT_STREQ(name, control.className);
            EXPECT_EQ(dialog.GetItemText(control.id), control.text);
            LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
            // The mask drops unrelated bits such as WS_CHILD. For OK, BS_TYPEMASK (0xF) leaves 1,
            // BS_DEFPUSHBUTTON; for Cancel it leaves 0, BS_PUSHBUTTON.
            EXPECT_EQ(static_cast<DWORD>(style) & control.styleMask, control.style);
            EXPECT_TRUE(style & WS_VISIBLE);
        }
        // Comparing whole sequences also catches an extra control in the template, which the
        // lookups by id above would not notice.
        EXPECT_EQ(order, expectedOrder);
    }
}

}  // namespace
}  // namespace qnu::winui
