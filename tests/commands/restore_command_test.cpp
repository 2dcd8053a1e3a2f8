// The Browse and Restore buttons: the name test, the model rule and the
// prefix test, the question, the worker (authentication, the restore onto the
// printer model, the restored administrator password, the restart wait) and
// each outcome with its message, its kind and the host closing, with the
// host's recordings compared whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "bakfile/bak_file_v2.h"
#include "device/json_parser.h"
#include "frame/frame_codes.h"
#include "platform/file.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;
using Tokens = std::vector<std::string>;
using qnu::test::ClickButton;

constexpr char16_t kNotSupported[] = u"This file is not supported.\n\n";
constexpr char16_t kQuestion[] = u"Restore the printer now?";
constexpr char16_t kNetworkNote[] = u"\n\nQN Setup Utility must find the printer on the network again.";
constexpr char16_t kDone[] = u"The restore is complete.\n\nCheck the printer's settings.";
constexpr char16_t kFailed[] = u"Restore failed.\n\nCheck the connection and try again.";
// This host's document does not follow the printer: it is the one of before
// the restore, so the check names the file's values it does not hold with both
// things that give an unchanged document.
std::u16string Unchanged(std::u16string_view density, int compared) {
    return u"\n\nChecked after the restart: 1 setting differs from the file:\n  Setting/Print/Density: \"" +
           std::u16string(density) +
           u"\" \u2192 3\nEither the printer kept these settings, or the utility has not read the printer again "
           u"since its restart.\nNetwork settings: " +
           Utf8ToWide(std::to_string(compared)) + u" compared.";
}
constexpr char16_t kSnapshotName[] = u"QN-P40VI Series_X4VF012345_202612220930_before-restore.BAK";

// The network settings a backup of the printer carries (kind 4, sub-id 2).
std::string SettingsJson(std::string_view density, std::string_view extra = {}) {
    // `extra` lands after the closed Print object but still inside Setting, so it must start with
    // a comma. SettingsJson("6", R"(,"A":{})") gives {"Setting":{"Print":{"Density":"6"},"A":{}}};
    // the final "}}" closes Setting and the root.
    return std::string(R"({"Setting":{"Print":{"Density":")") + std::string(density) + R"("})" +
           std::string(extra) + "}}";
}

class RestoreTest : public ScreenTest {
protected:
    using ScreenTest::ScreenTest;

    std::u16string MakeFile(std::u16string_view name, std::string_view model, std::string json) {
        const std::u16string path = Path(name);
        WriteBak(path, model, {{4, 2, JsonCommand(json)}});
        return path;
    }
    // Browses to `path` (OK in the open dialog).
    void Browse(const std::u16string& path) {
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        Click(IDC_BROWSE);
    }
    // The question for a file that sets the print density to `density` (the document holds 3).
    // `others`: the lines of the other parts of the file; `compared`: the
    // values its JSON settings set (0: as many as change).
    static std::u16string Question(std::u16string_view density, bool network = true,
                                   std::vector<std::u16string> more = {}, std::u16string_view others = {},
                                   std::size_t compared = 0) {
        more.push_back(u"Setting/Print/Density: 3 \u2192 \"" + std::u16string(density) + u"\"");
        std::sort(more.begin(), more.end());
        return std::u16string(kQuestion) + u"\n\n" + NetworkSettingsPreview(more, compared, others) +
               (network ? kNetworkNote : u"");
    }
};

// ---------------------------------------------------------------------------
// Which files are taken.

TEST_F(RestoreTest, BrowseTakesOnlyBakFilesThatSuitThePrinter) {
    struct Case {
        const char16_t* name;
        std::string_view model;
        bool taken;
        std::u16string_view why =
            u"The restore takes only files whose name ends in \".BAK\". Choose a file whose name ends in \".BAK\".";
    };
    const std::vector<Case> cases = {
        {u"plain.BAK", "QN-P40VI", true},
        {u"lower.bak", "QN-P40VI", true},
        {u"older.BAK", "QN-P40V", true},   // the model rule: an older generation
        {u"prefix.BaK", "QN-P4", true},    // not by the rule, but the printer's name begins with it
        {u"other.BAK", "QN-J4100", false,  // the model rule says no
         u"This backup is of a QN-J4100; this printer is a QN-P40VI. Choose a backup of a QN-P40VI."},
        {u"empty.BAK", "", true},  // an empty model is a prefix of every model
        {u"backup.BAK.old", "QN-P40VI", false},
        {u"noextension", "QN-P40VI", false},
        {u"dotted.dir\\file", "QN-P40VI", false},
    };
    EXPECT_TRUE(platform::CreateDirectoryOne(Path(u"dotted.dir")));
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.name));
        const std::u16string before = View().GetRestoreFileName();
        const std::u16string path = MakeFile(c.name, c.model, SettingsJson("4"));
        ForgetRecords();
        Browse(path);
        if (c.taken) {
            EXPECT_EQ(Boxes(), BoxList{});
            EXPECT_EQ(View().GetRestoreFileName(), path);
            EXPECT_TRUE(IsEnabled(IDC_RESTORE));
        } else {
            const std::u16string_view name(c.name);
            const std::u16string file(name.substr(name.find_last_of(u"\\") + 1));
            EXPECT_EQ(Boxes(),
                      (BoxList{{host::kBoxError, kNotSupported + (u"File: " + file + u"\n") + std::u16string(c.why)}}));
            EXPECT_EQ(View().GetRestoreFileName(), before);
        }
        EXPECT_EQ(Trace(), Tokens{});
    }
}

TEST_F(RestoreTest, AFileThatDoesNotOpenIsNotTaken) {
    Open();
    const std::u16string path = WriteFile(Path(u"broken.BAK"), "not a backup file");
    Browse(path);
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxError,
                        kNotSupported + std::u16string(u"File: broken.BAK\nThis is not a backup file: it has "
                                                       u"no header of a format version this screen reads. "
                                                       u"Choose a file made with the Backup button.")}}));
    EXPECT_EQ(View().GetRestoreFileName(), u"");
}

TEST_F(RestoreTest, RestoreChecksTheFileAgainFirst) {
    Open();
    const std::u16string path = MakeFile(u"gone.BAK", "QN-P40VI", SettingsJson("4"));
    Browse(path);
    ASSERT_TRUE(platform::RemoveFile(path));
    ForgetRecords();
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxError,
                        kNotSupported + std::u16string(u"File: gone.BAK\nThe file does not exist or cannot be "
                                                       u"read. Check that the file is there and that you may "
                                                       u"read it, or copy it again.")}}));
    EXPECT_EQ(Trace(), Tokens{});
    EXPECT_EQ(m_engine.Calls(sim::EntryPoint::PreRestore), 0u);
}

TEST_F(RestoreTest, NoToTheQuestionRestoresNothing) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-P40VI", SettingsJson("4")));
    ForgetRecords();
    // Queued before the click. The tests that queue no answer get past this question, so without
    // this line the restore would go ahead.
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(u"4")}}));
    // A restore that goes on traces 1225, 1124 and 1125 first; the empty trace shows that the
    // question comes before all three.
    EXPECT_EQ(Trace(), Tokens{});
    EXPECT_EQ(m_engine.Calls(sim::EntryPoint::PreRestore), 0u);
    EXPECT_TRUE(m_printer.SentBlocks().empty());
}

// ---------------------------------------------------------------------------
// Outcomes.

TEST_F(RestoreTest, SuccessWithRebootCheckWaitsForThePrinterAndRestoresThePassword) {
    Open();
    ASSERT_TRUE(View().GetRebootCheck());
    const std::string newPassword = Seal("after-restore");
    Browse(MakeFile(u"a.BAK", "QN-P40VI",
                    SettingsJson("6", R"(,"NwDevInfo":{"NewPassword":")" + newPassword + R"("})")));
    ForgetRecords();
    Click(IDC_RESTORE);

    EXPECT_EQ(
        Boxes(),
        (BoxList{{host::kBoxQuestion, Question(u"6", true, {u"Setting/NwDevInfo/NewPassword: changed"})},
                 {host::kBoxInformation, std::u16string(kDone) + kNetworkNote + Unchanged(u"6", 2)}}));
    // The safety snapshot gathers first: the stored-logo file, the plug-in table, the host's sources;
    // after the host was told, the check reads the printer again on a worker of its own.
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "C830:1", "1233", "1233",
                               "1226", "3026", "2027", "0216", "1225", "1124", "1125", "sources"}));
    EXPECT_EQ(m_windows.WorkerRuns().at(0).kind, host::kWorkerRestore);
    EXPECT_EQ(m_engine.Calls(sim::EntryPoint::PreRestore), 1u);
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "6");
    // The restored password is the host's right after the worker.
    EXPECT_EQ(m_sim.Context().RestoredPassword(), newPassword);
    EXPECT_EQ(Document().Value("Setting/NwDevInfo/OldPassword"), newPassword);
    EXPECT_EQ(Document().Value("Setting/NwDevInfo/NewPassword"), newPassword);
    EXPECT_EQ(m_windows.CloseRequests(), 0);
    // The restart wait reported on from where the restore ended; then the
    // check after the restart with a progress of its own.
    const std::vector<int> reports = m_windows.ProgressReports();
    ASSERT_GE(reports.size(), 6u);
    EXPECT_EQ(reports.front(), 10);
    EXPECT_EQ(std::vector<int>(reports.end() - 5, reports.end()), (std::vector<int>{100, 100, 10, 90, 100}));
}

// A printer of another model on USB: no reboot check, no network note in the question or the final
// message, and an administrator password that the worker needs before it restores. The connection
// is set in the constructor, so it is in place before a test calls Open().
class UsbRestoreTest : public RestoreTest {
protected:
    UsbRestoreTest() : RestoreTest(sim::MakeProfile("QN-J4100")) {
        sim::ConnectionSpec usb;
        usb.kind = u"USB";
        usb.port = u"QN-J4100 USB";
        m_sim.Context().SetConnection(usb);
    }
};

// A network-settings block one byte above the size the module sends, written
// in pieces (the test never holds it): a JSON settings command of one long string.
void WriteOversizedFile(const std::u16string& path) {
    constexpr std::size_t kLength = device::kMaxSettingsBlockBytes + 1;
    class Source final : public BakBlockSource {
    public:
        int Copy(std::size_t, BakBlockSink& sink) noexcept override {
            const std::string head = "\x1D\x38\x49" + std::string(1, static_cast<char>((kLength - 7) & 0xFF)) +
                                     static_cast<char>(((kLength - 7) >> 8) & 0xFF) +
                                     static_cast<char>(((kLength - 7) >> 16) & 0xFF) +
                                     static_cast<char>((kLength - 7) >> 24) + "\x32" + std::string(1, '\0') +
                                     R"({"Setting":{"Blob":")";
            const std::string tail = R"("}})";
            const std::string filler(1 << 20, 'x');
            if (!sink.Put(head.data(), head.size())) return -1;
            for (std::size_t left = kLength - head.size() - tail.size(); left > 0;) {
                const std::size_t n = std::min(left, filler.size());
                if (!sink.Put(filler.data(), n)) return -1;
                left -= n;
            }
            return sink.Put(tail.data(), tail.size()) ? 0 : -1;
        }
    } source;
    CBakFileV2 made;
    ASSERT_TRUE(made.AddStreamedBlock(4, 2, static_cast<std::uint32_t>(kLength)));
    ASSERT_TRUE(made.CompleteImage("QN-J4100", "1.0", "EN"));
    ASSERT_EQ(made.SaveStreamed(path, source), 0);
}

TEST_F(UsbRestoreTest, AFileTheRestoreWouldRefuseIsRefusedBeforeAnyQuestionPasswordOrSnapshot) {
    const std::u16string tooLarge =
        u"The file holds printer settings larger than this screen sends; nothing was sent to the printer. Take a "
        u"new backup of the printer.";
    const std::u16string notRead =
        u"The file could not be read in full; nothing was sent to the printer. Copy the file again, then restore "
        u"it.";
    const std::u16string big = Path(u"big.BAK");
    WriteOversizedFile(big);
    // A block whose table entry claims more than the file holds (the table is outside the CRC).
    const std::u16string cut = MakeFile(u"cut.BAK", "QN-J4100", SettingsJson("2"));
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(cut, &image));
    image[kBakTableOffset + 3] = '\x7F';
    ASSERT_TRUE(platform::WriteWholeFile(cut, image));
    Open();
    struct Case {
        std::u16string bad;
        std::u16string why;
    } cases[] = {{big, tooLarge}, {cut, notRead}};
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.why));
        // Browse refuses it with its reason.
        const std::u16string good = MakeFile(u"good.BAK", "QN-J4100", SettingsJson("2"));
        Browse(good);
        ASSERT_EQ(View().GetRestoreFileName(), good);
        ForgetRecords();
        Browse(c.bad);
        BoxList boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, host::kBoxError);
        EXPECT_EQ(boxes[0].second.rfind(kNotSupported, 0), 0u);
        EXPECT_NE(boxes[0].second.find(c.why), std::u16string::npos) << WideToUtf8(boxes[0].second);
        EXPECT_EQ(View().GetRestoreFileName(), good);

        // The file chosen becomes such a file before Restore: refused there, before anything.
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(c.bad, &bytes));
        ASSERT_TRUE(platform::WriteWholeFile(good, bytes));
        ForgetRecords();
        Click(IDC_RESTORE);
        boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, host::kBoxError);
        EXPECT_NE(boxes[0].second.find(c.why), std::u16string::npos) << WideToUtf8(boxes[0].second);
        EXPECT_TRUE(m_windows.WorkerRuns().empty());  // no password dialog: it is the worker's
        EXPECT_TRUE(Trace().empty());                 // nor the snapshot's sources
        EXPECT_FALSE(platform::DirectoryExists(m_dir.Path() + u"\\Snapshots"));
        EXPECT_TRUE(m_printer.SentBlocks().empty());
    }
}

TEST_F(UsbRestoreTest, SuccessWithoutRebootCheckOnUsb) {
    Document().Put("Setting/NwDevInfo/OldPassword", Seal("J41-admin-7"));
    Open();
    ASSERT_FALSE(View().GetRebootCheck());
    Browse(MakeFile(u"a.BAK", "QN-J4100", SettingsJson("2")));
    ForgetRecords();
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxQuestion, Question(u"2", false)},
                       {host::kBoxInformation, std::u16string(kDone) + Unchanged(u"2", 1)}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "3026", "2027", "0216", "1225",
                               "1124", "1125", "sources"}));
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "2");
    EXPECT_EQ(m_sim.Context().RestoredPassword(), "");  // the file held no new password
}

TEST_F(UsbRestoreTest, ThePasswordDialogOnTheWorkerThreadAuthenticates) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-J4100", SettingsJson("3")));
    ForgetRecords();
    m_workerDialogs.Then([](HWND dialog) {
        qnu::test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"J41-admin-7");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_RESTORE);
    EXPECT_TRUE(m_workerDialogs.Done());
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxQuestion, Question(u"3", false)},
                       {host::kBoxInformation, std::u16string(kDone) + Unchanged(u"3", 1)}}));
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "3");
}

TEST_F(UsbRestoreTest, AWrongPasswordIsOutcome5005) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-J4100", SettingsJson("3")));
    ForgetRecords();
    m_workerDialogs.Then([](HWND dialog) {
        qnu::test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"guess");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    Click(IDC_RESTORE);
    EXPECT_TRUE(m_workerDialogs.Done());
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxQuestion, Question(u"3", false)}, {host::kBoxError, u"Password failed."}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125"}));
    EXPECT_TRUE(m_printer.SentBlocks().empty());
    EXPECT_EQ(m_windows.CloseRequests(), 0);
}

TEST_F(UsbRestoreTest, CancelInThePasswordDialogEndsTheRestoreSilently) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-J4100", SettingsJson("3")));
    ForgetRecords();
    m_workerDialogs.Then([](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDCANCEL)); });
    Click(IDC_RESTORE);
    EXPECT_TRUE(m_workerDialogs.Done());
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(u"3", false)}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125"}));
    EXPECT_TRUE(m_printer.SentBlocks().empty());
}

TEST_F(RestoreTest, AutomaticCertificateUpdateClosesTheHostAfterItsNotice) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-P40VI",
                    SettingsJson("5", R"(,"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"}})")));
    EXPECT_EQ(View().GetAutoCertUpdate(), 1);
    ForgetRecords();
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(u"5", true, {}, {}, 2)},
                                {host::kBoxNoticeBeforeClose,
                                 u"QN Printer Utility updates certificates by itself.\r\n"
                                 u"QN Printer Utility will now close.\r\n"}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "1233", "close"}));
    EXPECT_EQ(m_windows.CloseRequests(), 1);
}

TEST_F(RestoreTest, APrinterThatDoesNotComeBackIsOutcome72) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-P40VI", SettingsJson("5")));
    ForgetRecords();
    m_printer.RestartAfterBlock(sim::OfClass(sim::BlockClass::JsonSettings), 0, 24 * 3600 * 1000);
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, Question(u"5")},
                                {host::kBoxError,
                                 u"QN Setup Utility lost the printer. Close QN Setup Utility and "
                                 u"start it again."}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "close"}));
    EXPECT_EQ(m_windows.CloseRequests(), 1);
}

TEST_F(RestoreTest, UnconfirmedSettingsAreOutcome73) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-P40VI",
                    SettingsJson("5", R"(,"CertCfg":{"SelfSignedCertUpdate":{"CommonName":"printer"}})")));
    ForgetRecords();
    m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Silent, -1);
    Click(IDC_RESTORE);
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxQuestion,
                        Question(u"5", true,
                                 {u"Setting/CertCfg/SelfSignedCertUpdate/CommonName: QN-P40VI-X4VF012345 "
                                  u"\u2192 printer"})},
                       {host::kBoxNoticeBeforeCloseAlt,
                        u"The printer did not confirm the settings.\nCheck them on the printer.\n"
                        u"The utility will close."}}));
    // The restart is still waited for.
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "1233", "close"}));
    EXPECT_EQ(m_windows.CloseRequests(), 1);
}

TEST_F(RestoreTest, OtherFailuresShowMessages6And15) {
    Open();
    Browse(MakeFile(u"a.BAK", "QN-P40VI", SettingsJson("5")));
    ForgetRecords();
    m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Refuse, -1);
    Click(IDC_RESTORE);
    // The printer took nothing, so there is nothing to put back.
    EXPECT_EQ(Boxes(),
              (BoxList{{host::kBoxQuestion, Question(u"5")},
                       {host::kBoxError, std::u16string(kFailed) +
                                             u"\n\nThe printer refused the network settings. Parts of the "
                                             u"file the printer has taken (they stay applied): 0 of 1."}}));
    EXPECT_EQ(Trace(), (Tokens{"2027", "1225", "1124", "1125", "0216", "sources", "1233"}));
    EXPECT_EQ(m_windows.CloseRequests(), 0);
}

// A file the screen took, whose restore stops at the file before anything is
// sent: messages 6 and 15, then that the file could not be read in full; no
// snapshot to offer back, since the printer took nothing.
TEST_F(RestoreTest, AFileThatCannotBeReadInFullSendsNothingAndSaysSo) {
    const std::u16string notRead =
        u"The file could not be read in full; nothing was sent to the printer. Copy the file again, then restore it.";
    Open();
    const std::u16string path = Path(u"a.BAK");
    auto write = [&] {
        WriteBak(path, "QN-P40VI", {{1, 1, ByteString("\x1C\x71 logo bytes")}, {4, 2, JsonCommand(SettingsJson("5"))}});
    };

    // The table is outside the CRC: a second block that claims more than the
    // file holds is refused at Browse, before any question.
    write();
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(path, &image));
    image[kBakTableOffset + kBakEntrySize + 3] = '\x7F';
    ASSERT_TRUE(platform::WriteWholeFile(path, image));
    ForgetRecords();
    Browse(path);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxError, std::u16string(kNotSupported) + u"File: a.BAK\n" + notRead}}));
    EXPECT_EQ(View().GetRestoreFileName(), u"");

    // Gone when the worker starts: the session's own check says so.
    write();
    Browse(path);
    ASSERT_EQ(View().GetRestoreFileName(), path);
    ForgetRecords();
    m_sim.Messages().SetHandler(host::kMsgWorkerState, [&](const sim::RecordedMessage& m) -> std::intptr_t {
        EXPECT_TRUE(platform::RemoveFile(path));
        if (m.wParam) *reinterpret_cast<std::int32_t*>(m.wParam) = 0;
        return 1;
    });
    Click(IDC_RESTORE);
    const BoxList boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, host::kBoxQuestion);
    EXPECT_EQ(boxes[1], (std::pair<std::uint32_t, std::u16string>{host::kBoxError, std::u16string(kFailed) + u"\n\n" + notRead}));
    EXPECT_TRUE(m_printer.SentBlocks().empty());
    EXPECT_EQ(m_windows.CloseRequests(), 0);
}

// Messages 6 and 15 as they are, then which part of the file failed, how,
// and how many parts the printer took (those stay applied). The file holds a
// logo and the network settings.
struct FailedRestore {
    const char* name;
    // Receives the printer and the engine because the faults sit at different places: three in how
    // the printer behaves, one in the engine's write.
    std::function<void(sim::PrinterModel&, sim::SimEngine&)> fault;
    // Serves twice: as the expected text, and as the source of whether the snapshot is offered,
    // which the test reads from the count in it.
    std::u16string_view why;
};

// The logo is sent before the network settings. A fault that hits the settings therefore leaves 1
// of 2 parts taken, and one that hits the logo leaves 0 of 2.
const FailedRestore kFailedRestores[] = {
    {"NetworkSettingsRefused",
     [](sim::PrinterModel& p, sim::SimEngine&) {
         p.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Refuse, -1);
     },
     u"The printer refused the network settings. Parts of the file the printer has taken (they stay "
     u"applied): 1 of 2."},
    {"NetworkSettingsNeverAnswered",
     [](sim::PrinterModel& p, sim::SimEngine&) {
         p.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Silent, -1);
     },
     u"The printer did not answer within the wait for the network settings. Parts of the file the printer "
     u"has taken (they stay applied): 1 of 2."},
    {"PrinterGoneAfterTheLogo",
     [](sim::PrinterModel& p, sim::SimEngine&) {
         // The printer takes the logo and then goes away for a day, so the loss shows at the next
         // part. That is why the message names the network settings and counts the logo as taken.
         p.RestartAfterBlock(sim::OfClass(sim::BlockClass::LogoData), 0, 24 * 3600 * 1000);
     },
     u"The connection to the printer was lost while sending the network settings. Parts of the file the "
     u"printer has taken (they stay applied): 1 of 2."},
    {"LogoNotTaken",
     [](sim::PrinterModel&, sim::SimEngine& e) {
         // Fails the write itself, so the logo does not reach the printer and no part counts as
         // taken.
         e.FailWrite(0, {host::kEngineNoConnection, 0u, 0u, 0});
     },
     u"The connection to the printer was lost while sending the logo. Parts of the file the printer has "
     u"taken (they stay applied): 0 of 2."},
};

class FailedRestoreTest : public RestoreTest, public testing::WithParamInterface<FailedRestore> {};

TEST_P(FailedRestoreTest, ShowsMessages6And15AndWhichPartFailedHow) {
    Open();
    const std::u16string path = Path(u"a.BAK");
    WriteBak(path, "QN-P40VI",
             {{1, 1, ByteString("\x1C\x71 logo bytes")}, {4, 2, JsonCommand(SettingsJson("5"))}});
    Browse(path);
    ForgetRecords();
    GetParam().fault(m_printer, m_engine);
    m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);  // an offer to put the snapshot back
    Click(IDC_RESTORE);
    const std::u16string failure = std::u16string(kFailed) + u"\n\n" + std::u16string(GetParam().why);
    // Once the printer took a part, the failure offers the safety snapshot back.
    const bool taken = GetParam().why.find(u"taken (they stay applied): 0 of") == std::u16string_view::npos;
    BoxList expected{{host::kBoxQuestion, Question(u"5", true, {}, u"Stored logos: will be replaced.")}};
    if (taken) {
        // After No: what the printer holds now, and where the way back is.
        expected.push_back({host::kBoxQuestion, failure + u"\n\nPut back the settings the printer had before this "
                                                          u"restore, from the safety snapshot " +
                                                    std::u16string(kSnapshotName) + u"?"});
        expected.push_back({host::kBoxError,
                            failure + u"\n\nThe printer is partly restored: it took the logo of this "
                                      u"file.\n\nThe safety snapshot of the printer as it was before is " +
                                View().GetSnapshotPath() +
                                u". To put it back later, choose it with Browse... and press Restore."});
    } else {
        expected.push_back({host::kBoxError, failure});
    }
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(m_windows.CloseRequests(), 0);
}

// The names become part of the test names, so each must be unique and made of letters and digits,
// without spaces.
INSTANTIATE_TEST_SUITE_P(Faults, FailedRestoreTest, testing::ValuesIn(kFailedRestores),
                         [](const testing::TestParamInfo<FailedRestore>& info) { return info.param.name; });

}  // namespace
}  // namespace qnu::ui::test
