// The restore file of the screen: its description for version-1 and
// version-2 files, the name kept per port in the settings file, and the file
// dialog the commands share.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "bakfile/crc32.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "support/scripted_file_dialogs.h"
#include "ui/resources/resource.h"
#include "view_fixture.h"

namespace qnu::ui::test {
namespace {

// Each test writes a real backup file, or scripts the file dialog, and then compares what the view
// shows or asks for. WriteV2 builds its files from V2Block rows through the backup file manager,
// while WriteV1 lays out the bytes by hand. The view comes from Initialize, is given a path with
// SetRestoreFileName, and updates its controls on RefreshRestoreInfo or Show. The dialog tests put
// a virtual clock in place first, because the proposed file name contains the time.
struct V2Block {
    int kind, subId;
    std::string bytes;
};

// The ASSERT macros return from this helper only: a failure is recorded, but the calling test runs
// on with whatever file is there.
void WriteV2(const std::u16string& path, std::string model, std::string firmware, std::string date,
             const std::vector<V2Block>& blocks) {
    CBakFileManager manager;
    IBakFile* file = manager.Create(2);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldModel, 0, ByteString(model)), bak::kOk);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldFirmware, 0, ByteString(firmware)), bak::kOk);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldDate, 0, ByteString(date)), bak::kOk);
    for (const auto& b : blocks) ASSERT_EQ(file->AddContent(b.kind, b.subId, ByteString(b.bytes)), bak::kOk);
    ASSERT_EQ(file->Save(WideTextRef{path.c_str()}), bak::kOk);
}

// A version-1 file: common header, the version-1 block, logo then settings.
void WriteV1(const std::u16string& path, std::uint8_t logoPresent, std::uint8_t settingsPresent) {
    const std::string logo = "LOGO", settings = "SETTINGS";
    // The zero fill matters: put copies no terminator, so the zeros left behind each text are what
    // end it.
    std::vector<std::uint8_t> b(256, 0);
    // The offset is stored low byte first: 0x00, 0x01 reads as 0x0100, or 256, which is the size
    // of this header.
    b[0] = 0x00;
    b[1] = 0x01;  // data offset 256
    b[2] = 1;     // version
    // Nothing here checks the length, so a text has to fit before the next field: the model has
    // the 32 bytes from 4 to 36, the firmware the 32 from 36 to 68.
    auto put = [&](std::size_t at, std::string_view text) {
        std::memcpy(b.data() + at, text.data(), text.size());
    };
    put(4, "QN-T20");
    put(36, "10.01 ESC/POS");
    put(68, "03/04/2011 10:20");
    // Only these flags differ between cases. Both lengths and both blocks are written even when a
    // flag is 0, so the description has to go by the flag and not by the data found.
    b[120] = logoPresent;
    b[121] = settingsPresent;
    // These must equal the sizes of the two strings above, "LOGO" and "SETTINGS".
    const std::uint32_t logoLength = 4, settingsLength = 8;
    std::memcpy(b.data() + 124, &logoLength, 4);
    std::memcpy(b.data() + 128, &settingsLength, 4);
    b.insert(b.end(), logo.begin(), logo.end());
    b.insert(b.end(), settings.begin(), settings.end());
    // The checksum covers only the 12 bytes behind the header, so it has to be taken after both
    // inserts; a change of a header flag does not alter it.
    const std::uint32_t crc = Crc32(b.data() + 256, b.size() - 256);
    std::memcpy(b.data() + 136, &crc, 4);
    platform::File file = platform::File::Create(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Write(b.data(), b.size()));
}

using ViewRestoreFile = ViewTest;

TEST_F(ViewRestoreFile, DescriptionOfVersionTwoFiles) {
    // The first case stores its blocks in another order than the list names them, so the order of
    // the list is the view's own. Kinds 4/1 and 4/2 together give "Printer Settings" once, and
    // either alone is enough. A file with only a 2/1 block gets no list at all, not an empty pair
    // of brackets.
    struct Case {
        const char* name;
        std::vector<V2Block> blocks;
        const wchar_t* list;
    } cases[] = {
        {"everything",
         {{1, 1, "\x1D\x28\x4Clogo"}, {5, 2, "<html/>"}, {5, 1, "cert"}, {4, 2, "{}"}, {4, 1, "sib"}},
         L"(Logo Data,Printer Settings,Certificate,Web Contents)"},
        {"settings only", {{4, 2, "{}"}}, L"(Printer Settings)"},
        {"certificate and web contents", {{5, 1, "c"}, {5, 2, "w"}}, L"(Certificate,Web Contents)"},
        {"nothing listed", {{2, 1, "supplementary"}}, L""},
    };
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same in each round, so RefreshRestoreInfo has to read the file again
        // even though the name has not changed.
        const std::u16string path = m_settings.File(u"v2.BAK");
        // The firmware field goes on after a carriage return; the expected description stops
        // before it, so the "X" must not appear.
        WriteV2(path, "QN-P40VI", "20.06 QNP40VI\rX", "12/22/2026 09:30", c.blocks);
        view->SetRestoreFileName(path);
        view->RefreshRestoreInfo();
        EXPECT_EQ(Text(IDC_RESTORE_FILE), std::wstring(path.begin(), path.end()));
        EXPECT_EQ(Text(IDC_DESCRIPTION),
                  std::wstring(L"QN-P40VI 20.06 QNP40VI\r12/22/2026 09:30\r") + c.list);
    }
}

TEST_F(ViewRestoreFile, DescriptionOfVersionOneFiles) {
    struct Case {
        std::uint8_t logo, settings;
        const wchar_t* list;
    } cases[] = {
        {0, 0, L""},
        {0, 1, L"(Printer Settings)"},
        {1, 0, L"(Logo Data)"},
        {1, 1, L"(Logo Data,Printer Settings)"},
    };
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        const std::u16string path = m_settings.File(u"v1.BAK");
        WriteV1(path, c.logo, c.settings);
        view->SetRestoreFileName(path);
        view->RefreshRestoreInfo();
        // The flags are cast because a uint8_t would be streamed as a character and not as 0 or 1.
        EXPECT_EQ(Text(IDC_DESCRIPTION), std::wstring(L"QN-T20 10.01 ESC/POS\r03/04/2011 10:20\r") + c.list)
            << int(c.logo) << int(c.settings);
    }
}

TEST_F(ViewRestoreFile, AFileThatDoesNotOpenHasNoDescription) {
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    const std::u16string path = m_settings.File(u"not a backup.BAK");
    WriteV2(path, "QN-P40VI", "x", "y", {{4, 1, "a"}});
    view->SetRestoreFileName(path);
    view->RefreshRestoreInfo();
    // Without a description to begin with, the empty one expected below would prove nothing.
    ASSERT_NE(Text(IDC_DESCRIPTION), L"");
    platform::File file = platform::File::Create(path);
    ASSERT_TRUE(file.Write("garbage", 7));
    // Closed before the refresh, so that the view does not meet a file still held open for
    // writing.
    file.Close();
    view->RefreshRestoreInfo();
    EXPECT_EQ(Text(IDC_DESCRIPTION), L"");
    // The name stays on the screen although the description is gone.
    EXPECT_EQ(Text(IDC_RESTORE_FILE), std::wstring(path.begin(), path.end()));

    view->SetRestoreFileName(u"");
    view->RefreshRestoreInfo();
    EXPECT_EQ(Text(IDC_DESCRIPTION), L"");
}

TEST_F(ViewRestoreFile, TheRestoreFileIsKeptPerPort) {
    sim::ConnectionSpec network;
    network.port = u"tcp:192.168.10.20";
    // Set before Initialize, so that the section read from the view belongs to this port.
    m_sim->Context().SetConnection(network);
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSettingsFile(), m_settings.File(u"QNUSTGSAV_RST.INI"));
    EXPECT_EQ(view->GetSettingsSection(), u"BackupRestoretcp:192.168.10.20");
    EXPECT_EQ(view->GetRestoreFileName(), u"");

    const std::u16string path = m_settings.File(u"kept.BAK");
    WriteV2(path, "QN-P40VI", "20.06", "12/22/2026 09:30", {{4, 1, "s"}});
    view->SetRestoreFileName(path);
    Show();  // describes the file and records it for the port

    // The next run on the same port finds it again.
    CBackupRestoreView* again = Initialize();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetRestoreFileName(), path);
    EXPECT_EQ(Text(IDC_RESTORE_FILE), L"");  // shown only with the screen
    Show();
    EXPECT_EQ(Text(IDC_RESTORE_FILE), std::wstring(path.begin(), path.end()));
    EXPECT_EQ(Text(IDC_DESCRIPTION), L"QN-P40VI 20.06\r12/22/2026 09:30\r(Printer Settings)");

    // Another printer, on a local port, has none of its own yet.
    sim::ConnectionSpec local;
    local.port = u"QN-T30 Receipt";
    m_sim->Context().SetConnection(local);
    CBackupRestoreView* other = Initialize();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetSettingsSection(), u"BackupRestorepipe://QN/QN-T30 Receipt");
    EXPECT_EQ(other->GetRestoreFileName(), u"");
    wchar_t list[300] = {};
    // The network port was initialized twice but is listed once, and the local one is appended
    // after it. The cast works because wchar_t and char16_t are both 16 bits wide on Windows.
    GetPrivateProfileStringW(L"PortList", L"Port", L"", list, 300,
                             reinterpret_cast<const wchar_t*>(other->GetSettingsFile().c_str()));
    EXPECT_EQ(std::wstring(list), L"tcp:192.168.10.20,pipe://QN/QN-T30 Receipt");
}

TEST_F(ViewRestoreFile, ChoosingABackupFile) {
    platform::VirtualClock clock;  // 2026-12-22 09:30
    platform::ScopedClock scoped(clock);
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    qnu::test::ScriptedFileDialogs dialogs;
    // The documents folder differs between machines, so the expected value is asked of the system.
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));

    // No restore file yet: the documents folder and a name from the model and the time.
    dialogs.Answer(winui::kFileDialogOk, L"C:\\Backups\\new.BAK");
    std::u16string chosen;
    EXPECT_EQ(view->ChooseBackupFile(false, chosen), winui::kFileDialogOk);
    EXPECT_EQ(chosen, u"C:\\Backups\\new.BAK");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    const auto& save = dialogs.calls[0];
    EXPECT_FALSE(save.open);
    EXPECT_EQ(save.request.owner, view->Hwnd());
    EXPECT_EQ(save.request.filter, L"Backup File(*.BAK)|*.BAK||");
    EXPECT_EQ(save.request.defaultExtension, L"BAK");
    EXPECT_EQ(save.request.initialFolder, std::wstring(documents));
    // Model name, underscore, then year, month, day, hour and minute: 2026-12-22 09:30 gives
    // 202612220930.
    EXPECT_EQ(save.request.initialName, L"QN-P40VI Series_202612220930.BAK");
    EXPECT_EQ(save.request.flags,
              unsigned{winui::kFileDialogHideReadOnly | winui::kFileDialogPromptOverwrite});

    // With a restore file: saving proposes its folder; opening starts from it.
    view->SetRestoreFileName(u"D:\\Kept\\old.BAK");
    // No answer is scripted for this call, and the dialogs then report Cancel.
    EXPECT_EQ(view->ChooseBackupFile(false, chosen), winui::kFileDialogCancel);
    EXPECT_EQ(chosen, u"C:\\Backups\\new.BAK");  // untouched on Cancel
    EXPECT_EQ(dialogs.calls[1].request.initialFolder, L"D:\\Kept");
    EXPECT_EQ(dialogs.calls[1].request.initialName, L"QN-P40VI Series_202612220930.BAK");

    dialogs.Answer(winui::kFileDialogOk, L"D:\\Kept\\other.BAK");
    EXPECT_EQ(view->ChooseBackupFile(true, chosen), winui::kFileDialogOk);
    EXPECT_EQ(chosen, u"D:\\Kept\\other.BAK");
    const auto& open = dialogs.calls[2];
    EXPECT_TRUE(open.open);
    // Opening passes the whole old path as the name and leaves the folder empty, whereas saving
    // passes the folder and a newly made name.
    EXPECT_EQ(open.request.initialName, L"D:\\Kept\\old.BAK");
    EXPECT_EQ(open.request.initialFolder, L"");
    EXPECT_EQ(open.request.flags, unsigned{winui::kFileDialogHideReadOnly | winui::kFileDialogMustExist});
}

// The capability reader's model name counts whatever its operation returns:
// the operation has no documented result.
TEST_F(ViewRestoreFile, TheProposedNameFallsBackToTheCapabilityModel) {
    // Single digits are padded and the seconds dropped: 3:04:05 on 2 January 2027 becomes
    // 202701020304.
    platform::VirtualClock clock({2027, 1, 2, 3, 4, 5});
    platform::ScopedClock scoped(clock);
    for (bool result : {true, false}) {
        SCOPED_TRACE(result);
        sim::PrinterProfile profile = sim::MakeProfile("QN-J4100");
        // Empty settings offer no model name, which forces the fallback; the "(caps)" in the name
        // below shows which source was used.
        profile.settingsJson = "{}";
        profile.modelName = "QN-J4100 (caps)";
        MakeHost(profile);
        m_sim->Capabilities().SetModelNameResult(result);
        CBackupRestoreView* view = Initialize();
        ASSERT_NE(view, nullptr);
        qnu::test::ScriptedFileDialogs dialogs;
        std::u16string chosen;
        EXPECT_EQ(view->ChooseBackupFile(false, chosen), winui::kFileDialogCancel);
        ASSERT_EQ(dialogs.calls.size(), 1u);
        EXPECT_EQ(dialogs.calls[0].request.initialName, L"QN-J4100 (caps)_202701020304.BAK");
    }
}

}  // namespace
}  // namespace qnu::ui::test
