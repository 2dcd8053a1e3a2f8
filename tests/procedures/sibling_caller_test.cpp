// Another module of the host using the backup-file manager as the exports
// hand it out: CreateBakFileManager, then Create/Open and the IBakFile
// operations only, with the host's engine and documents. Backup and Restore
// then do what the file objects do and nothing of the screen's: no message
// to the host beyond the sources' calls, no message box, no file besides the
// one saved (no safety snapshot), and only the documented result codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contents/backup_contents.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "qnu/bak_file.h"
#include "restore_fixture.h"
#include "sim_engine.h"
#include "sim_host.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

// The network settings the printer's sibling adds, with an administrator
// password container.
constexpr std::string_view kNetwork =
    R"({"Setting":{"NwDevInfo":{"IpAddress":"192.168.10.20","NewPassword":"c2VhbGVkLXBhc3N3b3Jk"}}})";

// The codes a file object's Restore may give (0 success).
constexpr int kRestoreCodes[] = {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, 0x7FFFFFFF};

// Every file operation that makes something on disk, and every host message.
class Watch {
public:
    explicit Watch(sim::SimHost& host) : m_host(host) {
        platform::SetFileFaultHook([this](platform::FileOp op, std::u16string_view path) {
            if (op == platform::FileOp::Create || op == platform::FileOp::CreateDirectory ||
                op == platform::FileOp::Rename) {
                std::lock_guard lock(m_mutex);
                m_made.emplace_back(path);
            }
            return false;
        });
        m_host.Messages().ClearRecorded();
        m_host.MessageBox().ClearShown();
    }
    ~Watch() { platform::SetFileFaultHook(nullptr); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // What was made outside the diagnostic dumps (which the Parts' restore writes).
    std::vector<std::u16string> Made() {
        std::lock_guard lock(m_mutex);
        std::vector<std::u16string> made;
        for (const std::u16string& p : m_made)
            if (p.find(u"\\NORDA\\devicecontrollog") == std::u16string::npos) made.push_back(p);
        return made;
    }
    // The numbers of the host messages, other than the sources' module calls.
    std::vector<std::uint32_t> OtherMessages() const {
        std::vector<std::uint32_t> other;
        for (const auto& m : m_host.Messages().Recorded())
            if (m.message != host::kMsgCallModule) other.push_back(m.message);
        return other;
    }

private:
    sim::SimHost& m_host;
    std::mutex m_mutex;
    std::vector<std::u16string> m_made;
};

class SiblingCallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host.Install();
        m_host.Settings().SetModuleSettingsFolder(m_settings.Path());
        sim::ConnectPrinter(m_host, m_engine);
        m_host.AddNetworkSibling(std::string(kNetwork));
        ASSERT_TRUE(CreateBakFileManager(&m_manager));
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(ReleaseBakFileManager(&m_manager)); }

    static std::intptr_t Address(void* object) { return reinterpret_cast<std::intptr_t>(object); }

    static void QNU_BAKAPI Progress(int percent, std::intptr_t user) {
        reinterpret_cast<std::vector<int>*>(user)->push_back(percent);
    }

    // A backup as a sibling makes one: the documents, the plug-in table and
    // the host window for the sources, progress from 10 to 80 into
    // m_progress; 0 from Backup and from Save.
    std::u16string Backup() {
        IBakFile* file = m_manager->Create(0xFF);
        EXPECT_NE(file, nullptr);
        if (!file) return {};
        file->SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(&Progress));
        file->SetProperty(bak::kPropUserValue, Address(&m_progress));
        file->SetProperty(bak::kPropProgressStart, 10);
        file->SetProperty(bak::kPropProgressEnd, 80);
        file->SetProperty(bak::kPropPrinterSettings, Address(&m_host.PrinterSettings()));
        file->SetProperty(bak::kPropSupplementary, Address(&m_host.Supplementary()));
        file->SetProperty(bak::kPropPluginTable, static_cast<std::intptr_t>(m_host.Plugins().Address()));
        file->GetContents()->SetSource(kSourceHostWindow, Address(m_host.Window()));
        EXPECT_EQ(file->Backup(), bak::kOk);
        const std::u16string path = m_dir.File(u"sibling.BAK");
        EXPECT_EQ(file->Save(WideTextRef{path.c_str()}), bak::kOk);
        return path;
    }

    IBakFile* OpenForRestore(const std::u16string& path) {
        IBakFile* file = m_manager->Open(WideTextRef{path.c_str()});
        EXPECT_NE(file, nullptr);
        if (!file) return nullptr;
        file->SetProperty(bak::kPropEngine, Address(&m_engine));
        file->SetProperty(bak::kPropPrinterSettings, Address(&m_host.PrinterSettings()));
        return file;
    }

    platform::VirtualClock m_clock;
    platform::ScopedClock m_scope{m_clock};
    TempDir m_dir;
    TempDir m_settings;
    sim::SimHost m_host;
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
    IBakFileManager* m_manager = nullptr;
    std::vector<int> m_progress;
};

TEST_F(SiblingCallerTest, BackupSavesOnlyItsFileAndAsksOnlyTheSources) {
    std::u16string path;
    std::vector<std::u16string> made;
    {
        Watch watch(m_host);
        const std::uint64_t slept = m_clock.SleptMs();
        path = Backup();
        // The Parts' progress marks, each with its pause, as a sibling sees them.
        EXPECT_EQ(m_progress, (std::vector<int>{17, 24, 31, 45, 52, 55, 59}));
        EXPECT_GE(m_clock.SleptMs() - slept, 7u * 550u);
        made = watch.Made();
        EXPECT_EQ(watch.OtherMessages(), std::vector<std::uint32_t>{});
        EXPECT_TRUE(m_host.MessageBox().Shown().empty());
    }
    // Save writes beside the target and renames it into place; nothing else.
    for (const std::u16string& p : made) {
        EXPECT_TRUE(p.starts_with(m_dir.Path())) << std::string(p.begin(), p.end());
    }
    // The blocks the Parts give, in their order, the network settings with
    // their password container as the sibling gave them.
    IBakFile* file = m_manager->Open(WideTextRef{path.c_str()});
    ASSERT_NE(file, nullptr);
    ByteString network;
    ASSERT_EQ(file->ReadContent(bak::kKindPrinterSettings, bak::kSubIdNetworkSettings, network), bak::kOk);
    EXPECT_NE(network.view().find("c2VhbGVkLXBhc3N3b3Jk"), std::string_view::npos);
    ByteString further;
    EXPECT_EQ(file->ReadContent(bak::kKindFurtherSettings, 1, further), bak::kOk);
}

TEST_F(SiblingCallerTest, RestoreSendsTheFileAndNothingElse) {
    const std::u16string path = Backup();
    std::vector<ByteString> blocks;
    {
        IBakFile* opened = m_manager->Open(WideTextRef{path.c_str()});
        ASSERT_NE(opened, nullptr);
        // Kind 4 goes with the password the caller set; the others as stored.
        for (int kind : {bak::kKindLogo, bak::kKindSettingsData, bak::kKindFurtherSettings,
                         bak::kKindCertificate, bak::kKindSiblingData}) {
            ByteString b;
            if (opened->ReadContent(kind, bak::kAnySubId, b) == bak::kOk) blocks.push_back(b);
        }
        ASSERT_FALSE(blocks.empty());
    }
    m_printer.ClearRecord();

    IBakFile* file = OpenForRestore(path);
    ASSERT_NE(file, nullptr);
    Watch watch(m_host);
    EXPECT_EQ(file->Restore(), bak::kOk);
    EXPECT_EQ(watch.Made(), std::vector<std::u16string>{});  // no snapshot, nothing written
    EXPECT_EQ(watch.OtherMessages(), std::vector<std::uint32_t>{});
    EXPECT_TRUE(m_host.Messages().Recorded().empty());
    EXPECT_TRUE(m_host.MessageBox().Shown().empty());
    // What the Parts store: the restored password for the caller to take; the
    // context is the restore command's to write, not the file object's.
    ByteString restored;
    file->GetRestoredPassword(restored);
    EXPECT_EQ(std::string(restored.view()), "c2VhbGVkLXBhc3N3b3Jk");
    EXPECT_EQ(m_host.Context().RestoredPassword(), "");
    // Every block the file holds reached the printer.
    const std::vector<ByteString> sent = m_printer.SentBlocks();
    for (const ByteString& b : blocks) {
        EXPECT_NE(std::find(sent.begin(), sent.end(), b), sent.end());
    }
}

// A version-1 file through the same manager: its logo and settings go to the
// printer, and nothing else happens.
TEST_F(SiblingCallerTest, VersionOneRestoreSendsItsTwoBlocksAndNothingElse) {
    const std::u16string path = m_dir.File(u"old.BAK");
    const ByteString logo = Logo(64), settings = Bytes(32, 7);
    WriteV1File(path, 1, logo, 1, settings);
    IBakFile* file = OpenForRestore(path);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetContents(), nullptr);  // a version-1 object
    m_printer.ClearRecord();
    Watch watch(m_host);
    EXPECT_EQ(file->Restore(), bak::kOk);
    EXPECT_EQ(watch.Made(), std::vector<std::u16string>{});
    EXPECT_TRUE(m_host.Messages().Recorded().empty());
    EXPECT_TRUE(m_host.MessageBox().Shown().empty());
    EXPECT_EQ(m_printer.SentBlocks(), (std::vector<ByteString>{logo, settings}));
}

// A restore that cannot complete ends with a code of the Parts' tables, at
// once and without a question.
TEST_F(SiblingCallerTest, FailedRestoresGiveOnlyTheDocumentedCodes) {
    const std::u16string path = Backup();
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
    struct Case {
        const char* name;
        std::function<void(IBakFile&)> spoil;  // after Open
        int code;
    };
    const Case cases[] = {
        {"no engine", [](IBakFile& f) { f.SetProperty(bak::kPropEngine, 0); }, bak::kErrBadArgument},
        {"the printer takes nothing",
         [this](IBakFile&) {
             m_engine.ScriptWrites([](const sim::WriteCall&) -> std::optional<sim::WriteOutcome> {
                 return sim::WriteOutcome{host::kEngineNoConnection, 0u, 0u, 0u};
             });
         },
         bak::kErrPrinterFailed},
        {"the file is gone", [&](IBakFile&) { ASSERT_TRUE(platform::RemoveFile(path)); },
         bak::kErrDamagedFile},
        {"the file is cut short in its table",
         [&](IBakFile&) { ASSERT_TRUE(platform::WriteWholeFile(path, bytes.substr(0, 140))); },
         bak::kErrReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
        IBakFile* file = OpenForRestore(path);
        ASSERT_NE(file, nullptr);
        c.spoil(*file);
        Watch watch(m_host);
        const int r = file->Restore();
        EXPECT_EQ(r, c.code);
        EXPECT_NE(std::find(std::begin(kRestoreCodes), std::end(kRestoreCodes), r), std::end(kRestoreCodes));
        EXPECT_EQ(watch.Made(), std::vector<std::u16string>{});
        EXPECT_TRUE(m_host.MessageBox().Shown().empty());
        m_engine.ScriptWrites(nullptr);
    }
}

}  // namespace
}  // namespace qnu::test
