// The JSON export (the hidden "Backup JSON" button, reached through its
// command): the save dialog, the worker, the file byte for byte, and a file
// that cannot be created or written reported as a failure.
#include <gtest/gtest.h>

#include <optional>

#include "platform/file.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;
using Tokens = std::vector<std::string>;

// Adds two steps to the screen fixture: a test queues the save dialog's answer with AnswerSave,
// then calls Export, which runs the command and pumps the pending messages.
class JsonExportTest : public ScreenTest {
protected:
    // The hook is set through a free function and not owned by the fixture. Clearing it here
    // covers a test that leaves early, and it happens before the base class is torn down.
    ~JsonExportTest() override { platform::SetFileFaultHook(nullptr); }

    // The button is hidden: its command, as the button would send it.
    void Export() {
        // WM_COMMAND carries the control id in the low word, the notification code in the high
        // word and the control's handle in lParam, just as a real click does.
        SendMessageW(View().Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BACKUP_JSON, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(IDC_BACKUP_JSON)));
        sim::SimHostWindows::PumpPending();
    }
    // Must be called before Export; without a queued answer the save dialog counts as cancelled.
    std::u16string AnswerSave(std::u16string_view name) {
        const std::u16string path = Path(name);
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        return path;
    }
};

TEST_F(JsonExportTest, WritesTheDocumentsTextByteForByte) {
    Document().Put("Setting/Print/Note", "caf\xC3\xA9 \xE2\x82\xAC");  // UTF-8 stays as it is
    Open();
    const std::u16string target = AnswerSave(u"settings.json");
    // If the export did not truncate the file, the tail of these 100000 bytes would remain and the
    // comparison below would fail.
    WriteFile(target, std::string(100000, 'x'));  // an earlier, longer file is replaced
    Export();

    EXPECT_EQ(Boxes(), BoxList{});
    EXPECT_EQ(Trace(), (Tokens{"1225", "1124", "1125"}));
    // at(0) throws when no worker ran, so the test fails instead of reading past the end.
    EXPECT_EQ(m_windows.WorkerRuns().at(0).kind, host::kWorkerBackup);
    // The vectors are compared element by element, so the repeated 100 at the end is part of the
    // expectation.
    EXPECT_EQ(m_windows.ProgressReports(), (std::vector<int>{10, 50, 100, 100}));
    std::string written;
    ASSERT_TRUE(platform::ReadWholeFile(target, &written));
    EXPECT_EQ(written, Document().Text());

    ASSERT_EQ(m_files.calls.size(), 1u);
    const auto& request = m_files.calls[0].request;
    EXPECT_FALSE(m_files.calls[0].open);
    EXPECT_EQ(request.owner, nullptr);
    EXPECT_EQ(request.filter, L"Printer settings file (*.json)|*.json||");
    EXPECT_EQ(request.defaultExtension, L"json");
    // The stamp is year, month, day, hour and minute without seconds: the closing 0930 is 09:30.
    EXPECT_EQ(request.initialName, L"PrinterSettings_202612220930.json");  // the virtual clock's local time
    EXPECT_EQ(request.flags, winui::kFileDialogPromptOverwrite);
}

TEST_F(JsonExportTest, TheTextIsWrittenWhateverTheTextOperationAnswers) {
    Document().Put("Setting/Print/Speed", "High");
    Document().SetTextResult(0);  // the host defines no result for it
    Open();
    const std::u16string target = AnswerSave(u"settings.json");
    Export();
    EXPECT_EQ(Boxes(), BoxList{});
    std::string written;
    ASSERT_TRUE(platform::ReadWholeFile(target, &written));
    // The file's content is what counts: a result of 0 neither stops the write nor raises a box.
    EXPECT_EQ(written, Document().Text());
}

TEST_F(JsonExportTest, CancellingStartsNothing) {
    Open();
    Export();
    EXPECT_EQ(Boxes(), BoxList{});
    EXPECT_EQ(Trace(), Tokens{});
    EXPECT_EQ(WorkerRuns(), 0);
    // A cancelled dialog must not leave the engine claimed.
    EXPECT_FALSE(m_engine.Claimed());
}

TEST_F(JsonExportTest, AFileThatCannotBeCreatedOrWrittenIsReportedAsAFailure) {
    Open();
    struct Case {
        const char* name;
        std::u16string file;
        std::optional<platform::FileOp> failing;
    };
    // The first case fails by itself, as its folder does not exist. Its nullopt equals no
    // operation, so the hook never fires there; the other two fail only through the hook.
    const std::vector<Case> cases = {
        {"no folder", u"missing\\settings.json", std::nullopt},
        {"create", u"create.json", platform::FileOp::Create},
        {"write", u"write.json", platform::FileOp::Write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One opened screen serves all three runs, so earlier boxes and trace entries have to be
        // dropped first.
        ForgetRecords();
        const std::u16string target = AnswerSave(c.file);
        const std::optional<platform::FileOp> failing = c.failing;
        // Matching the path as well limits the fault to the export's own target; other file access
        // goes on working.
        platform::SetFileFaultHook([failing, target](platform::FileOp op, std::u16string_view path) {
            return op == failing && path == target;
        });
        Export();
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(Boxes(), (BoxList{{host::kBoxError, u"Backup failed."}}));
        // The trace is the same as after a successful export, so only the error box tells the two
        // apart.
        EXPECT_EQ(Trace(), (Tokens{"1225", "1124", "1125"}));
    }
}

TEST_F(JsonExportTest, WithoutADocumentNothingIsWritten) {
    m_sim.Documents().SetAvailable(host::kDocumentPrinterSettings, false);
    Open();
    const std::u16string target = AnswerSave(u"none.json");
    Export();
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxError, u"Backup failed."}}));
    // Not even an empty file may be left, although a target was chosen.
    EXPECT_FALSE(platform::FileExists(target));
}

}  // namespace
}  // namespace qnu::ui::test
