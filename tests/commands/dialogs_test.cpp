// The three dialogs on their own, from their templates: texts from the
// language file or the template, the OK rules, and the logo-kind check.
#include <gtest/gtest.h>

#include "lang/lang_res_mgr.h"
#include "lang/module_texts.h"
#include "platform/file.h"
#include "screen_fixture.h"
#include "sim_services.h"
#include "ui/authentication_dlg.h"
#include "ui/backup_password_dlg.h"
#include "ui/resources/resource.h"
#include "ui/select_logo_file_dlg.h"
#include "support/host_bridge.h"

namespace qnu::ui::test {
namespace {

using qnu::test::ClickButton;
using qnu::test::ItemText;
using qnu::test::ModalDialogDriver;
using qnu::test::WindowText;

// Shared setup for the dialog tests: a simulated host with its windows, one folder with a language
// file, one without, and scripted file dialogs. The constructor body runs after the members are
// built, so m_dir already exists when the language file is written into it.
class DialogsTest : public testing::Test {
protected:
    DialogsTest() { WriteLanguageFile(m_dir.Path(), 0x409, kLanguageFile); }
    // The dialogs are shown while the host's main window is there, as in the utility.
    sim::SimHost m_sim;
    // Holds on to m_sim from construction, so it has to be declared after it; members are built in
    // declaration order and destroyed in reverse.
    sim::SimHostWindows m_windows{m_sim};
    qnu::test::TempDir m_dir;
    // Stays without a language file, so a lookup here has nothing to select.
    qnu::test::TempDir m_empty;
    qnu::test::ScriptedFileDialogs m_files;
};

TEST_F(DialogsTest, AuthenticationOkAtOnceGivesAnEmptyPassword) {
    CAuthenticationDlg dialog(nullptr);
    // Only a 0x409 file exists in m_dir, so asking for 0x411 still succeeds.
    EXPECT_EQ(dialog.LoadTexts(m_dir.Path(), 0x411), lang::kLangOk);  // English as the fallback
    // DoModal does not return until the dialog closes, so the steps that close it must be queued
    // on the driver beforehand.
    ModalDialogDriver driver;
    driver.Then(qnu::test::PressOk());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(dialog.GetPassword(), u"");
}

TEST_F(DialogsTest, AuthenticationWithoutALanguageFileKeepsTheTemplateTexts) {
    CAuthenticationDlg dialog(nullptr);
    // The failed lookup is not fatal: the dialog is still shown and keeps the control texts of its
    // template.
    EXPECT_EQ(dialog.LoadTexts(m_empty.Path(), 0x409), lang::kLangErrNoFileSelected);
    ModalDialogDriver driver;
    driver.Then([](HWND hwnd) {
        EXPECT_EQ(WindowText(hwnd), L"");  // no string 1: the title is emptied
        // Wine's X11 driver trips over an unmanaged top-level window that is
        // unmapped with an empty title (BadWindow); Windows does not.
        SetWindowTextW(hwnd, L"checked");
        EXPECT_EQ(ItemText(hwnd, IDC_AUTH_PROMPT), L"Enter the administrator's password.");
        // ES_PASSWORD is a single style bit, so masking the style with it gives either 0 or
        // ES_PASSWORD itself; the comparison proves that the typed text is hidden.
        EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(hwnd, IDC_AUTH_PASSWORD), GWL_STYLE) & ES_PASSWORD,
                  ES_PASSWORD);
        qnu::test::TypeChars(GetDlgItem(hwnd, IDC_AUTH_PASSWORD), L"s3cret");
        EXPECT_TRUE(ClickButton(hwnd, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Read after the window has gone, so the dialog must have taken the text out of the edit
    // control when OK was pressed.
    EXPECT_EQ(dialog.GetPassword(), u"s3cret");
}

TEST_F(DialogsTest, NewPasswordClearedToEmptyAndCancel) {
    // Declared outside the blocks so that it outlives the dialog that is given a pointer to it.
    lang::CLangResMgr texts;
    ASSERT_EQ(texts.SelectLanguageFile(m_dir.Path(), 0x409, 0x409), lang::kLangPreferredFound);
    ASSERT_EQ(texts.LoadSections(lang::texts::kPrefixModule), lang::kLangOk);
    {
        // Emptying the field and pressing OK is a real change: the result must be the empty
        // string, not the "initial" it started with.
        CBackupPassword dialog;
        dialog.SetTitle(u"Title from the view");
        dialog.SetPassword(u"initial");
        dialog.SetLangResMgr(&texts);
        ModalDialogDriver driver;
        driver.Then([](HWND hwnd) {
            EXPECT_EQ(WindowText(hwnd), L"Title from the view");
            EXPECT_EQ(ItemText(hwnd, IDC_NEW_PASSWORD_LABEL), L"Password to store :");
            EXPECT_EQ(ItemText(hwnd, IDC_NEW_PASSWORD_NOTE),
                      L"Save the administrator password settings to the backup file.");
            qnu::test::SetItemText(hwnd, IDC_NEW_PASSWORD, L"");
            EXPECT_TRUE(ClickButton(hwnd, IDOK));
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPassword(), u"");
    }
    {
        // Runs without a title or language texts. Cancel must discard the edit, so GetPassword
        // returns "kept" although the field held "typed" when the dialog closed.
        CBackupPassword dialog;
        dialog.SetPassword(u"kept");
        ModalDialogDriver driver;
        driver.Then([](HWND hwnd) {
            qnu::test::SetItemText(hwnd, IDC_NEW_PASSWORD, L"typed");
            EXPECT_TRUE(ClickButton(hwnd, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.GetPassword(), u"kept");
    }
}

TEST_F(DialogsTest, LogoDialogAcceptsOnlyNvGraphicsFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // Acceptance depends on the first three bytes: 1D 28 4C and 1D 38 4C pass, 1C 71 does not. The
    // two-byte file begins like an accepted one but is too short to show the third byte, and it is
    // refused like the empty one.
    const std::vector<Case> cases = {
        {"1D 28 4C", std::string("\x1D\x28\x4C\x01", 4), true},
        {"1D 38 4C", std::string("\x1D\x38\x4C\x01", 4), true},
        {"1C 71", std::string("\x1C\x71\x01", 3), false},
        {"two bytes", std::string("\x1D\x28", 2), false},
        {"empty", std::string(), false},
    };
    // The dialog's own texts: string 0 is its title, message 4 its refusal.
    WriteLanguageFile(m_dir.Path(), 0x409,
                      u"[BACKUP_LOGOSELECT_DLG_STR]\r\nSTR_TITLE_0=Logo for the backup\r\n"
                      u"[BACKUP_LOGOSELECT_DLG_MSG]\r\nMSG_NOT_LOGO_4=Not a logo file.\r\n");
    lang::CLangResMgr texts;
    // Has to follow the write above, because the selected file must already hold the logo dialog's
    // sections when they are loaded.
    ASSERT_EQ(texts.SelectLanguageFile(m_dir.Path(), 0x409, 0x409), lang::kLangPreferredFound);
    ASSERT_EQ(texts.LoadSections(lang::texts::kPrefixLogoSelect), lang::kLangOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the same logo.zkf, so name and extension stay equal and only the
        // bytes can decide the outcome.
        const std::u16string path = WriteFile(m_dir.Path() + u"\\logo.zkf", c.bytes);
        // A new recorder for each case keeps the later count of exactly one box free of refusals
        // from earlier cases.
        sim::SimMessageBox boxes;
        CSelectBackupLogoFileDlg dialog(texts);
        dialog.SetMessageBoxService(qnu::test::AsModule(&boxes));
        dialog.SetPath(path);
        ModalDialogDriver driver;
        driver.Then([&](HWND hwnd) {
            EXPECT_EQ(WindowText(hwnd), L"Logo for the backup");
            // The control shows the file name alone, while GetPath below must still return the
            // full path.
            EXPECT_EQ(ItemText(hwnd, IDC_LOGO_FILE), L"logo.zkf");
            // The click is handled before the next statement runs, so a refusal is already
            // recorded when the boxes are looked at. After an accepted file there is none, and the
            // closing dialog is not clicked again.
            EXPECT_TRUE(ClickButton(hwnd, IDOK));
            // Refused: the dialog stays open until the user gives up.
            if (!boxes.Shown().empty()) {
                EXPECT_TRUE(ClickButton(hwnd, IDCANCEL));
            }
        });
        // A refused file ends in IDCANCEL only because the step above pressed Cancel; the refusal
        // itself does not close the dialog.
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL);
        const auto shown = boxes.Shown();
        if (c.accepted) {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(dialog.GetPath(), path);
        } else {
            // An assertion rather than an expectation, since shown[0] must not be read from an
            // empty list.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].kind, host::kBoxError);
            EXPECT_EQ(shown[0].text, u"Not a logo file.");
        }
    }
}

TEST_F(DialogsTest, LogoDialogWithoutAPathBrowsesTheDocumentsFolder) {
    lang::CLangResMgr texts;  // nothing loaded: the built-in title
    sim::SimMessageBox boxes;
    CSelectBackupLogoFileDlg dialog(texts);
    dialog.SetMessageBoxService(qnu::test::AsModule(&boxes));
    ModalDialogDriver driver;
    driver.Then([](HWND hwnd) {
        EXPECT_EQ(WindowText(hwnd), L"Select Logo File");
        // With no path chosen OK is disabled, so the dialog cannot be confirmed without a file.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDOK)));
        EXPECT_TRUE(ClickButton(hwnd, IDC_LOGO_BROWSE));  // cancelled: nothing changes
        EXPECT_EQ(ItemText(hwnd, IDC_LOGO_FILE), L"");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hwnd, IDOK)));
        EXPECT_TRUE(ClickButton(hwnd, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // No answer was queued in m_files, so the browse counted as cancelled, yet the request was
    // still recorded.
    ASSERT_EQ(m_files.calls.size(), 1u);
    // The folder's place differs between accounts, so the test asks only for a non-empty path to
    // an existing folder. The wide string is copied unit by unit, which works because both types
    // hold UTF-16 on Windows.
    EXPECT_FALSE(m_files.calls[0].request.initialFolder.empty());
    EXPECT_TRUE(platform::DirectoryExists(std::u16string(m_files.calls[0].request.initialFolder.begin(),
                                                         m_files.calls[0].request.initialFolder.end())));
    EXPECT_EQ(m_files.calls[0].request.initialName, L"");
    EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace qnu::ui::test
