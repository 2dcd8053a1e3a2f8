// Around the restore: the question says what will change, a safety snapshot
// is taken before the first block goes (or the user is asked to go on
// without one, or without the stored logos), the settings file can turn it
// off, and a restore that fails once the printer took a block offers to put
// the snapshot back: with the printer's own logos whatever the logo mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "bakfile/bak_file_v2.h"
#include "platform/file.h"
#include "platform/folder_list.h"
#include "platform/text.h"
#include "procedures/safety_snapshot.h"
#include "screen_fixture.h"
#include "sim_documents.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;
using Tokens = std::vector<std::string>;

constexpr char16_t kQuestion[] = u"Restore the printer now?";
constexpr char16_t kNetworkNote[] = u"\n\nQN Setup Utility must find the printer on the network again.";
constexpr char16_t kDone[] = u"The restore is complete.\n\nCheck the printer's settings.";
constexpr char16_t kFailed[] = u"Restore failed.\n\nCheck the connection and try again.";
// The check after the restart, on this printer that follows the host's document.
constexpr char16_t kHolds[] =
    u"\n\nChecked after the restart: the printer holds the file's settings.\nNetwork settings: 1 compared.\n"
    u"Printer's own settings: the same bytes.";
constexpr char kReadBackTrace[][8] = {"2027", "0216", "1225", "1124", "1125", "sources"};
constexpr char16_t kSnapshotName[] = u"QN-P40VI Series_X4VF012345_202612220930_before-restore.BAK";

// The printer's settings without the password container the authentication
// writes afresh (a new salt each time).
std::string WithoutOldPassword(const std::string& json) {
    picojson::value v;
    EXPECT_TRUE(picojson::parse(v, json).empty());
    v.get<picojson::object>()["Setting"].get<picojson::object>()["NwDevInfo"].get<picojson::object>().erase(
        "OldPassword");
    return v.serialize();
}

// The host messages of a restore, then those of the check after the restart.
Tokens WithReadBack(Tokens restore) {
    restore.insert(restore.end(), std::begin(kReadBackTrace), std::end(kReadBackTrace));
    return restore;
}

class RestoreSafetyTest : public ScreenTest {
protected:
    // The printer holds what the host's document holds, as a connected one does.
    RestoreSafetyTest() { m_printer.UseSettingsOf(m_sim.PrinterSettings().Current()); }

    // A file as a backup of this printer with its print density set to
    // `density`: the printer's own settings image, then the network settings.
    std::u16string MakeFile(int density) {
        const std::u16string path = Path(u"restore.BAK");
        picojson::value v;
        EXPECT_TRUE(picojson::parse(v, m_printer.SettingsJson()).empty());
        v.get<picojson::object>()["Setting"]
            .get<picojson::object>()["Print"]
            .get<picojson::object>()["Density"] = picojson::value(static_cast<double>(density));
        WriteBak(
            path, "QN-P40VI",
            {{2, 2, sim::SimPrinterSettingsDocument::FrameCurrentSettings(v.serialize())},
             {4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":)" + std::to_string(density) + "}}}")}});
        return path;
    }
    void Browse(const std::u16string& path) {
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        Click(IDC_BROWSE);
    }
    // A file of a logo and the network settings (print density 7).
    std::u16string LogoFile() {
        const std::u16string path = Path(u"logo.BAK");
        WriteBak(path, "QN-P40VI",
                 {{1, 1, ByteString(std::string_view("\x1C\x71 the file's logo"))},
                  {4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":7}}})")}});
        return path;
    }
    // Restores the file chosen: the printer refuses its network settings
    // once, and the restore and put-back questions are answered Yes.
    void RestoreRefusedThenPutBack() {
        m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Refuse, 1);
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        Click(IDC_RESTORE);
    }
    std::u16string SnapshotFolder() const { return m_dir.Path() + u"\\Snapshots"; }
    std::vector<std::u16string> Snapshots() const { return procedures::SnapshotNames(SnapshotFolder()); }
    std::u16string Question(std::u16string_view paragraph) const {
        return std::u16string(kQuestion) + u"\n\n" + std::u16string(paragraph) + kNetworkNote;
    }
    static std::u16string DensityParagraph(int now, int file) {
        return u"What will change:\nJSON settings (network and others): 1 value will change (values "
               u"compared: 1):\n"
               u"  Setting/Print/Density: " +
               Utf8ToWide(std::to_string(now)) + u" \u2192 " + Utf8ToWide(std::to_string(file)) +
               u"\nPrinter's own settings (print speed, density and the others kept in the printer's own "
               u"format): "
               u"they differ and will be replaced. They are compared as a whole and cannot be listed one by "
               u"one.\n"
               u"Network settings change: the printer restarts and may take a new address.";
    }
    void TurnSnapshotOff() {
        ASSERT_TRUE(platform::WriteWholeFile(m_dir.Path() + u"\\QNUSTGSAV_RST.INI",
                                             "[BackupRestore]\r\nSafetySnapshot=Off\r\n"));
    }
    int Density() {
        picojson::value v;
        EXPECT_TRUE(picojson::parse(v, m_printer.SettingsJson()).empty());
        const picojson::value& d = v.get("Setting").get("Print").get("Density");
        return d.is<double>() ? static_cast<int>(d.get<double>()) : -1;
    }
};

TEST_F(RestoreSafetyTest, TheQuestionSaysWhatChangesAndTheSnapshotComesFirst) {
    Open();
    const std::string before = m_printer.SettingsJson();
    Browse(MakeFile(7));
    ForgetRecords();
    const std::uint64_t start = m_clock.ElapsedMs();
    Click(IDC_RESTORE);
    const std::uint64_t withSnapshot = m_clock.ElapsedMs() - start;

    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(DensityParagraph(3, 7))},
                                {host::kBoxInformation, std::u16string(kDone) + kNetworkNote + kHolds}}));
    // The snapshot's gathering (stored-logo file, plug-in table, host sources)
    // before the restore; after it, the check reads the printer again.
    EXPECT_EQ(Trace(), WithReadBack({"2027", "1225", "1124", "1125", "0216", "sources", "1233", "1233", "1226",
                                     "3026"}));
    EXPECT_EQ(Density(), 7);

    // The printer as it was, taken before the first block reached it.
    ASSERT_EQ(Snapshots(), std::vector<std::u16string>{kSnapshotName});
    EXPECT_EQ(View().GetSnapshotPath(), SnapshotFolder() + u"\\" + kSnapshotName);
    CBakFileManager manager;
    ASSERT_NE(manager.Open(View().GetSnapshotPath()), nullptr);
    ByteString image;
    ASSERT_EQ(manager.V2()->ReadContent(2, 2, image), bak::kOk);
    sim::PrinterModel other;
    sim::SimEngine engine(other);
    engine.Clear();
    std::uint32_t written = 0;
    ASSERT_EQ(engine.Write(image.data(), static_cast<std::uint32_t>(image.size()), &written, 100), 0u);
    // (A printer keeps its own identity; the image carries the settings.)
    picojson::value taken, held;
    ASSERT_TRUE(picojson::parse(taken, WithoutOldPassword(other.SettingsJson())).empty());
    ASSERT_TRUE(picojson::parse(held, WithoutOldPassword(before)).empty());
    EXPECT_EQ(taken.get("Setting").serialize(), held.get("Setting").serialize());
    m_engine.MakeCurrent();

    // Progress: 10, the snapshot's marks from 10 to 25, the restore from 25 to 60.
    const std::vector<int> reports = m_windows.ProgressReports();
    ASSERT_GE(reports.size(), 9u);
    EXPECT_EQ(std::vector<int>(reports.begin(), reports.begin() + 9),
              (std::vector<int>{10, 11, 13, 14, 17, 19, 19, 20, 25}));

    // The time it adds: the wait before the host's stored-logo file, and not
    // the Backup command's seven progress pauses.
    TurnSnapshotOff();
    Browse(MakeFile(8));
    const std::uint64_t again = m_clock.ElapsedMs();
    Click(IDC_RESTORE);
    const std::uint64_t withoutSnapshot = m_clock.ElapsedMs() - again;
    EXPECT_EQ(withSnapshot - withoutSnapshot, 2000u);
    std::printf("virtual time of a restore: %llu ms with the safety snapshot, %llu ms without\n",
                static_cast<unsigned long long>(withSnapshot),
                static_cast<unsigned long long>(withoutSnapshot));
}

TEST_F(RestoreSafetyTest, TheSettingsFileTurnsTheSnapshotOff) {
    TurnSnapshotOff();
    Open();
    Browse(MakeFile(7));
    ForgetRecords();
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(DensityParagraph(3, 7))},
                                {host::kBoxInformation, std::u16string(kDone) + kNetworkNote + kHolds}}));
    EXPECT_EQ(Trace(), WithReadBack({"1225", "1124", "1125", "1233", "1233", "1226", "3026"}));
    EXPECT_FALSE(platform::DirectoryExists(SnapshotFolder()));
    EXPECT_EQ(View().GetSnapshotPath(), u"");
    EXPECT_EQ(m_windows.ProgressReports().at(1), 10);  // the restore has 10 to 60 as before
}

TEST_F(RestoreSafetyTest, WithoutASnapshotTheUserDecides) {
    // A file where the folder should be: no snapshot can be taken.
    ASSERT_TRUE(platform::WriteWholeFile(SnapshotFolder(), "in the way"));
    const std::u16string noSnapshot =
        u"No safety snapshot of the printer's settings could be taken: the folder " + SnapshotFolder() +
        u" cannot be made.\n\nRestore without one? The printer's present settings could not be put back.";
    Open();
    Browse(MakeFile(7));
    struct Case {
        int answer;
        BoxList boxes;
        int density;
    } cases[] = {
        {host::kAnswerNo,
         {{host::kBoxQuestion, Question(DensityParagraph(3, 7))}, {host::kBoxQuestion, noSnapshot}},
         3},
        {host::kAnswerYes,
         {{host::kBoxQuestion, Question(DensityParagraph(3, 7))},
          {host::kBoxQuestion, noSnapshot},
          {host::kBoxInformation, std::u16string(kDone) + kNetworkNote + kHolds}},
         7},
    };
    for (const Case& c : cases) {
        ForgetRecords();
        m_printer.ClearRecord();
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        m_sim.MessageBox().QueueAnswer(c.answer);
        Click(IDC_RESTORE);
        EXPECT_EQ(Boxes(), c.boxes) << c.answer;
        EXPECT_EQ(Density(), c.density);
        if (c.answer == host::kAnswerNo) {
            EXPECT_TRUE(m_printer.SentBlocks().empty());  // nothing was sent
            EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216"}));
        }
    }
}

TEST_F(RestoreSafetyTest, AFailedRestoreOffersThePrinterItsSettingsBack) {
    Open();
    const std::string before = m_printer.SettingsJson();
    const std::u16string offer =
        std::u16string(kFailed) +
        u"\n\nThe printer refused the network settings. Parts of the file the printer has taken (they stay "
        u"applied): 1 of 2."
        u"\n\nPut back the settings the printer had before this restore, from the safety "
        u"snapshot " +
        kSnapshotName + u"?";
    const std::u16string refused = std::u16string(kFailed) + u"\n\nThe printer refused the network settings. ";
    // After the put-back the parts taken no longer stay applied.
    struct Case {
        int answer;
        std::u16string after;
        int density;
    } cases[] = {
        {host::kAnswerNo,
         u"Parts of the file the printer has taken (they stay applied): 1 of 2.\n\n"
         u"The printer is partly restored: it took the printer settings of this file."
         u"\n\nThe safety snapshot of the printer as it was before is " +
             SnapshotFolder() + u"\\" + kSnapshotName +
             u". To put it back later, choose it with Browse... and press Restore.",
         7},
        {host::kAnswerYes,
         std::u16string(u"Parts of the file the printer had taken before the put-back: 1 of 2.\n\n"
                        u"This file was not restored. The printer holds again what it held before: the safety "
                        u"snapshot ") +
             kSnapshotName +
             u" was put back.\n\nChecked after the restart: the printer holds the settings of the safety snapshot.\n"
             u"Printer's own settings: the same bytes.",
         3},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_printer.SetSettingsJson(before));
        Browse(MakeFile(7));
        ForgetRecords();
        // The printer takes its settings image, then refuses the network settings once.
        m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Refuse, 1);
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        m_sim.MessageBox().QueueAnswer(c.answer);
        Click(IDC_RESTORE);
        const BoxList expected{{host::kBoxQuestion, Question(DensityParagraph(3, 7))},
                               {host::kBoxQuestion, offer},
                               {host::kBoxError, refused + c.after}};
        EXPECT_EQ(Boxes(), expected) << c.answer;
        EXPECT_EQ(Density(), c.density);
        if (c.answer == host::kAnswerYes) {
            EXPECT_EQ(WithoutOldPassword(m_printer.SettingsJson()), WithoutOldPassword(before));
            // Put back in the same worker: no second authentication or snapshot; the printer waited for
            // after the failure, before the put-back and after it; then the put-back checked.
            EXPECT_EQ(Trace(), WithReadBack({"2027", "1225", "1124", "1125", "0216", "sources", "1233", "1233", "1233",
                                             "1233", "1226", "3026"}));
        } else {
            EXPECT_TRUE(platform::FileExists(View().GetSnapshotPath()));
        }
        ASSERT_TRUE(platform::RemoveFile(View().GetSnapshotPath()));
    }
}

// A put-back that stops after the printer took part of the snapshot: what the
// file gave it is not said to stay applied, and the printer is said to hold
// parts of both.
TEST_F(RestoreSafetyTest, APutBackThatStopsPartwaySaysThePrinterHoldsPartsOfBoth) {
    Open();
    Browse(MakeFile(7));
    ForgetRecords();
    // The file's network settings are refused, then the snapshot's host data after its printer settings.
    m_printer.ReplyTo(sim::BlockClass::Opaque, sim::ReplyKind::Refuse, 1);
    RestoreRefusedThenPutBack();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].first, host::kBoxError);
    EXPECT_EQ(Boxes()[2].second,
              std::u16string(kFailed) +
                  u"\n\nThe printer refused the network settings. Parts of the file the printer had taken before "
                  u"the put-back: 1 of 2.\n\nThe printer refused the printer settings. Parts of the file the "
                  u"printer has taken (they stay applied): 1 of 3.\n\nThe settings the printer had before could not "
                  u"be put back.\n\nThe printer holds parts of both: it took the printer settings of this file, then "
                  u"the printer settings of the safety snapshot.\n\nThe safety snapshot of the printer as it was "
                  u"before is " +
                  SnapshotFolder() + u"\\" + kSnapshotName +
                  u". To put it back later, choose it with Browse... and press Restore.");
    EXPECT_TRUE(platform::FileExists(View().GetSnapshotPath()));
}

// A printer that accepts the file and keeps one setting: the success message
// names it, the restore result records it; turned off in the settings file,
// the message says so and the printer is not read again. The check costs no
// pause of its own.
TEST_F(RestoreSafetyTest, TheCheckAfterTheRestartNamesWhatThePrinterKept) {
    Open();
    Browse(MakeFile(7));
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    m_printer.IgnoreSetting("Setting/Print/Density");
    ForgetRecords();
    std::uint64_t start = m_clock.ElapsedMs();
    Click(IDC_RESTORE);
    const std::uint64_t withCheck = m_clock.ElapsedMs() - start;
    ASSERT_EQ(Boxes().size(), 2u);
    const std::u16string differs =
        std::u16string(kDone) + kNetworkNote +
        u"\n\nChecked after the restart: 1 setting differs from the file:\n"
        u"  Setting/Print/Density: 7 \u2192 3\nNetwork settings: 1 compared.\n"
        u"Printer's own settings: not the same bytes as in the file (they cannot be listed one by one).";
    EXPECT_EQ(Boxes()[1].first, host::kBoxInformation);
    EXPECT_EQ(Boxes()[1].second, differs);
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Speed"), "High");
    const procedures::ReadBackRecord& record = View().GetLastRestoreResult().readBack;
    EXPECT_EQ(record.state, procedures::ReadBackState::Differs);
    EXPECT_EQ(record.differing, std::vector<std::string>{"Setting/Print/Density"});
    EXPECT_TRUE(record.deviceSettingsDiffer);

    ASSERT_TRUE(platform::WriteWholeFile(m_dir.Path() + u"\\QNUSTGSAV_RST.INI", "[BackupRestore]\r\nReadBack=0\r\n"));
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    ForgetRecords();
    start = m_clock.ElapsedMs();
    Click(IDC_RESTORE);
    EXPECT_EQ(m_clock.ElapsedMs() - start, withCheck);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].second,
              std::u16string(kDone) + kNetworkNote + u"\n\nNot checked: the check is turned off.");
    EXPECT_EQ(WorkerRuns(), 1);
    EXPECT_EQ(View().GetLastRestoreResult().readBack.state, procedures::ReadBackState::NotChecked);
}

TEST_F(RestoreSafetyTest, NoOfferWhenThePrinterTookNothing) {
    Open();
    Browse(MakeFile(7));
    ForgetRecords();
    m_printer.ReplyTo(sim::BlockClass::SettingsImage, sim::ReplyKind::Refuse, -1);
    Click(IDC_RESTORE);
    EXPECT_EQ(
        Boxes(),
        (BoxList{{host::kBoxQuestion, Question(DensityParagraph(3, 7))},
                 {host::kBoxError, std::u16string(kFailed) +
                                       u"\n\nThe printer refused the printer settings. Parts of the file "
                                       u"the printer has taken (they stay applied): 0 of 2."}}));
    EXPECT_EQ(Density(), 3);
}

TEST_F(RestoreSafetyTest, APutBackInUserFileModeGivesThePrinterBackItsOwnLogos) {
    // The printer holds its own logo; the screen's logo mode offers a user's logo file.
    // Logos in NV graphics form: a logo block of them begins with the logo clear command.
    static constexpr char kOwn[] = "\x1D\x28\x4C\x06\x00\x30\x43\x30\x20\x20 own";
    static constexpr char kUser[] = "\x1D\x28\x4C\x06\x00\x30\x43\x30\x20\x20 user";
    const ByteString own(std::string_view(kOwn, sizeof kOwn - 1));
    m_engine.Clear();
    std::uint32_t written = 0;
    ASSERT_EQ(m_engine.Write(own.data(), static_cast<std::uint32_t>(own.size()), &written, 100), 0u);
    ASSERT_EQ(m_printer.StoredLogos(), std::vector<ByteString>{own});
    SetStoredLogos(true);
    m_windows.SetStoredLogoPath(WriteFile(Path(u"user.zkf"), std::string_view(kUser, sizeof kUser - 1)));
    Open();
    SelectLogoMode(kLogoModeUserFile);
    Browse(LogoFile());
    ForgetRecords();
    // The printer takes the logo, then refuses the network settings; the snapshot goes back.
    RestoreRefusedThenPutBack();
    const BoxList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u) << WideToUtf8(boxes.back().second);
    EXPECT_EQ(boxes[2].first, host::kBoxError);  // the file was not restored
    EXPECT_NE(boxes[2].second.find(u"The printer holds again what it held before"), std::u16string::npos)
        << WideToUtf8(boxes[2].second);
    EXPECT_EQ(m_printer.StoredLogos(), std::vector<ByteString>{own});
}

// A printer that held no logos: its snapshot has none to put back, so the
// logo the failed restore gave it stays, and the message says so instead of
// "holds again what it held before".
TEST_F(RestoreSafetyTest, APutBackDoesNotClaimToRemoveALogoTheSnapshotHadNoneOf) {
    ASSERT_TRUE(m_printer.StoredLogos().empty());
    Open();
    Browse(LogoFile());
    ForgetRecords();
    RestoreRefusedThenPutBack();
    ASSERT_EQ(Boxes().size(), 3u);
    const std::u16string& end = Boxes()[2].second;
    EXPECT_EQ(end.find(u"holds again what it held before"), std::u16string::npos) << WideToUtf8(end);
    EXPECT_NE(end.find(std::u16string(u"The safety snapshot ") + kSnapshotName +
                       u" was put back, but it holds no logo to put back: those this file gave the printer stay "
                       u"on it."),
              std::u16string::npos)
        << WideToUtf8(end);
    EXPECT_EQ(m_printer.StoredLogos().size(), 1u);
}

TEST_F(RestoreSafetyTest, WhenTheStoredLogosCannotBeSavedTheUserDecidesFirst) {
    m_sim.ModuleCalls().SetRequest(host::kRequestHostLogoFile,
                                   [](std::intptr_t) -> std::intptr_t { return host::kAnswerNotSupported; });
    const std::u16string noLogos =
        u"The printer's stored logos could not be saved in the safety snapshot. This file replaces them, and "
        u"a put-back could not bring them back. Restore anyway?";
    const std::u16string withLogo = LogoFile();
    Open();
    struct Case {
        const char* name;
        std::u16string file;
        int answer;
        bool asked;
        bool sent;
    } cases[] = {
        {"no", withLogo, host::kAnswerNo, true, false},
        {"yes", withLogo, host::kAnswerYes, true, true},
        {"a file without logos", MakeFile(7), host::kAnswerYes, false, true},
    };
    for (const Case& c : cases) {
        Browse(c.file);
        ForgetRecords();
        m_printer.ClearRecord();
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        m_sim.MessageBox().QueueAnswer(c.answer);
        Click(IDC_RESTORE);
        const BoxList boxes = Boxes();
        ASSERT_GE(boxes.size(), 2u) << c.name;
        EXPECT_EQ(boxes[1].first == host::kBoxQuestion && boxes[1].second == noLogos, c.asked) << c.name;
        EXPECT_EQ(!m_printer.SentBlocks().empty(), c.sent) << c.name;
        // The snapshot holds no logos, so a put-back would clear none.
        CBakFileV2 snapshot;
        ASSERT_EQ(snapshot.Open(View().GetSnapshotPath()), bak::kOk) << c.name;
        for (const ContentEntry& e : snapshot.Table()) EXPECT_NE(e.m_kind, bak::kKindLogo) << c.name;
        m_clock.Advance(60000);
    }
}

TEST_F(RestoreSafetyTest, RestoringTheOldestSnapshotWorksAndKeepsIt) {
    Open();
    for (std::size_t i = 0; i < procedures::kSnapshotsKept; ++i) {
        Browse(MakeFile(4 + static_cast<int>(i % 2)));
        Click(IDC_RESTORE);
        m_clock.Advance(60000);
    }
    const std::vector<std::u16string> taken = Snapshots();
    ASSERT_EQ(taken.size(), procedures::kSnapshotsKept);
    const std::u16string oldest = SnapshotFolder() + u"\\" + taken.back();
    Browse(oldest);
    ForgetRecords();
    Click(IDC_RESTORE);
    const BoxList boxes = Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().first, host::kBoxInformation) << WideToUtf8(boxes.back().second);
    EXPECT_TRUE(platform::FileExists(oldest));
    EXPECT_EQ(Density(), 3);  // as the printer was before the first of those restores
}

}  // namespace
}  // namespace qnu::ui::test

namespace qnu::ui::test {
namespace {

// A restore that fails after the printer took its network settings, with
// what the printer does in between: it restarts a while after taking them,
// or it now asks for the file's new administrator password. The put-back
// waits for the printer as after a restore and authenticates with what the
// printer holds now.
class PutBackTest : public RestoreSafetyTest {
protected:
    // The network module gives the printer's network settings (here its
    // density) to a backup, so that the snapshot carries network settings too.
    PutBackTest() {
        sim::SiblingAnswer addSettings = sim::Reply(host::kAnswerOk);
        addSettings.action = [this](std::intptr_t) {
            m_sim.PrinterSettings().Work().Merge(R"({"Setting":{"Print":{"Density":)" + std::to_string(Density()) +
                                                 "}}}");
        };
        m_sim.AddSibling(u"QNUNetwork.dll").Fallback(host::kSiblingAddSettings, addSettings);
    }

    // The printer's settings image with Density `density`, the network
    // settings (`network`: the members of Setting), then a certificate.
    std::u16string MakeFailingFile(int density, const std::string& network) {
        const std::u16string path = Path(u"fails.BAK");
        picojson::value v;
        EXPECT_TRUE(picojson::parse(v, m_printer.SettingsJson()).empty());
        v.get<picojson::object>()["Setting"].get<picojson::object>()["Print"].get<picojson::object>()["Density"] =
            picojson::value(static_cast<double>(density));
        WriteBak(path, "QN-P40VI",
                 {{2, 2, sim::SimPrinterSettingsDocument::FrameCurrentSettings(v.serialize())},
                  {4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":)" + std::to_string(density) + "}" + network + "}}")},
                  {5, 1, ByteString(std::string_view("a certificate"))}});
        return path;
    }
    // Restores `file` with the certificate refused once, and puts the snapshot back.
    BoxList RestoreAndPutBack(const std::u16string& file) {
        Browse(file);
        ForgetRecords();
        m_printer.ReplyTo(sim::BlockClass::Opaque, sim::ReplyKind::Refuse, 1);
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
        Click(IDC_RESTORE);
        return Boxes();
    }
    static constexpr char16_t kPutBack[] = u"The printer holds again what it held before";
};

TEST_F(PutBackTest, APutBackWaitsForThePrinterThatRestartsAfterTakingTheNetworkSettings) {
    Open();
    // The printer takes the network settings, answers, and restarts 6.5 s
    // later for 20 s: after the failed restore's wait has found it still
    // there, and as a put-back that went at once would begin.
    m_printer.RestartAfterBlock(sim::OfClass(sim::BlockClass::JsonSettings), 6500, 20000);
    const BoxList boxes = RestoreAndPutBack(MakeFailingFile(7, ""));
    ASSERT_EQ(boxes.size(), 3u) << WideToUtf8(boxes.back().second);
    EXPECT_NE(boxes[1].second.find(u"The printer refused the certificates."), std::u16string::npos)
        << WideToUtf8(boxes[1].second);
    EXPECT_EQ(boxes[2].first, host::kBoxError);
    EXPECT_NE(boxes[2].second.find(kPutBack), std::u16string::npos) << WideToUtf8(boxes[2].second);
    EXPECT_EQ(m_printer.Restarts(), 1u);
    EXPECT_EQ(Density(), 3);
    EXPECT_TRUE(m_printer.IsUp());
}

TEST_F(PutBackTest, APutBackAuthenticatesWithTheNewPasswordTheFailedRestoreAppliedAndPutsTheOldOneBack) {
    m_printer.TakeNewPasswords(true);
    Open();
    const std::string newPassword = Seal("new-admin-9");
    const BoxList boxes =
        RestoreAndPutBack(MakeFailingFile(7, R"(,"NwDevInfo":{"NewPassword":")" + newPassword + R"("})"));
    ASSERT_EQ(boxes.size(), 3u) << WideToUtf8(boxes.back().second);
    EXPECT_NE(boxes[2].second.find(kPutBack), std::u16string::npos) << WideToUtf8(boxes[2].second);
    // (The printer refuses network settings without the password it holds: the put-back's were taken.)
    EXPECT_EQ(Density(), 3);
    // The put-back gave the printer back the password it had before, and the context holds that one.
    const std::optional<std::string> held = m_printer.SettingValue("Setting/NwDevInfo/NewPassword");
    ASSERT_TRUE(held.has_value());
    EXPECT_NE(*held, newPassword);
    EXPECT_FALSE(held->empty());
    EXPECT_EQ(m_sim.Context().RestoredPassword(), *held);
    EXPECT_EQ(Document().Value("Setting/NwDevInfo/OldPassword"), *held);
}

}  // namespace
}  // namespace qnu::ui::test

namespace qnu::ui::test {
namespace {

TEST_F(PutBackTest, APutBackThePrinterTookWholeButDidNotComeBackFromClosesTheHost) {
    Open();
    // The put-back's network settings (the second ones) make the printer restart for good.
    m_printer.RestartAfterBlock(
        [n = 0](const sim::ReceivedBlock& b) mutable { return b.cls == sim::BlockClass::JsonSettings && ++n == 2; },
        0, 24u * 3600u * 1000u);
    const BoxList boxes = RestoreAndPutBack(MakeFailingFile(7, ""));
    ASSERT_EQ(boxes.size(), 3u) << WideToUtf8(boxes.back().second);
    EXPECT_EQ(boxes[2].first, host::kBoxError);
    // The original failure, that all of the snapshot went back, and the printer-not-back outcome.
    EXPECT_EQ(boxes[2].second.rfind(std::u16string(kFailed) + u"\n\nThe printer refused the certificates.", 0), 0u)
        << WideToUtf8(boxes[2].second);
    EXPECT_NE(boxes[2].second.find(u"Parts of the file the printer had taken before the put-back: "),
              std::u16string::npos)
        << WideToUtf8(boxes[2].second);
    EXPECT_EQ(boxes[2].second.find(u"stay applied"), std::u16string::npos) << WideToUtf8(boxes[2].second);
    EXPECT_NE(boxes[2].second.find(u" was put back whole, but the printer has not come back after its restart."),
              std::u16string::npos)
        << WideToUtf8(boxes[2].second);
    EXPECT_NE(boxes[2].second.find(u"QN Setup Utility lost the printer."), std::u16string::npos)
        << WideToUtf8(boxes[2].second);
    EXPECT_EQ(m_windows.CloseRequests(), 1);
    EXPECT_EQ(View().GetLastRestoreReport().end, procedures::RestoreEnd::PutBackNotBack);
}

TEST_F(PutBackTest, APutBackSentButNotConfirmedClosesTheHostAndClaimsNothingBack) {
    // The snapshot's network settings carry a common name, so their verdict
    // is the status the printer ends with; it never answers the put-back's.
    m_sim.AddNetworkSibling(R"({"Setting":{"CertCfg":{"SelfSignedCertUpdate":{"CommonName":"p"}}}})",
                            u"QNUCertificate.dll");
    Open();
    sim::ReplyRule silent;
    silent.match = [n = 0](const sim::ReceivedBlock& b) mutable {
        return b.cls == sim::BlockClass::JsonSettings && ++n == 2;
    };
    silent.reply = sim::ReplyKind::Silent;
    m_printer.AddReplyRule(silent);
    const BoxList boxes = RestoreAndPutBack(MakeFailingFile(7, ""));
    ASSERT_EQ(boxes.size(), 3u) << WideToUtf8(boxes.back().second);
    EXPECT_EQ(View().GetLastRestoreReport().end, procedures::RestoreEnd::PutBackNotConfirmed);
    const std::u16string& last = boxes[2].second;
    EXPECT_EQ(boxes[2].first, host::kBoxNoticeBeforeCloseAlt);
    EXPECT_EQ(last.rfind(std::u16string(kFailed) + u"\n\nThe printer refused the certificates. Parts of the file "
                                                   u"the printer had taken before the put-back: 2 of 3.\n\n",
                         0),
              0u)
        << WideToUtf8(last);
    // Sent, not confirmed: neither "put back" nor "partly restored", and the host closes.
    EXPECT_NE(last.find(u" was sent back, but the printer did not confirm"), std::u16string::npos) << WideToUtf8(last);
    EXPECT_EQ(last.find(kPutBack), std::u16string::npos) << WideToUtf8(last);
    EXPECT_EQ(last.find(u"partly restored"), std::u16string::npos) << WideToUtf8(last);
    EXPECT_EQ(m_windows.CloseRequests(), 1);
}

}  // namespace
}  // namespace qnu::ui::test

namespace qnu::ui::test {
namespace {

TEST_F(PutBackTest, ASnapshotReplacedAfterTheFailureIsNeitherOfferedNorNamed) {
    Open();
    // While the module waits for the printer after the failure, a backup of
    // another model takes the snapshot's place.
    bool replaced = false;
    m_sim.Messages().SetHandler(host::kMsgReadyCheck, [&](const sim::RecordedMessage& m) -> std::intptr_t {
        if (!replaced && !View().GetSnapshotPath().empty()) {
            WriteBak(View().GetSnapshotPath(), "QN-J4100", {{4, 2, JsonCommand(R"({"Setting":{}})")}});
            replaced = true;
        }
        if (m.lParam) *reinterpret_cast<std::uint8_t*>(m.lParam) = 1;
        return 1;
    });
    const BoxList boxes = RestoreAndPutBack(MakeFailingFile(7, ""));
    ASSERT_TRUE(replaced);
    // The restore question, then the failure: no offer to put back a file that is not the snapshot.
    ASSERT_EQ(boxes.size(), 2u) << WideToUtf8(boxes.back().second);
    const std::u16string& last = boxes[1].second;
    EXPECT_EQ(boxes[1].first, host::kBoxError);
    EXPECT_EQ(last.rfind(kFailed, 0), 0u) << WideToUtf8(last);
    EXPECT_NE(last.find(u"The printer is partly restored: it took the printer settings and network settings of "
                        u"this file."),
              std::u16string::npos)
        << WideToUtf8(last);
    EXPECT_EQ(last.find(u"before-restore"), std::u16string::npos) << WideToUtf8(last);
    EXPECT_EQ(Density(), 7);  // nothing was put back
}

}  // namespace
}  // namespace qnu::ui::test
