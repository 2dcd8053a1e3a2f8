// Every way a restore file is refused, as a technician meets it: the file is
// built by the test, chosen with Browse... (or remembered and then removed,
// or never chosen), and the screen answers "This file is not supported." with
// the reason after it; qnubak, run beside the screen on the same file, gives
// the same reason in the same words.
#include <gtest/gtest.h>

#include <functional>

#include "bakfile/bak_file_v2.h"
#include "platform/file.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;

// Each expected box text is this prefix plus the case's `why`. The reason is kept apart because
// qnubak prints it without the prefix.
constexpr char16_t kNotSupported[] = u"This file is not supported.\n\n";

class RestoreRefusalTest : public ScreenTest {
protected:
    // A good backup of `model`, as the screen would take it, then changed by `damage`.
    std::u16string Make(std::u16string_view name, std::string_view model,
                        const std::function<void(std::string&)>& damage) {
        // Every case has its own file name, so no case finds the file of another under its path.
        const std::u16string path = Path(name);
        WriteBak(path, model,
                 {{4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":"4"}}})")}, {1, 1, ByteString("LOGO")}});
        // The change is made to the finished file, after its check value was written, so an
        // altered byte no longer agrees with it. A `nullptr` damage makes an empty std::function,
        // which tests false and leaves the backup good.
        if (damage) {
            std::string bytes;
            EXPECT_TRUE(platform::ReadWholeFile(path, &bytes));
            damage(bytes);
            EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
        }
        return path;
    }
};

TEST_F(RestoreRefusalTest, EachRefusedFileSaysWhyAndQnubakAgrees) {
    enum class Way { Browse, RememberedThenRemoved, NeverChosen };
    enum class Tool { Verify, Suits, None };
    struct Case {
        const char* name;
        std::u16string_view file;
        std::string_view model;
        std::function<void(std::string&)> damage;
        Way way;
        Tool tool;
        std::u16string_view why;
        std::u16string_view action;  // what to do next, after the reason
    };
    constexpr std::u16string_view kName = u"Choose a file whose name ends in \".BAK\".";
    constexpr std::u16string_view kDamaged =
        u"Copy the file again; if it is still damaged, take a new backup of the printer.";
    // In this order: the first finds no file chosen yet, the last leaves one remembered.
    const Case cases[] = {
        {"no file chosen", u"", "", nullptr, Way::NeverChosen, Tool::None,
         u"No backup file is chosen. Choose one with the Browse... button.", {}},
        {"a .txt name", u"settings.txt", "QN-P40VI", nullptr, Way::Browse, Tool::Suits,
         u"The restore takes only files whose name ends in \".BAK\".", kName},
        {"a .BAK.old name", u"backup.BAK.old", "QN-P40VI", nullptr, Way::Browse, Tool::Suits,
         u"The restore takes only files whose name ends in \".BAK\".", kName},
        {"a newer format version", u"newer.BAK", "QN-P40VI", [](std::string& b) { b[2] = 3; }, Way::Browse,
         Tool::Verify, u"This is not a backup file: it has no header of a format version this screen reads.",
         u"Choose a file made with the Backup button."},
        {"a text file named .BAK", u"notes.BAK", "", [](std::string& b) { b = "just some notes\r\n"; },
         Way::Browse, Tool::Verify,
         u"This is not a backup file: it has no header of a format version this screen reads.",
         u"Choose a file made with the Backup button."},
        {"cut short", u"cut.BAK", "QN-P40VI", [](std::string& b) { b.resize(b.size() - 3); }, Way::Browse,
         Tool::Verify, u"The file is cut short: it ends before the data it describes.", u"Copy the file again."},
        {"one flipped byte", u"flipped.BAK", "QN-P40VI", [](std::string& b) { b[b.size() - 2] ^= 0x20; },
         Way::Browse, Tool::Verify, u"The file is damaged: its contents do not match their check value.",
         kDamaged},
        // The table lies outside the CRC: the first block now claims more than the file holds.
        {"a table past its end", u"table.BAK", "QN-P40VI", [](std::string& b) { b[kBakTableOffset + 3] = '\x7F'; },
         Way::Browse, Tool::Verify,
         u"The file could not be read in full; nothing was sent to the printer. Copy the file again, then "
         u"restore it.",
         {}},
        {"a damaged header", u"header.BAK", "QN-P40VI", [](std::string& b) { b[0] = 10; }, Way::Browse,
         Tool::Verify, u"The file is damaged: its contents do not match their check value.", kDamaged},
        {"another model", u"other.BAK", "QN-J4100", nullptr, Way::Browse, Tool::Suits,
         u"This backup is of a QN-J4100; this printer is a QN-P40VI.", u"Choose a backup of a QN-P40VI."},
        {"remembered, then deleted", u"gone.BAK", "QN-P40VI", nullptr, Way::RememberedThenRemoved, Tool::Verify,
         u"The file does not exist or cannot be read.",
         u"Check that the file is there and that you may read it, or copy it again."},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetRecords();
        std::u16string path;
        if (c.way != Way::NeverChosen) path = Make(c.file, c.model, c.damage);
        const std::wstring chosen(path.begin(), path.end());
        switch (c.way) {
            case Way::Browse:
                m_files.Answer(winui::kFileDialogOk, chosen);
                Click(IDC_BROWSE);
                EXPECT_EQ(View().GetRestoreFileName(), u"");  // not taken
                EXPECT_EQ(Trace(), std::vector<std::string>{});
                break;
            case Way::RememberedThenRemoved:
                m_files.Answer(winui::kFileDialogOk, chosen);
                Click(IDC_BROWSE);
                ASSERT_EQ(View().GetRestoreFileName(), path);
                ASSERT_TRUE(platform::RemoveFile(path));
                ForgetRecords();
                Click(IDC_RESTORE);
                break;
            case Way::NeverChosen:
                Click(IDC_RESTORE);
                break;
        }
        // The file by its name, why, and what to do next.
        const std::u16string said = std::u16string(c.why) + (c.action.empty() ? u"" : u" ") + std::u16string(c.action);
        const std::u16string named = c.way == Way::NeverChosen ? u"" : u"File: " + std::u16string(c.file) + u"\n";
        EXPECT_EQ(Boxes(), (BoxList{{host::kBoxError, kNotSupported + named + said}}));
        EXPECT_EQ(WorkerRuns(), 0);

        const std::string why = WideToUtf8(said);
        if (c.tool == Tool::Verify) {
            const ToolRun run = RunQnubakExe({u"verify", path});
            EXPECT_NE(run.exit, 0u);
            EXPECT_NE(run.output.find(": " + why + " ("), std::string::npos) << run.output;
        } else if (c.tool == Tool::Suits) {
            const ToolRun run = RunQnubakExe({u"suits", path, u"--model", u"QN-P40VI"});
            EXPECT_EQ(run.exit, 1u);
            EXPECT_EQ(run.output.rfind("not suitable: " + why, 0), 0u) << run.output;
        }
    }
}

}  // namespace
}  // namespace qnu::ui::test
