// The safety snapshot: its name, the gather without pauses, the stored logos,
// each printer's newest ten kept and nothing else removed (not a user's file,
// not a changed or linked one, not through a linked folder, not the file being
// restored), where a failing snapshot stops, and the fault matrix with the snapshot put back:
// after a restore that failed once the printer had taken blocks, restoring
// the snapshot leaves the printer model as it was before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "platform/file.h"
#include "platform/folder_list.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"
#include "procedures/safety_snapshot.h"
#include "restore_fixture.h"
#include "sim_host.h"
#include "support/file_links.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

using procedures::SnapshotStep;

// Checks the whole name in one go: model, printer tag and minute joined by underscores. The cases
// cover the tidying of each part, because model and tag come from outside and may hold characters
// a Windows file name can't.
TEST(SnapshotName, ModelPrinterAndMinute) {
    // The 41 seconds appear in none of the expected names, so two snapshots taken within one
    // minute start out with the same name; the numbering that separates them is tested further
    // down.
    const platform::LocalTime t{2026, 3, 7, 9, 5, 41};
    struct Case {
        std::u16string model, tag, name;
    } cases[] = {
        {u"QN-T20VI", u"X4VF012345", u"QN-T20VI_X4VF012345_202603070905_before-restore.BAK"},
        {u"QN-T20VI", u"", u"QN-T20VI_202603070905_before-restore.BAK"},
        {u"QN-T20VI", u"tcp:10.0.0.7:9100", u"QN-T20VI_tcp_10.0.0.7_9100_202603070905_before-restore.BAK"},
        {u"..\\..\\x/y:z*?\"<>|", u"..", u".._.._x_y_z_______202603070905_before-restore.BAK"},
        {u"", u"", u"printer_202603070905_before-restore.BAK"},
        {u"Model. ", u"S1. ", u"Model_S1_202603070905_before-restore.BAK"},
    };
    // In the fourth case the six characters after z each become an underscore and the separator
    // makes the seventh. Its tag of two dots is trimmed to nothing, so it leaves no separator of
    // its own, just like the empty tag. Trailing dots and spaces go too, and an empty model
    // becomes "printer".
    for (const Case& c : cases) EXPECT_EQ(procedures::SnapshotFileName(c.model, c.tag, t), c.name);
}

// The network settings a sibling hands out: what the printer holds.
constexpr std::string_view kNetwork = R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.192.168"}}})";
// Where the settings document keeps the serial number. UsePrinter writes it to pose as another
// printer, and the tests read it back to build the names and record keys they expect.
constexpr char kSerialPath[] = "PrinterSpec/Product/SerialNo";

// A global, because the progress callback is a plain function and the test passes 0 as its context
// value. A test that uses it must clear it first.
std::vector<int> g_progress;
void QNU_BAKAPI RecordProgress(int percent, std::intptr_t) {
    g_progress.push_back(percent);
}

// Gives each content as "kind/subId" in table order, leaving out the end marker, so one comparison
// checks both which contents are present and their order.
std::vector<std::string> KindsOf(const CBakFileV2& file) {
    std::vector<std::string> kinds;
    for (const ContentEntry& e : file.Table())
        if (!e.IsEndMarker()) kinds.push_back(std::to_string(e.m_kind) + "/" + std::to_string(e.m_subId));
    return kinds;
}

// Sorted so that two listings of a folder can be compared without depending on the order in which
// the file system returns names.
std::vector<std::u16string> SortedNames(std::u16string_view folder) {
    std::vector<std::u16string> names = platform::ListFileNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

class SnapshotTest : public ::testing::Test {
protected:
    // Builds a host whose every content source has something to give, so a snapshot that lacks a
    // content points at the gathering and not at the fixture. The logo file is written here too,
    // but the snapshot folder is not created: TakeSnapshot has to do that itself.
    void SetUp() override {
        m_host.Install();
        sim::ConnectPrinter(m_host, m_engine);
        m_host.AddSibling(u"QNUSettings.dll").SettingsBlock(ByteString(std::string_view("sibling settings")));
        m_host.AddSibling(u"QNUFurther.dll").FurtherBlock(ByteString(std::string_view("further data")));
        m_host.AddNetworkSibling(std::string(kNetwork));
        ByteString logo{0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x43, 0x30, 0x20, 0x20, 0x01};
        ASSERT_TRUE(platform::WriteWholeFile(m_logo, std::string(logo.view())));
    }

    // Call this anew for every backup: it queues the two host answers that one backup uses up.
    // Reusing an earlier result would leave the next gather without them.
    procedures::SnapshotSources Sources() {
        // The host hands these out once per backup.
        m_host.ModuleCalls().Queue(host::kTargetWebContents, ByteString(std::string_view("web contents")));
        m_host.ModuleCalls().Queue(host::kTargetHostData, ByteString(std::string_view("host data")));
        procedures::SnapshotSources s;
        s.printerSettings = qnu::test::AsModule(&m_host.PrinterSettings());
        s.supplementary = qnu::test::AsModule(&m_host.Supplementary());
        s.pluginTable = static_cast<std::intptr_t>(m_host.Plugins().Address());
        s.hostWindow = m_host.Window();
        // Deliberately not the model of the host document, "QN-P40VI Series". The names expected
        // below carry the document's model, which shows that this fallback is not used while the
        // document names one.
        s.fallbackModel = "QN-T20VI";
        // Becomes part of the record key only when the printer has no serial number, as the end of
        // the per-printer test shows.
        s.address = "tcp:10.0.0.7:9100";
        return s;
    }

    // `restoring` is the path of a backup that is being restored; pruning must spare it. Left
    // empty, nothing is spared.
    procedures::SnapshotOutcome Take(std::u16string_view restoring = {}) {
        return procedures::TakeSnapshot(m_folder, Sources(), m_logo, {}, restoring);
    }

    // The printer the host now serves: another serial number.
    void UsePrinter(std::string_view serial) { m_host.PrinterSettings().Current().Put(kSerialPath, serial); }

    // The snapshots of the folder recorded for `serial`, newest first.
    std::vector<std::u16string> SnapshotsOf(std::string_view serial) {
        // The key is model, slash, serial. A printer known by its address has "@" in place of the
        // slash, so its snapshots are not found here.
        std::vector<std::u16string> paths;
        for (const auto& r : procedures::RecordedSnapshots(m_folder))
            if (r.printer == "QN-P40VI Series/" + std::string(serial)) paths.push_back(r.path);
        return paths;
    }

    // Restores through whichever engine the caller passes, so the fault matrix can use one that
    // fails and then a fresh one on the same printer model. Returns the restore's code, and
    // callers decide whether failure is expected.
    int Restore(const std::u16string& path, sim::SimEngine& engine) {
        CBakFileV2 file(&procedures::FileProcedures());
        // EXPECT and not ASSERT, since gtest's fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_EQ(file.Open(path), bak::kOk);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropProgressEnd, 60);
        return file.Restore();
    }

    // Time stands still unless a test advances it, so snapshots taken back to back share a minute.
    // The order of these members matters: the scope refers to the clock, the paths are built from
    // the directory and the engine refers to the printer, so each must be declared after what it
    // uses.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scope{m_clock};
    TempDir m_dir;
    std::u16string m_folder = m_dir.File(u"Snapshots");
    std::u16string m_logo = m_dir.File(u"stored.zkf");
    sim::SimHost m_host;
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
};

// Follows one snapshot from its name and record to its contents, then takes a second without
// moving the clock to force a clash of names.
TEST_F(SnapshotTest, TakenNamedRecordedReopenedAndNumberedWithinAMinute) {
    const std::string serial = m_host.PrinterSettings().Current().Value(kSerialPath);
    ASSERT_FALSE(serial.empty());
    const auto first = Take();
    ASSERT_EQ(first.step, SnapshotStep::Done) << first.code;
    // Named by the model the backup records (the host document's) and the printer's serial number.
    const std::u16string stem = u"QN-P40VI Series_" + Utf8ToWide(serial) + u"_202612220930_before-restore";
    EXPECT_EQ(first.record.path, m_folder + u"\\" + stem + u".BAK");
    EXPECT_EQ(first.record.model, "QN-P40VI Series");
    EXPECT_EQ(first.record.printer, "QN-P40VI Series/" + serial);
    EXPECT_EQ(first.logos, procedures::SnapshotLogos::Saved);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(first.record.path, &bytes));
    // Size and checksum are recomputed from the bytes on disk, so the record is compared with what
    // was really saved. Pruning and IsSnapshotAsWritten can only be right if these two are.
    EXPECT_EQ(first.record.size, bytes.size());
    EXPECT_EQ(first.record.crc, Crc32(bytes.data(), bytes.size()));
    EXPECT_TRUE(procedures::IsSnapshotAsWritten(first.record));

    const auto second = Take();
    ASSERT_EQ(second.step, SnapshotStep::Done);
    EXPECT_EQ(second.record.path, m_folder + u"\\" + stem + u"(2).BAK");
    EXPECT_TRUE(platform::FileExists(first.record.path));  // the earlier one is not overwritten
    // Newest first: the numbered name comes before the plain one although both carry the same
    // minute.
    EXPECT_EQ(procedures::SnapshotNames(m_folder),
              (std::vector<std::u16string>{stem + u"(2).BAK", stem + u".BAK"}));

    // Every content the printer offers, the printer's settings as it holds them now.
    CBakFileManager manager(&procedures::FileProcedures());
    ASSERT_NE(manager.Open(std::u16string_view(first.record.path)), nullptr);
    // The order is part of the check. 1/1 is the stored logos; without a usable logo file the
    // table begins at 6/1, as a later test relies on.
    EXPECT_EQ(KindsOf(*manager.V2()),
              (std::vector<std::string>{"1/1", "6/1", "2/2", "2/1", "5/2", "5/3", "4/2", "4/1", "3/1"}));
    ByteString image;
    // Content 2/2 must equal the settings the printer model holds at this moment, framed the way
    // the settings document frames them.
    ASSERT_EQ(manager.V2()->ReadContent(2, 2, image), bak::kOk);
    EXPECT_TRUE(image == sim::SimPrinterSettingsDocument::FrameCurrentSettings(m_printer.SettingsJson()));
    EXPECT_TRUE(m_printer.Received().empty());  // a snapshot sends the printer nothing
}

// Runs the gather alone first, to see that it yields a finished image without touching the disk,
// and then the whole snapshot with the same progress range.
TEST_F(SnapshotTest, GatherReportsItsRangeWithoutThePausesOfTheBackupCommand) {
    g_progress.clear();
    CBakFileV2 file(&procedures::FileProcedures());
    const procedures::GatherProgress progress{&RecordProgress, 0, 10, 25};
    ASSERT_EQ(procedures::GatherPrinter(file, Sources(), m_logo, progress), bak::kOk);
    // The virtual clock counts the time slept, so zero proves there was no pause at all, not
    // merely a short one.
    EXPECT_EQ(m_clock.SleptMs(), 0u);
    ASSERT_FALSE(g_progress.empty());
    // Once the reports are known to be in ascending order, checking the first against 10 and the
    // last against 25 bounds all those in between. Repeated values are allowed.
    EXPECT_TRUE(std::is_sorted(g_progress.begin(), g_progress.end()));
    EXPECT_GE(g_progress.front(), 10);
    EXPECT_LE(g_progress.back(), 25);
    // A complete image, nothing saved.
    ASSERT_FALSE(file.Table().empty());
    EXPECT_TRUE(file.Table().back().IsEndMarker());
    EXPECT_FALSE(platform::PathExists(m_folder));

    const auto taken = procedures::TakeSnapshot(m_folder, Sources(), m_logo, progress);
    ASSERT_EQ(taken.step, SnapshotStep::Done);
    EXPECT_EQ(m_clock.SleptMs(), 0u);
}

// A logo file that is absent or unusable must not stop the snapshot. It succeeds without logos,
// and the outcome tells apart "none given" from "given but unreadable".
TEST_F(SnapshotTest, StoredLogosThatCannotBeHadAreLeftOut) {
    struct Case {
        const char* name;
        std::u16string logos;
        procedures::SnapshotLogos told;
    } cases[] = {
        {"none given", u"", procedures::SnapshotLogos::NoneGiven},
        {"missing", m_dir.File(u"missing.zkf"), procedures::SnapshotLogos::Unreadable},
        {"not a logo file", m_dir.File(u"notes.zkf"), procedures::SnapshotLogos::Unreadable},
    };
    // Exists and can be opened, but its content is no logo, so this case reaches the check of the
    // content, whereas "missing" fails earlier.
    ASSERT_TRUE(platform::WriteWholeFile(m_dir.File(u"notes.zkf"), "no logo"));
    for (const Case& c : cases) {
        const auto taken = procedures::TakeSnapshot(m_folder, Sources(), c.logos, {});
        ASSERT_EQ(taken.step, SnapshotStep::Done) << c.name;
        EXPECT_EQ(taken.logos, c.told) << c.name;
        CBakFileV2 file;
        ASSERT_EQ(file.Open(taken.record.path), bak::kOk) << c.name;
        // A put-back of it sends no logos (and so clears none).
        EXPECT_EQ(KindsOf(file).front(), "6/1") << c.name;
    }
}

// Makes each step fail in turn and checks that the outcome names that step and that no snapshot is
// listed afterwards.
TEST_F(SnapshotTest, StopsAtTheStepThatFails) {
    struct Case {
        const char* name;
        std::function<void(procedures::SnapshotSources&)> setUp;
        // When empty it equals no operation, so the hook lets everything through; the backup case
        // fails through the host's answer instead.
        std::optional<platform::FileOp> failing;
        bool onSnapshot;  // the fault hits the snapshot file, not the folder
        SnapshotStep step;
    } cases[] = {
        {"folder", nullptr, platform::FileOp::CreateDirectory, false, SnapshotStep::Folder},
        {"backup",
         [&](auto&) {
             // Takes back the answer that Sources() has just queued and makes the host report an
             // unreachable printer. This works only because setUp runs after Sources().
             m_host.ModuleCalls().RemoveTarget(host::kTargetHostData);
             m_host.ModuleCalls().SetEndAnswer(host::kTargetHostData, kAnswerPrinterUnreachable);
         },
         std::nullopt, false, SnapshotStep::Backup},
        {"save", nullptr, platform::FileOp::Create, true, SnapshotStep::Save},
        {"check", nullptr, platform::FileOp::OpenRead, true, SnapshotStep::Check},
    };
    for (const Case& c : cases) {
        auto sources = Sources();
        if (c.setUp) c.setUp(sources);
        // The snapshot's folder holds its file and the temporary it is saved through.
        const std::u16string folder = m_dir.File(std::u16string(u"S-") + char16_t(c.name[0]));
        // Returning true makes the operation fail. The path is tested with both separators because
        // either may follow the folder. The folder case leaves the path out, since the folder's
        // own path does not lie beneath itself.
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view path) {
            return op == c.failing &&
                   (!c.onSnapshot || path.starts_with(folder + u"/") || path.starts_with(folder + u"\\"));
        });
        const auto outcome = procedures::TakeSnapshot(folder, sources, m_logo, {});
        // Removed before the checks, so that listing the folder is not hit by the same fault and
        // found empty for the wrong reason.
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(outcome.step, c.step) << c.name;
        if (c.step != SnapshotStep::Folder) {
            EXPECT_NE(outcome.code, bak::kOk) << c.name;
        }
        // A snapshot that failed is neither recorded nor pruned by.
        EXPECT_TRUE(procedures::SnapshotNames(folder).empty()) << c.name;
    }
}

// Mixes files of three kinds in one folder: a user's own, two snapshots of one printer and twelve
// of another. Only the second printer has more than the limit, so only its two oldest may go.
TEST_F(SnapshotTest, KeptPerPrinterAndOnlyTheModulesOwnGo) {
    // A user's files beside them, two of them named like snapshots.
    ASSERT_TRUE(platform::CreateDirectoryOne(m_folder));
    const std::vector<std::u16string> users = {u"my own_201901010000_before-restore.bak", u"notes.txt",
                                               u"QN-P40VI Series_201901010000_before-restore.BAK"};
    for (const auto& name : users) ASSERT_TRUE(platform::WriteWholeFile(m_folder + u"\\" + name, "mine"));

    UsePrinter("A-1");
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Take().step, SnapshotStep::Done);
    const std::vector<std::u16string> printerA = SnapshotsOf("A-1");
    UsePrinter("B-2");
    std::vector<std::u16string> printerB;
    for (int i = 0; i < 12; ++i) {
        const auto taken = Take();
        ASSERT_EQ(taken.step, SnapshotStep::Done);
        // Kept newest first to match the order of SnapshotsOf, so the resize below drops the
        // oldest.
        printerB.insert(printerB.begin(), taken.record.path);
        // One minute on, so each snapshot gets a different time in its name.
        m_clock.Advance(60000);
    }
    printerB.resize(procedures::kSnapshotsKept);

    // Printer A's snapshots are older than all of B's. They would be the first to go if the limit
    // counted the folder as a whole.
    EXPECT_EQ(SnapshotsOf("A-1"), printerA);
    EXPECT_EQ(SnapshotsOf("B-2"), printerB);
    for (const auto& path : printerA) EXPECT_TRUE(platform::FileExists(path));
    for (const auto& name : users)
        EXPECT_TRUE(platform::FileExists(m_folder + u"\\" + name)) << WideToUtf8(name);
    // What is on disk: the user's files, both printers' snapshots and the record.
    EXPECT_EQ(SortedNames(m_folder).size(), users.size() + printerA.size() + printerB.size() + 1);

    // A printer without a serial number is told by its address.
    UsePrinter("");
    const auto byAddress = Take();
    ASSERT_EQ(byAddress.step, SnapshotStep::Done);
    EXPECT_EQ(byAddress.record.printer, "QN-P40VI Series@tcp:10.0.0.7:9100");
}

// Fills the printer's quota, then takes a snapshot while the oldest one is being restored. Losing
// that file would destroy the very backup the restore is reading.
TEST_F(SnapshotTest, TheFileBeingRestoredIsNeverPruned) {
    std::vector<std::u16string> taken;
    for (std::size_t i = 0; i < procedures::kSnapshotsKept; ++i) {
        taken.push_back(Take().record.path);
        m_clock.Advance(60000);
    }
    // Restoring the oldest: the new snapshot would push it out.
    std::u16string oldest = taken.front();
    for (char16_t& c : oldest)
        if (c == u'\\') c = u'/';  // the same file under another spelling
    // The path is passed with forward slashes while the record holds backslashes, so a plain
    // comparison of strings would miss it and the file would be pruned.
    ASSERT_EQ(Take(oldest).step, SnapshotStep::Done);
    EXPECT_TRUE(platform::FileExists(taken.front()));
    // The spared file stays on top of the quota: ten plus the new one make eleven. The next
    // snapshot makes twelve, and then the two oldest go.
    EXPECT_EQ(SnapshotsOf(m_host.PrinterSettings().Current().Value(kSerialPath)).size(),
              procedures::kSnapshotsKept + 1);
    // Once no longer being restored, it goes with the next one.
    ASSERT_EQ(Take().step, SnapshotStep::Done);
    EXPECT_FALSE(platform::FileExists(taken.front()));
}

TEST_F(SnapshotTest, AnOldSnapshotThatCannotBeReadNowStaysUntilItCanBeChecked) {
    std::vector<std::u16string> taken;
    for (std::size_t i = 0; i < procedures::kSnapshotsKept; ++i) {
        taken.push_back(Take().record.path);
        m_clock.Advance(60000);
    }
    // Another program holds the oldest: it cannot be checked, so it is not removed, nor forgotten.
    const std::u16string oldest = taken.front();
    // Only reading the oldest file fails, so the new snapshot can still be saved and checked.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view path) {
        return op == platform::FileOp::OpenRead && path == oldest;
    });
    const auto held = Take();
    platform::SetFileFaultHook(nullptr);
    ASSERT_EQ(held.step, SnapshotStep::Done);
    EXPECT_TRUE(platform::FileExists(oldest));
    m_clock.Advance(60000);
    // The file is removed now, which proves that its record entry outlived the failed check; a
    // forgotten file would have stayed on disk for good.
    ASSERT_EQ(Take().step, SnapshotStep::Done);
    EXPECT_FALSE(platform::FileExists(oldest));
}

// Before removing a file, pruning must make sure it is still the one that was written. Each case
// fills the quota, alters the oldest snapshot and takes one more, which would normally remove it.
TEST_F(SnapshotTest, ASnapshotChangedOrReplacedByALinkIsNeverRemoved) {
    const std::u16string outside = m_dir.File(u"outside");
    ASSERT_TRUE(platform::CreateDirectoryOne(outside));
    struct Case {
        const char* name;
        // Changes the oldest snapshot; the file that must survive.
        std::function<std::u16string(const std::u16string& oldest)> change;
    };
    // Lives outside the cases because the link must still be in place when the next snapshot
    // prunes, long after the lambda that made it has returned.
    std::optional<ScopedLink> link;
    const Case cases[] = {
        {"other content",
         [](const std::u16string& oldest) {
             EXPECT_TRUE(platform::WriteWholeFile(oldest, "the user's own now"));
             return oldest;
         }},
        {"link to a copy of it",
         [&](const std::u16string& oldest) {
             // The copy has the same bytes, so size and checksum still match through the link.
             // Only noticing that the path is a link keeps this file from being taken for the
             // snapshot.
             const std::u16string copy = outside + u"\\copy.BAK";
             std::string bytes;
             EXPECT_TRUE(platform::ReadWholeFile(oldest, &bytes));
             EXPECT_TRUE(platform::WriteWholeFile(copy, bytes));
             // The snapshot has to make way first, as the link takes over its path.
             EXPECT_TRUE(platform::RemoveFile(oldest));
             link.emplace(copy, oldest);
             return copy;
         }},
        {"link to a user's file",
         [&](const std::u16string& oldest) {
             const std::u16string mine = outside + u"\\mine.txt";
             EXPECT_TRUE(platform::WriteWholeFile(mine, "mine"));
             EXPECT_TRUE(platform::RemoveFile(oldest));
             link.emplace(mine, oldest);
             return mine;
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> taken;
        for (std::size_t i = 0; i < procedures::kSnapshotsKept; ++i) {
            taken.push_back(Take().record.path);
            m_clock.Advance(60000);
        }
        const std::u16string survivor = c.change(taken.front());
        // The first case makes no link and so runs everywhere. Where the system doesn't allow
        // links, the test is skipped from here on.
        if (link && !link->Made()) GTEST_SKIP() << "no links here";
        ASSERT_EQ(Take().step, SnapshotStep::Done) << c.name;
        EXPECT_TRUE(platform::FileExists(survivor)) << c.name;
        // No longer the module's: forgotten, and the folder's own pruning went on.
        EXPECT_EQ(SnapshotsOf(m_host.PrinterSettings().Current().Value(kSerialPath)).size(),
                  procedures::kSnapshotsKept)
            << c.name;
        // Takes the link away before the next case fills the folder; the hour added below keeps
        // that case's names apart from these.
        link.reset();
        m_clock.Advance(60 * 60000);
    }
}

TEST_F(SnapshotTest, ALinkedSnapshotFolderIsNotUsed) {
    // The folder is a link into a user's folder that holds a snapshot-like file.
    const std::u16string user = m_dir.File(u"user");
    ASSERT_TRUE(platform::CreateDirectoryOne(user));
    ASSERT_TRUE(
        platform::WriteWholeFile(user + u"\\QN-P40VI Series_201901010000_before-restore.BAK", "mine"));
    // Put where the snapshot folder belongs, before anything has created it.
    ScopedLink link(user, m_folder);
    if (!link.Made()) GTEST_SKIP() << "no links here";
    const std::vector<std::u16string> before = SortedNames(user);
    const auto taken = Take();
    EXPECT_EQ(taken.step, SnapshotStep::Folder);
    // Called directly because the snapshot above stops at the folder step. Pruning has to refuse
    // the linked folder on its own account too.
    procedures::PruneSnapshots(m_folder, "QN-P40VI Series/X", 0);
    // Read through the real path: nothing added, neither a snapshot nor a record, and nothing
    // removed.
    EXPECT_EQ(SortedNames(user), before);
}

TEST_F(SnapshotTest, AsWrittenOnlyWhileTheFileIsExactlyTheSnapshot) {
    struct Case {
        const char* name;
        std::function<void(const std::u16string& path)> change;
        bool asWritten;
    };
    const Case cases[] = {
        {"untouched", [](const std::u16string&) {}, true},
        {"one byte changed",
         [](const std::u16string& path) {
             std::string bytes;
             ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
             // Flips a single bit and keeps the length, so the size still matches and only the
             // checksum can tell.
             bytes.back() ^= 1;
             ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
         },
         false},
        {"gone", [](const std::u16string& path) { ASSERT_TRUE(platform::RemoveFile(path)); }, false},
        {"another backup at its name", [](const std::u16string& path) { WriteV2File(path, StandardFile()); },
         false},
    };
    for (const Case& c : cases) {
        const auto taken = Take();
        ASSERT_EQ(taken.step, SnapshotStep::Done);
        // The record is held from before the change, so the check compares old facts with the file
        // as it is now.
        c.change(taken.record.path);
        EXPECT_EQ(procedures::IsSnapshotAsWritten(taken.record), c.asWritten) << c.name;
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

PrinterState StateOf(const sim::PrinterModel& printer, std::size_t keptCount) {
    PrinterState s{printer.SettingsJson(), printer.StoredLogos(), printer.StoredBlocks()};
    // Drops the older blocks from the front: with 8 stored and a count of 3, the first 5 go. With
    // fewer than the count all stay, and a comparison then fails by length.
    if (s.kept.size() > keptCount)
        s.kept.erase(s.kept.begin(), s.kept.end() - static_cast<std::ptrdiff_t>(keptCount));
    return s;
}

// For each kind of fault: take a snapshot, let a restore of another file fail midway, restore the
// snapshot, and compare the printer with its state at the start. Every cell relies on the one
// before having put that state back.
TEST_F(SnapshotTest, FaultMatrixPutBackLeavesThePrinterAsBefore) {
    // Before: the printer as a restore of its own backup leaves it, so that
    // the blocks it keeps are the contents its backup gathers.
    const auto baseline = Take();
    ASSERT_EQ(baseline.step, SnapshotStep::Done);
    ASSERT_EQ(Restore(baseline.record.path, m_engine), bak::kOk);
    // The printer has been through exactly one restore here, so this is how many blocks one
    // put-back leaves behind.
    const std::size_t keptCount = m_printer.StoredBlocks().size();
    // With none kept, the comparison of kept blocks at the end would hold whatever happened.
    ASSERT_GT(keptCount, 0u);
    const PrinterState before = StateOf(m_printer, keptCount);

    const std::u16string file = m_dir.File(u"restore.BAK");
    WriteV2File(file, StandardFile());
    const auto blocks = StandardFile();
    auto refuse = [&](std::size_t k) {
        // `k` is copied because it is gone once `refuse` returns; the blocks are taken by
        // reference, as they live until the test ends.
        return [&, k](sim::PrinterModel& p, sim::SimEngine&) {
            sim::ReplyRule rule;
            const ByteString bytes = blocks[k].bytes;
            // The rule stays in the printer model after this function returns, so it needs its own
            // copy of the bytes.
            rule.match = [bytes](const sim::ReceivedBlock& r) { return r.bytes == bytes; };
            rule.reply = sim::ReplyKind::Refuse;
            p.AddReplyRule(rule);
        };
    };
    auto writeFails = [](std::size_t k) {
        // This fault belongs to the engine, not to the printer, and so vanishes with the engine
        // that carries it.
        return [k](sim::PrinterModel&, sim::SimEngine& e) {
            e.FailWrite(k, {kEngineNoConnection, 0u, 0u, 0});
        };
    };
    struct Cell {
        std::string name;
        std::function<void(sim::PrinterModel&, sim::SimEngine&)> fault;
    };
    std::vector<Cell> cells;
    // Six failed writes, five refused replies and one restart make twelve cells.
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
        const auto snapshot = Take();
        ASSERT_EQ(snapshot.step, SnapshotStep::Done) << cell.name;
        // Forgets the blocks received so far, so that the check for applied blocks sees only those
        // of the failing restore.
        m_printer.ClearRecord();
        {
            sim::SimEngine faulty(m_printer);
            cell.fault(m_printer, faulty);
            EXPECT_NE(Restore(file, faulty), bak::kOk) << cell.name;
        }
        // Guards the test itself: if the failed restore had left the logos alone, the put-back
        // below would pass without restoring anything.
        EXPECT_NE(StateOf(m_printer, keptCount).logos, before.logos) << cell.name << ": nothing to put back";
        const auto received = m_printer.Received();
        EXPECT_TRUE(std::any_of(received.begin(), received.end(), [](const auto& r) { return r.applied; }))
            << cell.name << ": the printer took nothing";
        // Rules live in the printer model and would outlast the faulty engine; one left behind
        // could refuse a block of the put-back or of the next cell.
        m_printer.ClearReplyRules();
        m_clock.Advance(60000);  // a printer that restarted is up again

        // A fresh engine on the same printer, which still holds whatever the failed restore left
        // in it.
        sim::SimEngine again(m_printer);
        EXPECT_EQ(Restore(snapshot.record.path, again), bak::kOk) << cell.name;
        const PrinterState after = StateOf(m_printer, keptCount);
        EXPECT_EQ(after.settings, before.settings) << cell.name;
        EXPECT_EQ(after.logos, before.logos) << cell.name;
        EXPECT_EQ(after.kept, before.kept) << cell.name;
    }
    // The folder kept the printer's newest ten.
    EXPECT_EQ(procedures::SnapshotNames(m_folder).size(), procedures::kSnapshotsKept);
}

}  // namespace
}  // namespace qnu::test
