// The safety snapshot: its name, the folder kept to the newest ten, where a
// failing snapshot stops, and the fault matrix with the snapshot put back:
// after a restore that failed once the printer had taken blocks, restoring
// the snapshot leaves the printer model as it was before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "platform/file.h"
#include "platform/folder_list.h"
#include "procedures/file_procedures.h"
#include "procedures/safety_snapshot.h"
#include "restore_fixture.h"
#include "sim_host.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

using procedures::SnapshotStep;

// The name is the model, the time to the minute and a fixed ending; the 41 seconds are dropped.
// Each character that a file name cannot hold becomes one underscore, so the six after z and the
// separator give seven. The dot and space that end "Model. " go, and an empty model becomes
// "printer".
TEST(SnapshotName, ModelAndMinute) {
    const platform::LocalTime t{2026, 3, 7, 9, 5, 41};
    struct Case {
        std::u16string model, name;
    } cases[] = {
        {u"QN-T20VI", u"QN-T20VI_202603070905_before-restore.BAK"},
        {u"..\\..\\x/y:z*?\"<>|", u".._.._x_y_z_______202603070905_before-restore.BAK"},
        {u"", u"printer_202603070905_before-restore.BAK"},
        {u"Model. ", u"Model_202603070905_before-restore.BAK"},
    };
    for (const Case& c : cases) EXPECT_EQ(procedures::SnapshotFileName(c.model, t), c.name);
}

// The four names from 202512312359 on and the six from 20251204 to 20251209 are the newest ten.
// 20251201 to 20251203 go, while the spare of 20251200 stays as an eleventh. Names that do not fit
// the pattern are neither counted nor removed.
TEST(SnapshotFolder, KeepsTheNewestTenAndNothingElseGoes) {
    TempDir dir;
    std::vector<std::u16string> written = {
        u"A_202601011200_before-restore.BAK",
        u"B_202601011200_before-restore(2).BAK",
        u"B_202601011200_before-restore(10).BAK",
        u"A_202512312359_before-restore.BAK",
        u"notes.txt",
        u"A_20260101_before-restore.BAK",
        u"backup_202601011200.BAK",
    };
    for (int day = 10; day <= 19; ++day)
        written.push_back(u"QN-T20VI_2025120" + std::u16string(1, u'0' + day % 10) +
                          u"1000_before-restore.BAK");
    // The January names are written before those of early December, so pruning by the files' own
    // times would not leave the expected list.
    for (const auto& name : written) ASSERT_TRUE(platform::WriteWholeFile(dir.File(name), "x"));

    // The spare one is kept although it is the oldest.
    const std::u16string spare = dir.File(u"QN-T20VI_202512001000_before-restore.BAK");
    procedures::PruneSnapshots(dir.Path(), 10, spare);

    std::vector<std::u16string> left = platform::ListFileNames(dir.Path());
    std::sort(left.begin(), left.end());
    std::vector<std::u16string> expected = {
        u"A_20260101_before-restore.BAK",  // not a snapshot's name
        u"A_202512312359_before-restore.BAK",
        u"A_202601011200_before-restore.BAK",
        u"B_202601011200_before-restore(10).BAK",
        u"B_202601011200_before-restore(2).BAK",
        u"QN-T20VI_202512001000_before-restore.BAK",
        u"QN-T20VI_202512041000_before-restore.BAK",
        u"QN-T20VI_202512051000_before-restore.BAK",
        u"QN-T20VI_202512061000_before-restore.BAK",
        u"QN-T20VI_202512071000_before-restore.BAK",
        u"QN-T20VI_202512081000_before-restore.BAK",
        u"QN-T20VI_202512091000_before-restore.BAK",
        u"backup_202601011200.BAK",
        u"notes.txt",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // The list starts with the newest. Within one minute the number decides, as a number: as
    // texts, (2) would sort after (10).
    EXPECT_EQ(procedures::SnapshotNames(dir.Path()).front(), u"B_202601011200_before-restore(10).BAK");
}

// The network settings a sibling hands out: what the printer holds.
constexpr std::string_view kNetwork = R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.192.168"}}})";

class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host.Install();
        sim::ConnectPrinter(m_host, m_engine);
        m_host.AddSibling(u"QNUSettings.dll").SettingsBlock(ByteString(std::string_view("sibling settings")));
        m_host.AddSibling(u"QNUFurther.dll").FurtherBlock(ByteString(std::string_view("further data")));
        m_host.AddNetworkSibling(std::string(kNetwork));
        ByteString logo{0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x43, 0x30, 0x20, 0x20, 0x01};
        ASSERT_TRUE(platform::WriteWholeFile(m_logo, std::string(logo.view())));
    }

    // Call this anew for each TakeSnapshot, since each call queues one set of the contents that a
    // backup uses up. The result points into m_host and must not outlive the fixture.
    procedures::SnapshotSources Sources() {
        // The host hands these out once per backup.
        m_host.ModuleCalls().Queue(host::kTargetWebContents, ByteString(std::string_view("web contents")));
        m_host.ModuleCalls().Queue(host::kTargetHostData, ByteString(std::string_view("host data")));
        procedures::SnapshotSources s;
        s.printerSettings = qnu::test::AsModule(&m_host.PrinterSettings());
        s.supplementary = qnu::test::AsModule(&m_host.Supplementary());
        s.pluginTable = static_cast<std::intptr_t>(m_host.Plugins().Address());
        s.hostWindow = m_host.Window();
        s.logoFile = m_logo;
        // Differs from the model in the host's document, so the file names expected below show
        // that the document's model comes first.
        s.fallbackModel = "QN-T20VI";
        return s;
    }

    // Sends the file through the engine passed in, not m_engine, so one test can use a failing
    // engine and then a fresh one. The engine travels as an address in an integer and must stay
    // alive until Restore returns.
    int Restore(const std::u16string& path, sim::SimEngine& engine) {
        CBakFileV2 file(&procedures::FileProcedures());
        EXPECT_EQ(file.Open(path), bak::kOk);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropProgressEnd, 60);
        return file.Restore();
    }

    // The order of these members matters, as each is initialised after those above it: m_scope
    // takes m_clock, m_folder and m_logo are made by m_dir, and m_engine takes m_printer.
    // Destruction runs the other way.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scope{m_clock};
    TempDir m_dir;
    std::u16string m_folder = m_dir.File(u"Snapshots");
    std::u16string m_logo = m_dir.File(u"stored.zkf");
    sim::SimHost m_host;
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
};

// Both snapshots fall in the same minute of the virtual clock, so the second can only keep the
// first intact by taking a number.
TEST_F(SnapshotTest, TakenNamedReopenedAndNumberedWithinAMinute) {
    const auto first = procedures::TakeSnapshot(m_folder, Sources());
    ASSERT_EQ(first.step, SnapshotStep::Done) << first.code;
    // Named by the model the backup records (the host document's).
    EXPECT_EQ(first.path, m_folder + u"\\QN-P40VI Series_202612220930_before-restore.BAK");
    const auto second = procedures::TakeSnapshot(m_folder, Sources());
    ASSERT_EQ(second.step, SnapshotStep::Done);
    EXPECT_EQ(second.path, m_folder + u"\\QN-P40VI Series_202612220930_before-restore(2).BAK");
    EXPECT_TRUE(platform::FileExists(first.path));  // the earlier one is not overwritten

    // Every content the printer offers, the printer's settings as it holds them now.
    CBakFileManager manager(&procedures::FileProcedures());
    ASSERT_NE(manager.Open(std::u16string_view(first.path)), nullptr);
    std::vector<std::string> kinds;
    for (const ContentEntry& e : manager.V2()->Table())
        if (!e.IsEndMarker()) kinds.push_back(std::to_string(e.m_kind) + "/" + std::to_string(e.m_subId));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"1/1", "6/1", "2/2", "2/1", "5/2", "5/3", "4/2", "4/1", "3/1"}));
    ByteString image;
    ASSERT_EQ(manager.V2()->ReadContent(2, 2, image), bak::kOk);
    EXPECT_TRUE(image == sim::SimPrinterSettingsDocument::FrameCurrentSettings(m_printer.SettingsJson()));
    EXPECT_TRUE(m_printer.Received().empty());  // a snapshot sends the printer nothing
}

TEST_F(SnapshotTest, StopsAtTheStepThatFails) {
    struct Case {
        const char* name;
        std::function<void(procedures::SnapshotSources&)> setUp;
        // Empty when the fault lies in the sources instead. An empty optional equals no operation,
        // so the hook then fails nothing.
        std::optional<platform::FileOp> failing;
        bool onSnapshot;  // the fault hits the snapshot file, not the folder
        SnapshotStep step;
    } cases[] = {
        {"folder", nullptr, platform::FileOp::CreateDirectory, false, SnapshotStep::Folder},
        {"backup", [&](auto& s) { s.logoFile = m_dir.File(u"missing.zkf"); }, std::nullopt, false,
         SnapshotStep::Backup},
        {"save", nullptr, platform::FileOp::Create, true, SnapshotStep::Save},
        {"check", nullptr, platform::FileOp::OpenRead, true, SnapshotStep::Check},
    };
    // The first letter of the name makes the folder (S-f, S-b, S-s, S-c), so a new case needs a
    // first letter of its own.
    for (const Case& c : cases) {
        auto sources = Sources();
        if (c.setUp) c.setUp(sources);
        // The snapshot's folder holds its file and the temporary it is saved through.
        const std::u16string folder = m_dir.File(std::u16string(u"S-") + char16_t(c.name[0]));
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view path) {
            // Without the path test, the read fault meant for "check" could already hit a file
            // read for the backup, such as the logo, and the wrong step would be reported.
            return op == c.failing &&
                   (!c.onSnapshot || path.starts_with(folder + u"/") || path.starts_with(folder + u"\\"));
        });
        const auto outcome = procedures::TakeSnapshot(folder, sources);
        // The hook refers to this case and its folder, so it must be removed before the iteration
        // ends.
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(outcome.step, c.step) << c.name;
        if (c.step != SnapshotStep::Folder) {
            EXPECT_NE(outcome.code, bak::kOk) << c.name;
        }
    }
}

// The printer's state a restore can change: settings, logos, and the blocks
// it keeps as they came (a printer keeps every such block; the last ones are
// those of the last restore).
struct PrinterState {
    std::string settings;
    std::vector<ByteString> logos;
    std::vector<ByteString> kept;
};

// Keeps only the last keptCount blocks: with 12 stored and 5 wanted, the first 7 are dropped. The
// size test matters, since with fewer stored than wanted the end of the range would lie before its
// start.
PrinterState StateOf(const sim::PrinterModel& printer, std::size_t keptCount) {
    PrinterState s{printer.SettingsJson(), printer.StoredLogos(), printer.StoredBlocks()};
    if (s.kept.size() > keptCount)
        s.kept.erase(s.kept.begin(), s.kept.end() - static_cast<std::ptrdiff_t>(keptCount));
    return s;
}

// Each cell takes a snapshot, lets a restore of another file fail part way, restores the snapshot
// through a fresh engine and compares the printer with its state at the start. All cells share one
// printer, so each also depends on the put-back of the cell before it.
TEST_F(SnapshotTest, FaultMatrixPutBackLeavesThePrinterAsBefore) {
    // Before: the printer as a restore of its own backup leaves it, so that
    // the blocks it keeps are the contents its backup gathers.
    const auto baseline = procedures::TakeSnapshot(m_folder, Sources());
    ASSERT_EQ(baseline.step, SnapshotStep::Done);
    ASSERT_EQ(Restore(baseline.path, m_engine), bak::kOk);
    const std::size_t keptCount = m_printer.StoredBlocks().size();
    // With a count of zero StateOf would drop every block, and the comparison of kept blocks could
    // not fail.
    ASSERT_GT(keptCount, 0u);
    const PrinterState before = StateOf(m_printer, keptCount);

    const std::u16string file = m_dir.File(u"restore.BAK");
    // Lies outside m_folder, so it is not counted among the snapshots at the end.
    WriteV2File(file, StandardFile());
    const auto blocks = StandardFile();
    auto refuse = [&](std::size_t k) {
        return [&, k](sim::PrinterModel& p, sim::SimEngine&) {
            sim::ReplyRule rule;
            // The rule stays with the printer after this function has returned, so its matcher
            // carries its own copy of the bytes.
            const ByteString bytes = blocks[k].bytes;
            rule.match = [bytes](const sim::ReceivedBlock& r) { return r.bytes == bytes; };
            rule.reply = sim::ReplyKind::Refuse;
            p.AddReplyRule(rule);
        };
    };
    auto writeFails = [](std::size_t k) {
        // Here k picks a write on the engine; in refuse it is an index into blocks.
        return [k](sim::PrinterModel&, sim::SimEngine& e) {
            e.FailWrite(k, {kEngineNoConnection, 0u, 0u, 0});
        };
    };
    struct Cell {
        std::string name;
        std::function<void(sim::PrinterModel&, sim::SimEngine&)> fault;
    };
    // Six write failures, five refusals and one restart make twelve cells. Each fault must come
    // late enough for the logos to have changed, as the loop checks below.
    std::vector<Cell> cells;
    for (std::size_t k = 2; k <= 7; ++k)
        cells.push_back({"write" + std::to_string(k) + "Fails", writeFails(k)});
    for (std::size_t k = 2; k <= 6; ++k)
        cells.push_back({"reply" + std::to_string(k) + "Refused", refuse(k)});
    cells.push_back({"restartAfterSettingsData", [&](sim::PrinterModel& p, sim::SimEngine&) {
                         const ByteString bytes = blocks[3].bytes;
                         p.RestartAfterBlock(
                             [bytes](const sim::ReceivedBlock& r) { return r.bytes == bytes; }, 0, 60000);
                     }});

    for (const Cell& cell : cells) {
        const auto snapshot = procedures::TakeSnapshot(m_folder, Sources());
        ASSERT_EQ(snapshot.step, SnapshotStep::Done) << cell.name;
        // Forgets earlier traffic, so that Received() below tells only of the restore that fails.
        m_printer.ClearRecord();
        {
            sim::SimEngine faulty(m_printer);
            cell.fault(m_printer, faulty);
            EXPECT_NE(Restore(file, faulty), bak::kOk) << cell.name;
        }
        EXPECT_NE(StateOf(m_printer, keptCount).logos, before.logos) << cell.name << ": nothing to put back";
        const auto received = m_printer.Received();
        EXPECT_TRUE(std::any_of(received.begin(), received.end(), [](const auto& r) { return r.applied; }))
            << cell.name << ": the printer took nothing";
        // The rules belong to the printer and outlast the faulty engine; left in place, one could
        // refuse a block of the put-back too.
        m_printer.ClearReplyRules();
        m_clock.Advance(60000);  // a printer that restarted is up again

        sim::SimEngine again(m_printer);
        EXPECT_EQ(Restore(snapshot.path, again), bak::kOk) << cell.name;
        const PrinterState after = StateOf(m_printer, keptCount);
        EXPECT_EQ(after.settings, before.settings) << cell.name;
        EXPECT_EQ(after.logos, before.logos) << cell.name;
        EXPECT_EQ(after.kept, before.kept) << cell.name;
    }
    // The folder kept the newest ten.
    EXPECT_EQ(procedures::SnapshotNames(m_folder).size(), procedures::kSnapshotsKept);
}

}  // namespace
}  // namespace qnu::test
