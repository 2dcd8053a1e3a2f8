// An installation without a usable module pass phrase: Backup and Restore on a
// printer with password check each say that the module is not set up, naming
// the file the module reads and never what is in it, before any question or
// password dialog, and start nothing. The JSON export, which needs no pass
// phrase, goes on.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/text.h"
#include "platform/winui/wide.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;

// One line short of a pass phrase: 43 characters of the Base64 alphabet.
constexpr char kMalformed[] = "Y29tbWFuZHMtdGVzdC1wYXNzLXBocmFzZS0zMmJ5dGU";

class NotSetUpTest : public ScreenTest {
protected:
    explicit NotSetUpTest(sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI"))
        : ScreenTest(std::move(profile)) {
        // The module reads the file the variable names, not the tests' own pass phrase.
        crypto::SetModulePassPhraseForTesting(std::nullopt);
        SetEnvironmentVariableW(L"QNU_PASS_PHRASE_FILE", winui::ToWide(KeyFile()).c_str());
    }
    ~NotSetUpTest() override { SetEnvironmentVariableW(L"QNU_PASS_PHRASE_FILE", nullptr); }

    std::u16string KeyFile() const { return Path(u"QNUBackupRestore.key"); }
    std::u16string Expected() const {
        return u"The Backup/Restore screen is not set up: its pass phrase is missing or malformed. It is read from the "
               u"first "
               u"line of " +
               KeyFile() +
               u" (the file named by the environment variable QNU_PASS_PHRASE_FILE, else "
               u"QNUBackupRestore.key beside the module), which must be 44 characters of the Base64 "
               u"alphabet. "
               u"Ask the administrator of this installation.";
    }
};

TEST_F(NotSetUpTest, EveryCommandSaysSoBeforeAnythingElse) {
    enum class Command { Backup, Restore };
    Open();
    // A file that suits the printer, chosen before (browsing needs no pass phrase).
    const std::u16string bak = Path(u"a.BAK");
    WriteBak(bak, "QN-P40VI", {{4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":"4"}}})")}});
    m_files.Answer(winui::kFileDialogOk, winui::ToWide(bak));
    Click(IDC_BROWSE);
    ASSERT_EQ(View().GetRestoreFileName(), bak);

    for (const char* content : {static_cast<const char*>(nullptr), kMalformed}) {
        if (content) WriteFile(KeyFile(), std::string(content) + "\r\n");
        for (Command command : {Command::Backup, Command::Restore}) {
            SCOPED_TRACE(std::string(content ? "malformed" : "missing") + " file, command " +
                         std::to_string(static_cast<int>(command)));
            ForgetRecords();
            const std::size_t dialogsBefore = m_files.calls.size();
            switch (command) {
                case Command::Backup:
                    Click(IDC_BACKUP);
                    break;
                case Command::Restore:
                    Click(IDC_RESTORE);
                    break;
            }
            EXPECT_EQ(Boxes(), (BoxList{{host::kBoxError, Expected()}}));
            EXPECT_EQ(Trace(), std::vector<std::string>{});
            EXPECT_EQ(WorkerRuns(), 0);
            EXPECT_EQ(m_files.calls.size(), dialogsBefore);
            EXPECT_EQ(m_dialogs.StepsRun(), 0);
        }
        // The hidden button's command writes the document as the host holds it,
        // containers and all: it goes on to its save dialog (cancelled here).
        ForgetRecords();
        const std::size_t dialogsBefore = m_files.calls.size();
        SendMessageW(View().Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BACKUP_JSON, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(IDC_BACKUP_JSON)));
        sim::SimHostWindows::PumpPending();
        EXPECT_EQ(Boxes(), BoxList{});
        EXPECT_EQ(m_files.calls.size(), dialogsBefore + 1);
        EXPECT_EQ(WorkerRuns(), 0);
    }
    EXPECT_TRUE(m_printer.SentBlocks().empty());
}

// A printer without password check: a plain backup, and the restore of a file
// without password containers, need no pass phrase and go on to their
// question; a file with a password container is refused as not set up.
class NotSetUpNoPasswordCheckTest : public NotSetUpTest {
protected:
    NotSetUpNoPasswordCheckTest() : NotSetUpTest(sim::MakeProfile("QN-r55III")) {}
};

TEST_F(NotSetUpNoPasswordCheckTest, OnlyWhatNeedsThePassPhraseIsRefused) {
    const std::u16string kBackupQuestion = u"Back up the printer now?";
    const std::u16string kRestoreQuestionStart = u"Restore the printer now?";
    struct Case {
        const char* name;
        const char* json;  // the file's network settings; nullptr: a backup
        bool refused;
    };
    const Case cases[] = {
        {"a plain backup", nullptr, false},
        {"a file without containers", R"({"Setting":{"Print":{"Density":"4"}}})", false},
        {"empty containers", R"({"Setting":{"NwDevInfo":{"NewPassword":"","OldPassword":""}}})", false},
        {"a new password container", R"({"Setting":{"NwDevInfo":{"NewPassword":"c2VhbGVk"}}})", true},
        {"an old password container", R"({"Setting":{"NwDevInfo":{"OldPassword":"c2VhbGVk"}}})", true},
    };
    Open();
    ASSERT_FALSE(View().GetPasswordCheck());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
        if (c.json) {
            const std::u16string bak = Path(u"r55.BAK");
            WriteBak(bak, "QN-r55III", {{4, 2, JsonCommand(c.json)}});
            View().SetRestoreFileName(bak);
            Click(IDC_RESTORE);
        } else {
            Click(IDC_BACKUP);
        }
        ASSERT_EQ(Boxes().size(), 1u);
        if (c.refused) {
            EXPECT_EQ(Boxes()[0], (std::pair<std::uint32_t, std::u16string>{host::kBoxError, Expected()}));
        } else {
            EXPECT_EQ(Boxes()[0].first, host::kBoxQuestion);
            EXPECT_TRUE(Boxes()[0].second.starts_with(c.json ? kRestoreQuestionStart : kBackupQuestion))
                << WideToUtf8(Boxes()[0].second);
        }
    }
    EXPECT_TRUE(m_printer.SentBlocks().empty());
}

// The same key file, once it holds a pass phrase, is all the module needs.
TEST_F(NotSetUpTest, AValidKeyFileSetsItUp) {
    WriteFile(KeyFile(), std::string(kPassPhrase) + "\n");
    Open();
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
    Click(IDC_BACKUP);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, host::kBoxQuestion);
}

}  // namespace
}  // namespace qnu::ui::test
