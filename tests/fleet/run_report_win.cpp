// A single run's record: what it reads from the module's messages (the
// outcome, the cause, the parts taken, the snapshot) for the endings of a
// restore, and the backup's file name, which a printer's answer cannot steer
// outside its folder.
#include <gtest/gtest.h>

#include "bakfile/bak_fixture.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "run_report.h"
#include "support/temp_dir.h"

namespace qnu::qnuhost {
namespace {

// Checks what is recorded about a single run and how its backup is named and compared. RunReport
// is given a command's outcome with the messages shown on the way and must fill the record's
// fields from them; FleetBackupName is tried under a fixed clock; PlanAgainst compares backup
// files written to a temporary folder. This text is the module's question after a failed restore,
// shared by the cases in which parts were already taken.
constexpr char16_t kFailure[] =
    u"Restore failed.\n\nCheck the printer and its connection, then try again.\n\n"
    u"The printer refused the network settings. Parts of the file the printer has taken (they stay applied): "
    u"5 of 6.\n\nPut back the settings the printer had before this restore, from the safety snapshot "
    u"S_before-restore.BAK?";

// On a failure the text is split: the headline, with the advice to check the printer if there is
// one, becomes the message, and the rest becomes the reason with single line breaks. The question
// that closes kFailure is dropped, and a different last message is added behind the cause. A
// success keeps its whole text as the message and has no reason. The parts taken, "5 of 6", are
// read from the failure's sentence in either of its wordings.
TEST(RunReport, ARestoreEndsAsTheModuleSaid) {
    struct Case {
        const char* name;
        bool success;
        RestoreEnd end;
        // Tells a refusal from a failure where the end is Failed both times: "nothing sent" ran
        // the worker and is recorded as kFailed, while the model rule stopped the file before the
        // worker ran, which gives kRefused.
        bool workerRan;
        std::vector<std::u16string> shown;  // the last is the outcome's message
        const char* outcome;
        const char* message;
        const char* reason;
        const char* partsTaken;
        const char* snapshot;
    };
    const Case cases[] = {
        {"restored", true, RestoreEnd::Restored, true,
         {u"This will restore your printer settings. Continue?", u"Restore completed successfully.\n\nCheck it."},
         fleet::kRestored, "Restore completed successfully.\n\nCheck it.", "", "", "C:\\w\\Snapshots\\S.BAK"},
        {"put back", false, RestoreEnd::PutBack, true,
         {kFailure, u"The settings the printer had before were put back from S_before-restore.BAK."},
         fleet::kPutBack, "Restore failed.\n\nCheck the printer and its connection, then try again.",
         "The printer refused the network settings. Parts of the file the printer has taken (they stay applied): 5 of "
         "6.\nThe settings the printer had before were put back from S_before-restore.BAK.",
         "5 of 6", "C:\\w\\Snapshots\\S.BAK"},
        // The last message tells the failure again: what the printer had taken
        // is no longer said to stay applied.
        {"put back, said after the failure", false, RestoreEnd::PutBack, true,
         {kFailure, u"Restore failed.\n\nCheck the printer and its connection, then try again.\n\nThe printer refused "
                    u"the network settings. Parts of the file the printer had taken before the put-back: 5 of 6.\n\n"
                    u"This file was not restored. The printer holds again what it held "
                    u"before: the safety snapshot S_before-restore.BAK was put back.\n\nChecked after the restart: the "
                    u"printer holds the file's settings.\nStored logos: the same."},
         fleet::kPutBack, "Restore failed.\n\nCheck the printer and its connection, then try again.",
         "The printer refused the network settings. Parts of the file the printer had taken before the put-back: 5 of "
         "6.\nThis file was not restored. The printer holds again what it held before: the safety snapshot "
         "S_before-restore.BAK was put back.\nChecked after the restart: the printer holds the file's settings.\n"
         "Stored logos: the same.",
         "5 of 6", "C:\\w\\Snapshots\\S.BAK"},
        {"put-back declined", false, RestoreEnd::PartlyRestored, true, {kFailure}, fleet::kPartlyRestored,
         "Restore failed.\n\nCheck the printer and its connection, then try again.",
         "The printer refused the network settings. Parts of the file the printer has taken (they stay applied): 5 of "
         "6.",
         "5 of 6", "C:\\w\\Snapshots\\S.BAK"},
        {"put-back failed", false, RestoreEnd::PartlyRestored, true,
         {kFailure, u"The settings the printer had before could not be put back. The safety snapshot stays in "
                    u"C:\\w\\Snapshots\\S.BAK."},
         fleet::kPartlyRestored, "Restore failed.\n\nCheck the printer and its connection, then try again.",
         "The printer refused the network settings. Parts of the file the printer has taken (they stay applied): 5 of "
         "6.\nThe settings the printer had before could not be put back. The safety snapshot stays in "
         "C:\\w\\Snapshots\\S.BAK.",
         "5 of 6", "C:\\w\\Snapshots\\S.BAK"},
        {"nothing sent", false, RestoreEnd::Failed, true, {u"Restore failed.\n\nThe file could not be read in full; nothing was sent."},
         fleet::kFailed, "Restore failed.", "The file could not be read in full; nothing was sent.", "", ""},
        {"refused by the model rule", false, RestoreEnd::Failed, false,
         {u"This file is not supported.\n\nThis backup is of a QN-P40VI Series; this printer is a QN-J4100."},
         fleet::kRefused, "This file is not supported.", "This backup is of a QN-P40VI Series; this printer is a QN-J4100.",
         "", ""},
    };
    for (const Case& c : cases) {
        CommandOutcome outcome;
        outcome.success = c.success;
        outcome.restoreEnd = c.end;
        outcome.lastText = c.shown.back();
        // The record's snapshot comes from this path, not from the messages: "put back" names only
        // the file in its text, yet the full path is expected.
        const std::wstring snapshot =
            std::string(c.snapshot).empty() ? L"" : L"C:\\w\\Snapshots\\S.BAK";
        RunReport report("restore", "127.0.0.2:9100");
        report.Restore(outcome, c.shown, c.workerRan, snapshot);
        const fleet::RunRecord& r = report.Record();
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.reason, c.reason) << c.name;
        EXPECT_EQ(r.partsTaken, c.partsTaken) << c.name;
        EXPECT_EQ(r.snapshot, c.snapshot) << c.name;
    }

    // The module's check after the restart, as its success message said it.
    const std::pair<ReadBackSaid, const char*> checks[] = {
        {ReadBackSaid::Holds, fleet::kRestored}, {ReadBackSaid::Differs, fleet::kReadBackDiffers},
        {ReadBackSaid::NotChecked, fleet::kRestored}, {ReadBackSaid::Nothing, fleet::kRestored}};
    for (const auto& [said, ended] : checks) {
        CommandOutcome outcome;
        outcome.success = true;
        outcome.restoreEnd = RestoreEnd::Restored;
        outcome.readBack = said;
        outcome.lastText = u"Restore completed successfully.\n\nChecked after the restart: ...";
        RunReport report("restore", "127.0.0.2:9100");
        report.Restore(outcome, {outcome.lastText}, true, L"");
        EXPECT_EQ(report.Record().outcome, ended);
        EXPECT_EQ(report.Record().readBack.empty(), said == ReadBackSaid::Nothing);
    }

    // The screen refused the file at Browse: the command ends without a last message of its own.
    CommandOutcome browse;
    // The end and the last text stay at their defaults here. The reason has to come from the list
    // of shown messages, because why carries the headline but not the sentence "The file is
    // damaged."
    browse.why = "the screen refused the file: This file is not supported.";
    RunReport report("restore", "127.0.0.2:9100");
    report.Restore(browse, {u"This file is not supported.\n\nThe file is damaged."}, false, L"");
    EXPECT_EQ(report.Record().outcome, fleet::kRefused);
    EXPECT_EQ(report.Record().reason, "The file is damaged.");
}

TEST(RunReport, ABackupIsNamedByModelSerialAndTimeAndStaysInItsFolder) {
    // The name's time is read from the clock, so it is fixed here: these values give
    // 20270102-065001.
    platform::VirtualClock clock({2027, 1, 2, 6, 50, 1});
    platform::ScopedClock scoped(clock);
    struct Case {
        const char* model;
        const char* serial;
        const wchar_t* name;
    };
    // Characters that do not belong in a file name, path separators among them, each become "_",
    // and leading dots are dropped: ..\..\Windows\x turns into _.._Windows_x, which can no longer
    // name another folder. A model of dots alone has nothing left and becomes "unknown". Without a
    // serial number the address takes its place, with its colon replaced, so two printers of one
    // model still get different names. The five characters after the c in the last case give five
    // underscores, and the sixth is the separator before the date.
    const Case cases[] = {
        {"QN-P40VI", "X1234", L"QN-P40VI_X1234_20270102-065001.BAK"},
        {"QN-P40VI", "", L"QN-P40VI_127.0.0.2_9100_20270102-065001.BAK"},
        {"QN P40/VI", "..\\..\\Windows\\x", L"QN_P40_VI__.._Windows_x_20270102-065001.BAK"},
        {"..", "a:b*c?\"<>|", L"unknown_a_b_c______20270102-065001.BAK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FleetBackupName(c.model, c.serial, "127.0.0.2:9100"), c.name) << c.serial;
}

// The fleet's check compares the file with the printer's fresh backup part by
// part, as the restore's question does: the printer's own settings bytes
// differing is a difference even where every JSON setting is the same, and a
// part the backup cannot show is named, never counted as the same.
TEST(RunReport, TheCheckComparesEveryPartOfTheFileWithTheFreshBackup) {
    test::TempDir dir;
    // A JSON settings block: its 9-byte command header, then the text.
    auto json = [](std::string_view text) { return std::string(9, '\x1d') + std::string(text); };
    const std::string settings = json(R"({"Setting":{"NwDevInfo":{"IpAddress":"192.168.10.20"}}})");
    // Copying the path character by character into a wstring works because wchar_t is 16 bits wide
    // on Windows, the same as char16_t.
    auto write = [&](const char16_t* name, const std::vector<test::Block>& blocks) {
        const std::u16string path = dir.File(name);
        const test::Bytes image = test::MakeV2(blocks);
        EXPECT_TRUE(platform::WriteWholeFile(path, test::ToString(image)));
        return std::wstring(path.begin(), path.end());
    };
    const std::wstring file = write(u"file.BAK", {{2, 2, "speed-high"}, {4, 2, settings}});
    struct Case {
        const char* name;
        std::vector<test::Block> printer;
        std::vector<std::string> changes;
    } cases[] = {
        {"the same", {{2, 2, "speed-high"}, {4, 2, settings}}, {}},
        {"own settings differ",
         {{2, 2, "speed-low"}, {4, 2, settings}},
         {"Printer's own settings (print speed, density and the others): differ"}},
        {"a JSON setting differs",
         {{2, 2, "speed-high"}, {4, 2, json(R"({"Setting":{"NwDevInfo":{"IpAddress":"10.0.0.9"}}})")}},
         {"Setting/NwDevInfo/IpAddress: 10.0.0.9 \u2192 192.168.10.20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> changes;
        std::string why;
        // fresh.BAK is written over for each case, whereas file.BAK stays the same throughout as
        // the side to be restored. The argument is evaluated before the call, so the new backup is
        // in place when it is read.
        ASSERT_TRUE(PlanAgainst(file, write(u"fresh.BAK", c.printer), &changes, &why)) << why;
        EXPECT_EQ(changes, c.changes);
    }
    std::vector<std::string> changes;
    std::string why;
    const std::u16string missing = dir.File(u"missing.BAK");
    // A backup that cannot be read must give false: an empty list of changes with true would pass
    // for a printer that holds the file's settings.
    EXPECT_FALSE(PlanAgainst(file, std::wstring(missing.begin(), missing.end()), &changes, &why));
}

}  // namespace
}  // namespace qnu::qnuhost
