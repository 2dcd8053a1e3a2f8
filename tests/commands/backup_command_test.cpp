// The Backup button: the questions, the administrator authentication (stored
// password, serial number, dialog), the new administrator password, the three
// logo modes, the target file, the worker and the one message at the end,
// with every host message and message box of each flow compared whole.
#include <gtest/gtest.h>

#include "bakfile/bak_file_manager.h"
#include "device/device_bytes.h"
#include "platform/file.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;
using Tokens = std::vector<std::string>;
using qnu::test::ClickButton;
using qnu::test::ItemText;
using qnu::test::ModalDialogDriver;
using qnu::test::WindowText;

// The wording of each box is spelled out here because the box lists are compared whole, so a
// changed character, an extra box or a missing one fails the test.
constexpr char16_t kConfirm[] = u"Back up the printer now?";
constexpr char16_t kDone[] = u"The backup is complete.";
constexpr char16_t kFailed[] = u"Backup failed.";            // built-in: the file lacks message 2
constexpr char16_t kPasswordFailed[] = u"Password failed.";  // built-in: the file lacks message 12
constexpr char16_t kNotSupported[] = u"This file is not supported.";

// The three usual outcomes of a click. The first is a command that ended without a word after the
// question, the second a success, the third a failure that reports message 2 with no reason added
// below it.
const BoxList kAsked{{host::kBoxQuestion, kConfirm}};
const BoxList kSucceeded{{host::kBoxQuestion, kConfirm}, {host::kBoxInformation, kDone}};
const BoxList kFailedOnce{{host::kBoxQuestion, kConfirm}, {host::kBoxError, kFailed}};

// The run of a backup through the worker, after the requests of OnBackup.
const Tokens kWorkerRun{"1225", "1124", "1125", "2027", "sources"};

// Joins partial traces in order. {"C81D", "C81C:0"}, the five tokens of kWorkerRun and {"C81C:0"}
// give the eight tokens that a backup with password check leaves when the worker has run.
Tokens Concat(std::initializer_list<Tokens> parts) {
    Tokens all;
    for (const Tokens& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The array holds 14 bytes and the terminator, hence the sizeof - 1 wherever it is used. A length
// taken by searching for the terminator would stop after four bytes, at the \x00 inside the data.
// The first three bytes are the NV graphics signature that the logo dialog accepts.
constexpr char kLogoBytes[] = "\x1D\x28\x4C\x06\x00\x30\x43\x30\x20\x20logo";

// Common fixture of the backup flows. It inherits the constructors of ScreenTest so that the
// fixtures below can choose another printer profile, and it reads written files back through
// CBakFileV2, so the tests judge what is on disk and not what the command reports.
class BackupTest : public ScreenTest {
protected:
    using ScreenTest::ScreenTest;
    // The hook is set through a free function and does not go away with the fixture. Clearing it
    // here keeps a test that ends early from handing its file faults to the next one.
    ~BackupTest() override { platform::SetFileFaultHook(nullptr); }

    // Answers the save dialog with `name` in the test folder.
    std::u16string AnswerSave(std::u16string_view name = u"backup.BAK") {
        // The answer is queued, so this has to run before the click that opens the dialog. Where a
        // flow opens several file dialogs, the answers must be queued in the order in which the
        // dialogs appear. The returned path lets the test look for the file afterwards.
        const std::u16string path = Path(name);
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        return path;
    }

    // The blocks of the BAK file at `path` (kind and sub-id), in table order.
    std::vector<std::pair<int, int>> BlocksOf(const std::u16string& path) {
        // EXPECT is used since the fatal ASSERT macros work only in functions that return void. A
        // file that does not open is therefore recorded as a failure while the helper still
        // returns its list.
        CBakFileV2 file;
        EXPECT_EQ(file.Open(path), 0);
        std::vector<std::pair<int, int>> blocks;
        // The table that CBakFileV2 gives includes its end marker. It is left out so that the list
        // holds content blocks alone and is empty for a file without content.
        for (const ContentEntry& e : file.Table())
            if (!e.IsEndMarker()) blocks.emplace_back(e.m_kind, e.m_subId);
        return blocks;
    }
    ByteString BlockOf(const std::u16string& path, int kind, int subId) {
        CBakFileV2 file;
        EXPECT_EQ(file.Open(path), 0);
        ByteString bytes;
        EXPECT_EQ(file.ReadContent(kind, subId, bytes), 0);
        return bytes;
    }
};

// ---------------------------------------------------------------------------
// Authentication.

TEST_F(BackupTest, SerialNumberAuthenticatesAndTheFileBecomesTheRestoreFile) {
    Open();
    const std::u16string target = AnswerSave();
    // The click returns when the whole command is over, worker included, so every check can follow
    // directly and everything the command will ask for has to be queued beforehand.
    Click(IDC_BACKUP);

    EXPECT_EQ(Boxes(), kSucceeded);
    // C81D is the authentication request. The first C81C follows it and carries 1 when a new
    // administrator password is wanted, otherwise 0. The last C81C:0 closes the command after the
    // worker.
    EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}}));
    const auto runs = m_windows.WorkerRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].kind, host::kWorkerBackup);
    // The whole sequence is compared, so a step that is added, dropped or reweighted in the
    // gathering has to be changed here as well. A run that is refused at the logo reports just 5
    // and 100.
    EXPECT_EQ(m_windows.ProgressReports(), (std::vector<int>{5, 10, 17, 24, 31, 45, 52, 55, 59, 100, 100}));
    EXPECT_TRUE(platform::FileExists(target));
    // A successful backup puts its target into the restore field, both in the view and in the
    // control. The failure tests below check the reverse, that the earlier name stays.
    EXPECT_EQ(View().GetRestoreFileName(), target);
    EXPECT_EQ(ItemText(View().Hwnd(), IDC_RESTORE_FILE), std::wstring(target.begin(), target.end()));
    EXPECT_NE(ItemText(View().Hwnd(), IDC_DESCRIPTION).find(L"QN-P40VI"), std::wstring::npos);
    EXPECT_FALSE(m_sim.Context().BackupInProgress());
    // The serial number was the password: it went back into the document freshly sealed.
    EXPECT_EQ(Unseal(Document().Value("Setting/NwDevInfo/OldPassword")), m_sim.Profile().serialNo);
    // What the file holds: the printer settings in their forms, no logo (logo mode 2).
    const auto blocks = BlocksOf(target);
    EXPECT_FALSE(blocks.empty());
    // Kind 1 is the logo block. The check before the loop matters, because the loop would also
    // pass on an empty table.
    for (const auto& [kind, subId] : blocks) EXPECT_NE(kind, 1);
}

TEST_F(BackupTest, BackupInProgressIsSetWhileTheHostIsAskedForData) {
    Open();
    std::vector<bool> seen;
    // The handler samples the flag in the middle of the gathering, which a check after the click
    // could not do. It answers that there is no more data, so the host is asked once and the list
    // below holds exactly one value.
    m_sim.ModuleCalls().SetRequest(host::ModuleCall(host::kTargetHostData, host::kFuncAnnounceSize),
                                   [&](std::intptr_t) -> std::intptr_t {
                                       seen.push_back(m_sim.Context().BackupInProgress());
                                       return host::kAnswerNoMoreData;
                                   });
    AnswerSave();
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kSucceeded);
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_FALSE(m_sim.Context().BackupInProgress());
}

// Fixture for a profile where the serial number does not settle the authentication: the password
// comes from the document or, when none is stored there, from a dialog. The simulated printer
// accepts J41-admin-7.
class StoredPasswordTest : public BackupTest {
protected:
    StoredPasswordTest() : BackupTest(sim::MakeProfile("QN-J4100")) {}
};

TEST_F(StoredPasswordTest, StoredPasswordAuthenticatesWithoutADialog) {
    // The sealed text is kept for the comparison at the end. Sealing takes a new salt each time,
    // so equal passwords give different texts; tests that want the password itself have to compare
    // the result of Unseal.
    const std::string stored = Seal("J41-admin-7");
    Document().Put("Setting/NwDevInfo/OldPassword", stored);
    Open();
    AnswerSave();
    Click(IDC_BACKUP);

    EXPECT_EQ(Boxes(), kSucceeded);
    // No dialog step was queued, so zero steps run and nothing left over together show that the
    // stored password was enough.
    EXPECT_EQ(m_dialogs.StepsRun(), 0);
    EXPECT_TRUE(m_dialogs.Done());
    const std::string now = Document().Value("Setting/NwDevInfo/OldPassword");
    EXPECT_NE(now, stored);  // a new salt
    EXPECT_EQ(Unseal(now), "J41-admin-7");
}

TEST_F(StoredPasswordTest, TheDialogAuthenticatesWhatTheUserTypes) {
    Open();
    AnswerSave();
    // The step runs inside the click, while the dialog is open. It has to end with a button that
    // closes the dialog, since the command waits for that.
    m_dialogs.Then([&](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), L"Administrator password");
        EXPECT_EQ(ItemText(dialog, IDC_AUTH_PROMPT), L"Type the printer's administrator password.");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));  // as the template has it
        // OK starts enabled although the field is empty, and it follows the text only once the
        // field changes. Typing one character and deleting it brings the field back to empty
        // through a change, which is what disables the button.
        qnu::test::TypeChars(GetDlgItem(dialog, IDC_AUTH_PASSWORD), L"x");
        qnu::test::PressKey(GetDlgItem(dialog, IDC_AUTH_PASSWORD), VK_BACK, L'\b');
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));  // empty again
        qnu::test::TypeChars(GetDlgItem(dialog, IDC_AUTH_PASSWORD), L"J41-admin-7");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);

    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), kSucceeded);
    EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}}));
    EXPECT_EQ(Unseal(Document().Value("Setting/NwDevInfo/OldPassword")), "J41-admin-7");
}

TEST_F(StoredPasswordTest, AWrongPasswordShowsMessage12AndGathersNothing) {
    Open();
    AnswerSave();
    m_dialogs.Then([](HWND dialog) {
        qnu::test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"guess");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);

    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kConfirm}, {host::kBoxError, kPasswordFailed}}));
    // A refused password stops the command at the authentication request: neither the second
    // request nor the closing one is sent.
    EXPECT_EQ(Trace(), Tokens{"C81D"});
    EXPECT_EQ(WorkerRuns(), 0);
    EXPECT_EQ(Document().Value("Setting/NwDevInfo/OldPassword"), "");
    // The save answer queued above stays unused. Zero file dialogs show that the password is
    // checked before the user is asked for a target.
    EXPECT_EQ(m_files.calls.size(), 0u);
}

// Unlike a wrong password, Cancel shows no error box. No save answer is queued because the command
// does not get that far.
TEST_F(StoredPasswordTest, CancellingThePasswordDialogEndsTheCommandSilently) {
    Open();
    m_dialogs.Then(qnu::test::PressCancel());
    Click(IDC_BACKUP);
    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kConfirm}}));
    EXPECT_EQ(Trace(), Tokens{"C81D"});
    EXPECT_EQ(WorkerRuns(), 0);
}

TEST_F(StoredPasswordTest, WithoutPasswordAuthTheEmptyPasswordIsStored) {
    // The null pointer stands for a document without the entry, which has to act like "Disable".
    // The list type is written out because the compiler cannot deduce one from a string literal
    // and nullptr.
    for (const char* value : std::initializer_list<const char*>{"Disable", nullptr}) {
        SCOPED_TRACE(value ? value : "(none)");
        if (value)
            Document().Put("Setting/NwDevInfo/PasswordAuth", value);
        else
            Document().Erase("Setting/NwDevInfo/PasswordAuth");
        // The screen is opened in the first round and used again in the second. ForgetRecords then
        // drops what the first round recorded, since boxes and traces are compared whole.
        if (!m_view) Open();
        ForgetRecords();
        AnswerSave();
        Click(IDC_BACKUP);
        EXPECT_EQ(m_dialogs.StepsRun(), 0);
        EXPECT_EQ(Boxes(), kSucceeded);
        const std::string sealed = Document().Value("Setting/NwDevInfo/OldPassword");
        // An empty password is still sealed into a text that is not empty. That tells "the
        // password is empty" apart from "no password was stored", where Value gives an empty
        // string.
        EXPECT_FALSE(sealed.empty());
        EXPECT_EQ(Unseal(sealed), "");
    }
}

TEST_F(StoredPasswordTest, TheHostsAnswerToTheAuthenticationRequestDecides) {
    struct Case {
        std::intptr_t answer;
        BoxList boxes;
        Tokens trace;
    };
    const std::vector<Case> cases = {
        // 0: the host has authenticated already; no dialog.
        {0, kSucceeded, Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}})},
        // Any other answer refuses silently.
        {5, kAsked, {"C81D"}},
        {-1, kAsked, {"C81D"}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ForgetRecords();
        // This fixes the host's reply to C81D. With 0 the command goes on as if the password had
        // been accepted; with 5 or -1 it ends there, without the error box that a wrong typed
        // password brings.
        m_sim.ModuleCalls().SetRequestAnswer(host::kRequestAuthCheck, c.answer);
        AnswerSave();
        Click(IDC_BACKUP);
        EXPECT_EQ(m_dialogs.StepsRun(), 0);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(Trace(), c.trace);
    }
}

// Fixture for a profile whose view reports no password check.
class NoPasswordCheckTest : public BackupTest {
protected:
    NoPasswordCheckTest() : BackupTest(sim::MakeProfile("QN-r55III")) {}
};

TEST_F(NoPasswordCheckTest, NeitherAuthenticationNorPasswordRequests) {
    Open();
    EXPECT_FALSE(View().GetPasswordCheck());
    AnswerSave();
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kSucceeded);
    // Compared with the other profiles, the two leading requests are missing, while the closing
    // C81C:0 is still sent after the worker.
    EXPECT_EQ(Trace(), Concat({kWorkerRun, {"C81C:0"}}));
}

// ---------------------------------------------------------------------------
// The new administrator password.

TEST_F(BackupTest, NewAdministratorPasswordIsSealedIntoTheDocument) {
    // The earlier password is stored sealed, and the dialog is expected to offer it in plain text
    // for editing.
    Document().Put("Setting/NwDevInfo/NewPassword", Seal("earlier-pw"));
    Open();
    SetChecked(IDC_ADMIN_PASSWORD, true);
    AnswerSave();
    m_dialogs.Then([](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), L"Administrator password");  // the caption of 11030
        EXPECT_EQ(ItemText(dialog, IDC_NEW_PASSWORD_LABEL), L"Password to store :");
        EXPECT_EQ(ItemText(dialog, IDC_NEW_PASSWORD), L"earlier-pw");
        qnu::test::SetItemText(dialog, IDC_NEW_PASSWORD, L"Fresh-Pw-9");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);

    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), kSucceeded);
    // The checked box changes the second request to C81C:1. The closing request carries 0 in
    // either case.
    EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:1"}, kWorkerRun, {"C81C:0"}}));
    EXPECT_EQ(Unseal(Document().Value("Setting/NwDevInfo/NewPassword")), "Fresh-Pw-9");
}

TEST_F(BackupTest, AnEmptyNewPasswordIsTakenAsTyped) {
    Open();
    SetChecked(IDC_ADMIN_PASSWORD, true);
    AnswerSave();
    m_dialogs.Then([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, IDC_NEW_PASSWORD), L"");  // the document held none
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kSucceeded);
    const std::string sealed = Document().Value("Setting/NwDevInfo/NewPassword");
    // Taking the empty password means sealing it, so the entry must hold text. An empty entry
    // would mean that the typed value was dropped.
    EXPECT_FALSE(sealed.empty());
    EXPECT_EQ(Unseal(sealed), "");
}

TEST_F(BackupTest, CancellingTheNewPasswordEndsWithoutTheSecondRequest) {
    Open();
    SetChecked(IDC_ADMIN_PASSWORD, true);
    m_dialogs.Then(qnu::test::PressCancel());
    Click(IDC_BACKUP);
    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), kAsked);
    // The dialog comes after the C81C:1 request. Cancelling it ends the command at once, so the
    // closing C81C:0 is absent and the document stays without an entry.
    EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:1"}));
    EXPECT_EQ(WorkerRuns(), 0);
    EXPECT_EQ(Document().Value("Setting/NwDevInfo/NewPassword"), "");
}

TEST_F(BackupTest, ANewPasswordThatCannotBeSealedFailsTheBackup) {
    Open();
    SetChecked(IDC_ADMIN_PASSWORD, true);
    // The pass phrase is gone after the authentication (the serial number needs none to be read).
    m_dialogs.Then([](HWND dialog) {
        // The phrase is replaced while the dialog is open, after the authentication and before the
        // new password is sealed, so the sealing is the step that fails. Replacing it before the
        // click would not pin down that moment.
        crypto::SetModulePassPhraseForTesting("not a pass phrase");
        qnu::test::SetItemText(dialog, IDC_NEW_PASSWORD, L"pw");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);
    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), kFailedOnce);
    // A failure at this point is reported and still sends the closing request, unlike Cancel in
    // the same dialog. The worker is not started.
    EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:1", "C81C:0"}));
    EXPECT_EQ(WorkerRuns(), 0);
}

// ---------------------------------------------------------------------------
// Questions and the target file.

TEST_F(BackupTest, NoToTheQuestionSendsNothing) {
    Open();
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kAsked);
    EXPECT_EQ(Trace(), Tokens{});
    EXPECT_EQ(m_files.calls.size(), 0u);
}

TEST_F(BackupTest, CancellingTheSaveDialogSendsTheSecondRequestAndStartsNoWorker) {
    Open();
    Click(IDC_BACKUP);  // no answer queued: the save dialog is cancelled
    EXPECT_EQ(Boxes(), kAsked);
    // The first C81C:0 is sent before the save dialog and the second closes the command. Cancel
    // here differs from Cancel in the password dialogs, which sends no closing request.
    EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:0", "C81C:0"}));
    EXPECT_EQ(WorkerRuns(), 0);
    ASSERT_EQ(m_files.calls.size(), 1u);
    EXPECT_FALSE(m_files.calls[0].open);
    EXPECT_EQ(m_files.calls[0].request.filter, L"Backup File(*.BAK)|*.BAK||");
}

// A target folder that takes no new file is found before anything is
// gathered, and the message names the file.
TEST_F(BackupTest, ATargetThatCannotBeWrittenIsFoundBeforeGathering) {
    // The folder really exists, so the second name can fail only through the hook. The first name
    // needs no hook, as its folder is missing. The folder has to be created before the hook is
    // set.
    ASSERT_TRUE(platform::CreateDirectoryOne(Path(u"read-only")));
    const std::u16string readOnly = Path(u"read-only");
    // The folder refuses every new file, as a read-only share does.
    platform::SetFileFaultHook([readOnly](platform::FileOp op, std::u16string_view path) {
        return op == platform::FileOp::Create && path.starts_with(readOnly);
    });
    Open();
    const std::u16string before = View().GetRestoreFileName();
    for (std::u16string_view name : {u"no such folder\\backup.BAK", u"read-only\\backup.BAK"}) {
        SCOPED_TRACE(WideToUtf8(name));
        ForgetRecords();
        const std::u16string target = AnswerSave(name);
        Click(IDC_BACKUP);
        EXPECT_EQ(Boxes(),
                  (BoxList{{host::kBoxQuestion, kConfirm},
                           {host::kBoxError, std::u16string(kFailed) + u"\n\n" + target +
                                                 u" cannot be written: its folder does not take a new "
                                                 u"file. Choose another folder."}}));
        // The trace equals that of a cancelled save dialog: no worker token appears, so the user
        // learns of the bad folder before waiting for the printer.
        EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:0", "C81C:0"}));
        EXPECT_EQ(WorkerRuns(), 0);
        EXPECT_EQ(View().GetRestoreFileName(), before);
    }
    platform::SetFileFaultHook(nullptr);
    // The check for a writable folder must not leave a file behind under the target name.
    EXPECT_FALSE(platform::FileExists(Path(u"read-only\\backup.BAK")));
}

// A save that fails after the gathering (the folder took the probe): message
// 2, then how the saving failed.
TEST_F(BackupTest, AFileThatCannotBeSavedShowsMessage2AndHowTheSavingFailed) {
    struct Case {
        platform::FileOp op;
        std::u16string why;  // after the path
    };
    const Case cases[] = {
        {platform::FileOp::Rename,
         u" could not be created. Nothing was saved; choose another folder, then back up again."},
        {platform::FileOp::Write,
         u" failed (the disk may be full). Nothing was saved; free some space or "
         u"choose another folder, then back up again."},
    };
    Open();
    const std::u16string before = View().GetRestoreFileName();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        ForgetRecords();
        const platform::FileOp op = c.op;
        platform::SetFileFaultHook([op](platform::FileOp seen, std::u16string_view path) {
            // Logo files are exempt so that the fault strikes the saving of the backup and not the
            // handling of a .zkf file. Only one kind of operation fails in each round, which lets
            // the gathering finish first.
            return seen == op && !path.ends_with(u".zkf");
        });
        const std::u16string target = AnswerSave();
        Click(IDC_BACKUP);
        // The hook is removed directly after the click, so the checks below and the preparation of
        // the next round work on files without faults.
        platform::SetFileFaultHook(nullptr);
        // The path stands in the middle of the sentence. For Write it reads "but writing <path>
        // failed (the disk may be full)", for Rename "but <path> could not be created".
        const std::u16string lead = c.op == platform::FileOp::Write ? u"Everything was gathered, but writing "
                                                                    : u"Everything was gathered, but ";
        EXPECT_EQ(Boxes(),
                  (BoxList{{host::kBoxQuestion, kConfirm},
                           {host::kBoxError, std::u16string(kFailed) + u"\n\n" + lead + target + c.why}}));
        // The full worker run is in the trace because saving comes after the gathering. The
        // closing request is sent although the saving failed.
        EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}}));
        EXPECT_EQ(View().GetRestoreFileName(), before);
        EXPECT_FALSE(platform::FileExists(target));
    }
}

// A gathering that fails says which part could not be had and whose answer
// ended it, after message 2; nothing is saved.
TEST_F(BackupTest, AFailedGatheringNamesThePartAndWhoAnswered) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::u16string why;
    };
    const Case cases[] = {
        {"printer unreachable: the host's sources answer -7",
         [this] {
             for (int target : {host::kTargetCertificates, host::kTargetWebContents, host::kTargetHostData}) {
                 // The earlier registration is removed before the target gets its new final
                 // answer. All three targets answer -7, yet the message speaks once of the host's
                 // further data and gives the number.
                 m_sim.ModuleCalls().RemoveTarget(target);
                 m_sim.ModuleCalls().SetEndAnswer(target, -7);
             }
         },
         u"The host's further data could not be gathered: the printer could not be reached or did not answer "
         u"in time (the host answered -7). Check that the printer is on and connected, then back up again."},
        {"a sibling module refuses its settings",
         [this] { m_sim.AddSibling(u"QNUSettings.dll").Fallback(host::kSiblingSettingsSize, -4); },
         u"The settings of the sibling modules could not be gathered: the module QNUSettings.dll answered "
         u"-4."},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        // The host's sources as a reachable printer gives them.
        for (int target : {host::kTargetCertificates, host::kTargetWebContents, host::kTargetHostData}) {
            // Without this reset the -7 of the first case would still hold in the second, and the
            // backup would not depend on the sibling's answer alone.
            m_sim.ModuleCalls().RemoveTarget(target);
            m_sim.ModuleCalls().SetEndAnswer(target, host::kAnswerNoMoreData);
        }
        c.setup();
        const std::u16string target = AnswerSave();
        Click(IDC_BACKUP);
        EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kConfirm},
                                    {host::kBoxError, std::u16string(kFailed) + u"\n\n" + c.why}}));
        EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}}));
        EXPECT_FALSE(platform::FileExists(target));
    }
}

TEST_F(BackupTest, TheChosenCertificateComesFromTheSiblings) {
    // The sibling is registered before the screen opens, and the test then insists that the
    // certificate check box is visible, since the rest would prove nothing with the control
    // hidden.
    m_sim.AddSibling(u"QNUCertificates.dll")
        .Certificates({ByteString(std::string_view("certificate one")),
                       ByteString(std::string_view("certificate two"))});
    Open();
    ASSERT_TRUE(GetWindowLongPtrW(Control(IDC_SAVE_CERTIFICATE), GWL_STYLE) & WS_VISIBLE);
    auto certificates = [&](const std::u16string& path) {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the count. Both parts are needed because
        // kind 5 also holds the web contents, under sub-id 2.
        for (const auto& [kind, subId] : BlocksOf(path)) n += kind == 5 && subId == 1;
        return n;
    };

    // Unchecked: no certificate.
    const std::u16string without = AnswerSave(u"without.BAK");
    Click(IDC_BACKUP);
    EXPECT_EQ(certificates(without), 0);

    // Checked, with the item whose data is 3: that certificate set of the siblings.
    SetChecked(IDC_SAVE_CERTIFICATE, true);
    EXPECT_TRUE(IsEnabled(IDC_CERTIFICATE));
    // The choice goes by the item's data, not by its position: index 1 carries the value 3. The
    // assertion below guards that pairing in case the list is filled differently.
    SendMessageW(Control(IDC_CERTIFICATE), CB_SETCURSEL, 1, 0);
    ASSERT_EQ(SendMessageW(Control(IDC_CERTIFICATE), CB_GETITEMDATA, 1, 0), 3);
    const std::u16string with = AnswerSave(u"with.BAK");
    Click(IDC_BACKUP);
    EXPECT_EQ(certificates(with), 2);
}

// ---------------------------------------------------------------------------
// Logo modes.

class LogoTest : public BackupTest {
protected:
    // Fixture with one stored logo. The file is written and its path handed to the simulated host
    // before a test opens the screen, because the view takes the path from the host at that time.
    LogoTest() {
        SetStoredLogos(true);
        m_logo = WriteFile(Path(u"stored.zkf"), std::string_view(kLogoBytes, sizeof kLogoBytes - 1));
        m_windows.SetStoredLogoPath(m_logo);
    }
    ByteString ExpectedLogoBlock() const {
        // A logo block is not a plain copy of the file: the command that clears the stored logos
        // comes first, then the 14 bytes of the file. The result of append is dropped on purpose.
        ByteString b = device::LogoClearCommand();
        (void)b.append(kLogoBytes, sizeof kLogoBytes - 1);
        return b;
    }
    std::u16string m_logo;
};

TEST_F(LogoTest, UserFileModeTakesTheFileChosenInTheLogoDialog) {
    // This file has the same bytes as stored.zkf, so the block in the backup cannot tell which one
    // was taken. The check of GetLogoFilePath below does that.
    const std::u16string other =
        WriteFile(Path(u"other.zkf"), std::string_view(kLogoBytes, sizeof kLogoBytes - 1));
    const std::u16string bitImage = WriteFile(Path(u"bitimage.zkf"), std::string_view("\x1C\x71\x01\x02", 4));
    Open();
    ASSERT_TRUE(SendMessageW(Control(IDC_STORED_LOGO), BM_GETCHECK, 0, 0) == BST_CHECKED);
    SelectLogoMode(kLogoModeUserFile);
    EXPECT_EQ(View().GetLogoFilePath(), m_logo);  // from the host when the screen was shown

    // In the logo dialog: Browse to a bit-image file (refused), then to another NV graphics file.
    m_files.Answer(winui::kFileDialogOk, std::wstring(bitImage.begin(), bitImage.end()));
    m_files.Answer(winui::kFileDialogOk, std::wstring(other.begin(), other.end()));
    // Queued last, since the two Browse answers are used up before the save dialog opens. That
    // makes the three file dialogs counted below.
    const std::u16string target = AnswerSave();
    m_dialogs.Then([&](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), L"Select Logo File");  // no string 0 in the file
        EXPECT_EQ(ItemText(dialog, IDC_LOGO_PROMPT), L"Choose the logo file.");
        EXPECT_EQ(ItemText(dialog, IDC_LOGO_FILE), L"stored.zkf");
        EXPECT_TRUE(ClickButton(dialog, IDC_LOGO_BROWSE));
        // Browse shows the chosen name without judging the file. The content is checked on OK,
        // which refuses and leaves the dialog open for another choice.
        EXPECT_EQ(ItemText(dialog, IDC_LOGO_FILE), L"bitimage.zkf");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
        EXPECT_TRUE(IsWindow(dialog));  // refused, still open
        EXPECT_TRUE(ClickButton(dialog, IDC_LOGO_BROWSE));
        EXPECT_EQ(ItemText(dialog, IDC_LOGO_FILE), L"other.zkf");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_BACKUP);

    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kConfirm},
                                {host::kBoxError, kNotSupported},
                                {host::kBoxInformation, kDone}}));
    EXPECT_EQ(Trace(), Concat({{"C81D", "C81C:0"}, kWorkerRun, {"C81C:0"}}));
    // The browse dialog started where the stored file lies, with its name.
    ASSERT_EQ(m_files.calls.size(), 3u);
    EXPECT_TRUE(m_files.calls[0].open);
    EXPECT_EQ(m_files.calls[0].request.filter, L"zkf(*.zkf)|*.zkf||");
    EXPECT_EQ(m_files.calls[0].request.defaultExtension, L"*.zkf");
    EXPECT_EQ(m_files.calls[0].request.initialName, L"stored.zkf");
    EXPECT_EQ(m_files.calls[0].request.flags, winui::kFileDialogHideReadOnly | winui::kFileDialogMustExist);
    EXPECT_EQ(View().GetLogoFilePath(), other);
    EXPECT_EQ(BlocksOf(target).front(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(BlockOf(target, 1, 1), ExpectedLogoBlock());
}

TEST_F(LogoTest, TheLogoDialogStartsEmptyForAMissingFileAndAsksTheHost) {
    Open();
    SelectLogoMode(kLogoModeUserFile);
    // The screen's logo path is empty: the dialog asks the host (0x0241), which names a file now gone.
    m_windows.SetStoredLogoPath(Path(u"gone.zkf"));
    // The path the host now names was never written, and the file known from the opening of the
    // screen is deleted too, so no existing file is left for the dialog to show.
    EXPECT_TRUE(platform::RemoveFile(m_logo));
    m_dialogs.Then([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, IDC_LOGO_FILE), L"");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
    });
    Click(IDC_BACKUP);
    EXPECT_TRUE(m_dialogs.Done());
    EXPECT_EQ(Boxes(), kAsked);
    // A cancelled logo dialog ends the command without the closing request.
    EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:0"}));
    EXPECT_EQ(WorkerRuns(), 0);
}

TEST_F(LogoTest, TheLogoDialogRefusesWhatIsNotAnNvGraphicsFile) {
    // The signature is 1D 28 4C. The first file starts with 1C 71, the second has just two of the
    // three bytes, the third is plain text. The explicit lengths keep the zero byte of the first
    // in the string.
    const std::vector<std::pair<std::u16string, std::string>> files = {
        {u"bitimage.zkf", std::string("\x1C\x71\x00", 3)},
        {u"short.zkf", std::string("\x1D\x28", 2)},
        {u"text.zkf", "just text"},
    };
    Open();
    SelectLogoMode(kLogoModeUserFile);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(WideToUtf8(name));
        ForgetRecords();
        const std::u16string path = WriteFile(Path(name), bytes);
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        m_dialogs.Then([](HWND dialog) {
            EXPECT_TRUE(ClickButton(dialog, IDC_LOGO_BROWSE));
            EXPECT_TRUE(ClickButton(dialog, IDOK));
            EXPECT_TRUE(IsWindow(dialog));
            // The refusal leaves the dialog open, so the step has to cancel it; otherwise the
            // click would not return.
            EXPECT_TRUE(ClickButton(dialog, IDCANCEL));
        });
        Click(IDC_BACKUP);
        EXPECT_TRUE(m_dialogs.Done());
        EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kConfirm}, {host::kBoxError, kNotSupported}}));
        const auto shown = m_sim.MessageBox().Shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].owner, View().Hwnd());  // the logo dialog owns its refusal
    }
}

TEST_F(LogoTest, HostModeTakesTheFileTheHostNames) {
    Open();
    SelectLogoMode(kLogoModeHostFile);
    const std::u16string hostLogo =
        WriteFile(Path(u"host.zkf"), std::string_view(kLogoBytes, sizeof kLogoBytes - 1));
    // The request passes the address of the caller's buffer in lParam. The path is copied with its
    // terminator, two bytes per character, so 20 characters take 42 bytes.
    m_sim.ModuleCalls().SetRequest(host::kRequestHostLogoFile, [&](std::intptr_t lParam) -> std::intptr_t {
        std::memcpy(reinterpret_cast<char16_t*>(lParam), hostLogo.c_str(), (hostLogo.size() + 1) * 2);
        return host::kAnswerOk;
    });
    const std::u16string target = AnswerSave();
    const std::uint32_t before = m_clock.NowMs();
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kSucceeded);
    // The tokens are written out instead of using kWorkerRun because the logo request 0216 falls
    // in the middle of them, between 1125 and 2027.
    EXPECT_EQ(Trace(),
              Concat({{"C81D", "C81C:0", "1225", "1124", "1125", "0216", "2027", "sources", "C81C:0"}}));
    EXPECT_EQ(View().GetLogoFilePath(), hostLogo);
    EXPECT_EQ(BlockOf(target, 1, 1), ExpectedLogoBlock());
    // The difference of the unsigned values stays right even if the millisecond counter wraps
    // between the two readings.
    EXPECT_GE(m_clock.NowMs() - before, 2000u);  // the host is given time first
}

TEST_F(LogoTest, HostModeWithoutHostLogosShowsMessage13Once) {
    struct Case {
        std::intptr_t answer;
        BoxList boxes;
    };
    // "No more data" means that the host has no logos and gets a message of its own. "Not
    // supported" counts as a failed gathering and appears as message 2 with the host's number.
    const std::vector<Case> cases = {
        {host::kAnswerNoMoreData,
         {{host::kBoxQuestion, kConfirm}, {host::kBoxError, u"The utility has no logo data."}}},
        {host::kAnswerNotSupported,
         {{host::kBoxQuestion, kConfirm},
          {host::kBoxError, std::u16string(kFailed) +
                                u"\n\nThe stored logos could not be gathered: the host answered -9995."}}},
    };
    Open();
    SelectLogoMode(kLogoModeHostFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ForgetRecords();
        m_sim.ModuleCalls().SetRequestAnswer(host::kRequestHostLogoFile, c.answer);
        AnswerSave();
        Click(IDC_BACKUP);
        EXPECT_EQ(Boxes(), c.boxes);
        // Nothing is gathered after the refusal.
        EXPECT_EQ(Trace(), (Tokens{"C81D", "C81C:0", "1225", "1124", "1125", "0216", "C81C:0"}));
        EXPECT_EQ(m_windows.ProgressReports(), (std::vector<int>{5, 100}));
    }
}

// OK in the new-password dialog, then the command does not complete: the
// document keeps the NewPassword it had, so no later backup carries the typed one.
TEST_F(LogoTest, ACommandThatDoesNotCompleteLeavesNewPasswordAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> setup;  // after the new-password dialog is answered
    };
    const Case cases[] = {
        {"Cancel in Select Logo File", [this] { m_dialogs.Then(qnu::test::PressCancel()); }},
        {"Cancel in the save dialog",
         [this] {
             // OK in Select Logo File, with the logo as it is.
             m_dialogs.Then([](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDOK)); });
         }},
        {"the gathering fails",
         [this] {
             m_dialogs.Then([](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDOK)); });
             AnswerSave();
             for (int target : {host::kTargetCertificates, host::kTargetWebContents, host::kTargetHostData}) {
                 // These answers stay in force for the rounds that follow. That does no harm, as
                 // the two Cancel cases end before the sources are asked.
                 m_sim.ModuleCalls().RemoveTarget(target);
                 m_sim.ModuleCalls().SetEndAnswer(target, -7);
             }
         }},
    };
    const std::string earlier = Seal("earlier-pw");
    Open();
    SelectLogoMode(kLogoModeUserFile);
    // An empty string stands for a document without a new password, since Value gives the same for
    // a missing entry.
    for (const std::string& before : {earlier, std::string()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (before.empty() ? ", none before" : ", one before"));
            ForgetRecords();
            Document().Put("Setting/NwDevInfo/NewPassword", before);
            SetChecked(IDC_ADMIN_PASSWORD, true);
            m_dialogs.Then([](HWND dialog) {
                qnu::test::SetItemText(dialog, IDC_NEW_PASSWORD, L"Typed-Secret-1");
                EXPECT_TRUE(ClickButton(dialog, IDOK));
            });
            // Dialog steps run in the order they were queued. The setup therefore has to follow
            // the step for the new-password dialog, which opens before the logo dialog.
            c.setup();
            Click(IDC_BACKUP);
            EXPECT_TRUE(m_dialogs.Done());
            // The sealed text itself is compared. Because of the new salt, even sealing the
            // earlier password again would be noticed, so the entry must be left untouched or put
            // back exactly.
            EXPECT_EQ(Document().Value("Setting/NwDevInfo/NewPassword"), before);
        }
    }
}

TEST_F(LogoTest, WithoutStoredLogosTheBackupHasNoLogo) {
    Open();
    // The host does have a stored logo in this fixture, so its absence from the file is due to the
    // cleared check box, which moves the logo mode to none and empties the path.
    SetChecked(IDC_STORED_LOGO, false);
    EXPECT_EQ(View().GetLogoMode(), kLogoModeNone);
    const std::u16string target = AnswerSave();
    Click(IDC_BACKUP);
    EXPECT_EQ(Boxes(), kSucceeded);
    EXPECT_EQ(View().GetLogoFilePath(), u"");
    for (const auto& [kind, subId] : BlocksOf(target)) EXPECT_NE(kind, 1);
}

}  // namespace
}  // namespace qnu::ui::test
