// The file-dialog seam: the filter in the framework's form becomes the
// system's NUL-separated list, the request's fields and flags reach the system
// dialog, the scripted fake records and answers, and the real open and save
// dialogs return the chosen file when driven.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/file.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/wide.h"
#include "support/modal_dialog_driver.h"
#include "support/scripted_file_dialogs.h"
#include "support/temp_dir.h"

namespace qnu::winui {
namespace {

using namespace std::string_literals;

// Checks the file-dialog code at three levels. The first tests turn a request into the filter
// string and the OPENFILENAMEW structure and look at the values without opening anything. Next, a
// scripted fake stands in for the object that FileDialogs() returns, for as long as the fake
// lives. The last tests open the real system dialogs on a temporary folder, with a driver step
// queued before each blocking call, and compare the returned path with the file expected there.
TEST(FileDialogFilter, BarsBecomeNulsAndTheListEndsWithTwoNuls) {
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    // The s suffix keeps the embedded NULs, where a plain literal would end at the first one.
    // "A|*.a|B|*.b||" becomes four strings, each closed by its NUL, plus one more NUL for the
    // list; input without closing bars gets the same ending.
    const Case cases[] = {
        {L"Backup File(*.BAK)|*.BAK||", L"Backup File(*.BAK)\0*.BAK\0\0"s},
        {L"zkf(*.zkf)|*.zkf||", L"zkf(*.zkf)\0*.zkf\0\0"s},
        {L"A|*.a|B|*.b||", L"A\0*.a\0B\0*.b\0\0"s},
        {L"A|*.a", L"A\0*.a\0\0"s},  // closing bars missing
        {L"A|*.a|", L"A\0*.a\0\0"s},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterForSystemDialog(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(SystemFileDialog, ReceivesTheRequestsFieldsAndFlags) {
    FileDialogRequest request;
    // An arbitrary value that is only compared with hwndOwner; this test opens no dialog that
    // would use it.
    request.owner = reinterpret_cast<HWND>(0x1234);
    request.filter = L"Backup File(*.BAK)|*.BAK||";
    request.defaultExtension = L"BAK";
    request.initialFolder = L"C:\\backups";
    request.initialName = L"TM_202601021304.BAK";
    request.flags = kFileDialogHideReadOnly | kFileDialogMustExist;
    SystemFileDialogCall call;
    PrepareSystemFileDialog(request, call);
    // A reference into call, so the pointers in it are read while both request and call are still
    // alive.
    const OPENFILENAMEW& ofn = call.ofn;
    EXPECT_EQ(ofn.lStructSize, sizeof(OPENFILENAMEW));
    EXPECT_EQ(ofn.hwndOwner, request.owner);
    const std::wstring systemFilter = L"Backup File(*.BAK)\0*.BAK\0\0"s;
    // Built with an explicit length, since reading up to the first NUL would compare only the
    // description. Here 18 characters, a NUL, the 5 of the pattern and two NULs make 26.
    EXPECT_EQ(std::wstring(ofn.lpstrFilter, systemFilter.size()), systemFilter);
    // The system counts filters from 1; 0 would mean a custom filter.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_STREQ(ofn.lpstrDefExt, L"BAK");
    EXPECT_STREQ(ofn.lpstrInitialDir, L"C:\\backups");
    EXPECT_STREQ(ofn.lpstrFile, L"TM_202601021304.BAK");
    EXPECT_GE(ofn.nMaxFile, 260u);
    // An exact comparison, so a flag that was not asked for fails too. OFN_EXPLORER is expected
    // although the request does not name it.
    EXPECT_EQ(ofn.Flags, static_cast<DWORD>(OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST));

    request.flags = kFileDialogHideReadOnly | kFileDialogPromptOverwrite;
    request.initialFolder.clear();
    request.initialName.clear();
    // Fills the same call object a second time: the folder, name and flag of the first request
    // must not remain in it.
    PrepareSystemFileDialog(request, call);
    EXPECT_EQ(call.ofn.Flags, static_cast<DWORD>(OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    // An empty folder is passed as null, whereas the file name must stay a real buffer, since the
    // system writes the chosen path into it.
    EXPECT_EQ(call.ofn.lpstrInitialDir, nullptr);
    EXPECT_STREQ(call.ofn.lpstrFile, L"");
}

TEST(SystemFileDialog, DefaultExtensionLosesAWildcardPrefixAndAnOverlongNameIsCut) {
    FileDialogRequest request;
    request.defaultExtension = L"*.zkf";
    request.initialName.assign(40000, L'n');
    SystemFileDialogCall call;
    PrepareSystemFileDialog(request, call);
    EXPECT_STREQ(call.ofn.lpstrDefExt, L"zkf");
    EXPECT_EQ(call.ofn.lpstrFilter, nullptr);
    // One place of the buffer is left for the closing NUL, so a buffer of 260, for example, would
    // hold 259 characters of the name.
    EXPECT_EQ(wcslen(call.ofn.lpstrFile), call.ofn.nMaxFile - 1);
}

TEST(ScriptedFileDialogs, IsInUseForItsLifetimeRecordsAndAnswers) {
    EXPECT_EQ(&FileDialogs(), &SystemFileDialogs());
    {
        test::ScriptedFileDialogs fake;
        EXPECT_EQ(&FileDialogs(), &fake);
        // Scripts a single answer; the second call below finds none left and has to report a
        // cancel.
        fake.Answer(kFileDialogOk, L"C:\\x.BAK");
        FileDialogRequest request;
        request.filter = L"Backup File(*.BAK)|*.BAK||";
        std::wstring path = L"unchanged";
        EXPECT_EQ(FileDialogs().ChooseOpen(request, path), kFileDialogOk);
        EXPECT_EQ(path, L"C:\\x.BAK");
        // Set back so that the check after the cancelled call can tell an untouched path from one
        // written again.
        path = L"unchanged";
        EXPECT_EQ(FileDialogs().ChooseSave(request, path), kFileDialogCancel);
        EXPECT_EQ(path, L"unchanged");
        ASSERT_EQ(fake.calls.size(), 2u);
        EXPECT_TRUE(fake.calls[0].open);
        EXPECT_FALSE(fake.calls[1].open);
        EXPECT_EQ(fake.calls[0].request.filter, L"Backup File(*.BAK)|*.BAK||");
    }
    // The end of the fake's scope must put the system dialogs back in use, or later tests would
    // talk to a destroyed object.
    EXPECT_EQ(&FileDialogs(), &SystemFileDialogs());
}

// The system dialogs themselves, driven through their file name field.
constexpr int kFileNameField = 0x480;  // edt1
constexpr int kFileNameCombo = 0x47C;  // cmb13, the newer layouts' field

// Tries the two possible ids in turn, as the field's id depends on the dialog's layout. It returns
// void because ASSERT_NE can only be used in such a function.
void TypeFileName(HWND dialog, const std::wstring& name) {
    HWND field = GetDlgItem(dialog, kFileNameField);
    if (!field) field = GetDlgItem(dialog, kFileNameCombo);
    ASSERT_NE(field, nullptr);
    SetWindowTextW(field, name.c_str());
}

// The folder's initialiser reads dir, so dir has to be declared first.
struct SystemDialogs : ::testing::Test {
    test::TempDir dir;
    std::wstring folder = ToWide(dir.Path());
};

TEST_F(SystemDialogs, OpenReturnsTheChosenExistingFile) {
    // The file must be there beforehand, because kFileDialogMustExist makes the dialog refuse a
    // name that does not exist.
    ASSERT_TRUE(platform::WriteWholeFile(dir.File(u"a.BAK"), "x"));
    test::ModalDialogDriver driver;
    driver.Then([](HWND dialog) {
        // A bare name, resolved against the initial folder; the result below must be the full
        // path.
        TypeFileName(dialog, L"a.BAK");
        EXPECT_TRUE(test::ClickButton(dialog, IDOK));
    });
    FileDialogRequest request;
    request.filter = L"Backup File(*.BAK)|*.BAK||";
    request.defaultExtension = L"BAK";
    request.initialFolder = folder;
    request.flags = kFileDialogHideReadOnly | kFileDialogMustExist;
    std::wstring path;
    EXPECT_EQ(SystemFileDialogs().ChooseOpen(request, path), kFileDialogOk);
    EXPECT_TRUE(driver.Done());
    // Compares without regard to case (the last TRUE), since Windows file names do not depend on
    // it; -1 marks both strings as NUL-terminated.
    EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, ToWide(dir.File(u"a.BAK")).c_str(), -1, TRUE),
              CSTR_EQUAL)
        << testing::PrintToString(path);
}

TEST_F(SystemDialogs, SaveAddsTheDefaultExtensionAndCancelLeavesThePath) {
    FileDialogRequest request;
    request.filter = L"Backup File(*.BAK)|*.BAK||";
    request.defaultExtension = L"BAK";
    request.initialFolder = folder;
    request.initialName = L"proposed";
    request.flags = kFileDialogHideReadOnly | kFileDialogPromptOverwrite;
    {
        test::ModalDialogDriver driver;
        // Accepts the proposed name as it stands. The fresh folder holds no proposed.BAK, so no
        // overwrite question opens that would need a step of its own.
        driver.Then(test::PressOk());
        std::wstring path;
        EXPECT_EQ(SystemFileDialogs().ChooseSave(request, path), kFileDialogOk);
        EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, ToWide(dir.File(u"proposed.BAK")).c_str(), -1, TRUE),
                  CSTR_EQUAL)
            << testing::PrintToString(path);
    }
    {
        test::ModalDialogDriver driver;
        driver.Then(test::PressCancel());
        std::wstring path = L"unchanged";
        EXPECT_EQ(SystemFileDialogs().ChooseSave(request, path), kFileDialogCancel);
        EXPECT_EQ(path, L"unchanged");
    }
}

}  // namespace
}  // namespace qnu::winui
