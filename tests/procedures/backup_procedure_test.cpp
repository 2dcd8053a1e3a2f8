/*
 * Runs whole backups against a simulated printer host and its sibling modules, then checks the
 * result code, the order of the stored blocks, the failure record, the progress calls and the
 * bytes of the saved file. Scenario connects every source so that an unchanged one yields a
 * complete backup; each case then alters one or two sources or options before calling Backup. The
 * last two tests call the logo reader and the network settings rewrite directly. Expected files
 * are put together here by hand, with a separate checksum, so that an error in the code under test
 * is not repeated in the expectation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "device/device_bytes.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/backup.h"
#include "sim_host.h"
#include "support/temp_dir.h"

#include "device/json_parser.h"
#include "procedures/file_procedures.h"

namespace qnu {
namespace {

ByteString Bytes(std::string_view text) {
    return ByteString(text);
}

ByteString Concat(std::initializer_list<ByteString> parts) {
    ByteString out;
    for (const auto& p : parts) out.append(p);
    return out;
}

// A logo file of logo file kind 1 (NV graphics) of `size` bytes.
std::string GraphicsLogo(std::size_t size) {
    // The three leading bytes are what marks the file as kind 1; the rest is filler that varies by
    // position, so shifted or lost bytes show. A size of 100 gives 97 letters starting at 'd', and
    // a size below 3 still gives the 3 bytes.
    std::string logo = "\x1D\x28\x4C";
    while (logo.size() < size) logo.push_back(static_cast<char>('a' + logo.size() % 26));
    return logo;
}

// What the network sibling delivers. Because Validity_Select is "Enable", the backup must drop
// ServerCertListIndex before it stores the text.
constexpr std::string_view kNetworkJson =
    R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"}},)"
    R"("NwDevInfo":{"IpAddress":"10.1.2.3"},"SslTlsCfg":{"Protocol":"TLS1.2","ServerCertListIndex":"2"}}})";
// Compared byte for byte once framed, so the member order and the absence of spaces matter here.
constexpr std::string_view kNetworkJsonStored =
    R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"}},)"
    R"("NwDevInfo":{"IpAddress":"10.1.2.3"},"SslTlsCfg":{"Protocol":"TLS1.2"}}})";

// The progress callback is a plain function and cannot capture anything, so its calls are
// collected in a global. A test clears it before each run it looks at.
std::vector<int> g_progress;
// The 77 has to match the user value the progress test sets; it shows that the value reaches the
// callback unchanged.
void QNU_BAKAPI RecordProgress(int percent, std::intptr_t userValue) {
    g_progress.push_back(percent);
    EXPECT_EQ(userValue, 77);
}

// The simulated host with a full set of sources: a logo file, sibling
// settings and further data, network settings, web contents, host data and
// three certificates; and a version-2 file object set up as the backup
// command sets it.
struct Scenario {
    // Sources are set up first and then handed to the file as properties, in the way a command
    // would before calling Backup. A test changes the finished scenario afterwards, so a later
    // SetProperty with 0 takes a source away again.
    Scenario() {
        host.Install();
        logoPath = dir.File(u"logo.zkf");
        EXPECT_TRUE(platform::WriteWholeFile(logoPath, GraphicsLogo(100)));

        settings = &host.AddSibling(u"QNUSettings.dll");
        settings->SettingsBlock(Bytes("sibling settings"));
        further = &host.AddSibling(u"QNUFurther.dll");
        further->FurtherBlock(Bytes("further data"));
        certificates = &host.AddSibling(u"QNUCertificates.dll");
        // One sibling delivers three certificates, which become three separate 5/1 blocks in this
        // order.
        certificates->Certificates({Bytes("cert-one"), Bytes("cert-two"), Bytes("cert-three")});
        network = &host.AddNetworkSibling(std::string(kNetworkJson));
        // Web contents and host data come from the host's module calls, not from a sibling, so
        // they are queued by target.
        host.ModuleCalls().Queue(host::kTargetWebContents, Bytes("web contents"));
        host.ModuleCalls().Queue(host::kTargetHostData, Bytes("host data"));

        Set(bak::kPropPrinterSettings, &host.PrinterSettings());
        Set(bak::kPropSupplementary, &host.Supplementary());
        Set(bak::kPropLogoPath, logoPath.c_str());
        Set(bak::kPropFallbackModel, "QN-Fallback");
        file.SetProperty(bak::kPropPluginTable, static_cast<std::intptr_t>(host.Plugins().Address()));
        // Selects where certificates come from: 1 asks the siblings, -1 the host, 0 leaves them
        // out, and 2 is a sibling mode that first needs an exchange prepared by the
        // printer-settings document.
        file.SetProperty(bak::kPropCertificates, 1);
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(host.Window()));
    }

    template <class T>
    void Set(int type, T* value) {
        // Properties hold one integer each, so a pointer travels as its address. Plain numbers go
        // to SetProperty directly.
        file.SetProperty(type, reinterpret_cast<std::intptr_t>(value));
    }

    // The table as "kind/sub-id" words, without the end marker.
    std::string Blocks() const {
        // Gives for example "1/1 6/1" for a logo followed by further data, and an empty string
        // when nothing was stored. The order is that of the table, so comparing the text also
        // checks the sequence of the steps.
        std::string out;
        for (const auto& e : file.Table()) {
            if (e.IsEndMarker()) break;
            if (!out.empty()) out += ' ';
            out += std::to_string(e.m_kind) + "/" + std::to_string(e.m_subId);
        }
        return out;
    }

    // Members are destroyed in reverse order: the file goes first, while the host and the logo
    // path whose addresses it was given still exist, and the folder goes last. Keep the file at
    // the end.
    test::TempDir dir;
    std::u16string logoPath;
    sim::SimHost host;
    // These point at objects the host returned by reference; a Scenario does not delete them. They
    // let a test change the answers of one sibling.
    sim::SimSibling* settings = nullptr;
    sim::SimSibling* further = nullptr;
    sim::SimSibling* certificates = nullptr;
    sim::SimSibling* network = nullptr;
    CBakFileV2 file{&procedures::FileProcedures()};
};

class BackupProcedure : public testing::Test {
protected:
    // Pauses are counted on this clock instead of being waited for. It is declared before the
    // scoped object that installs it, so it outlives that object.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_useClock{m_clock};
};

// An independent reading of a saved version-2 file.
struct SavedFile {
    std::string bytes;
    std::uint32_t U32(std::size_t at) const {
        // Each char passes through uint8_t first, because a signed char of 0x80 or more would
        // spread its sign over the higher bytes. The top byte is widened to 32 bits unsigned
        // before the shift, as 0x80 << 24 does not fit an int. The caller must make sure that at +
        // 3 lies inside the file.
        return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
    }
    std::string Field(std::size_t at, std::size_t size) const { return bytes.substr(at, size); }
};

std::uint32_t Bzip2Crc(std::string_view data) {
    // Works from the top bit down: each byte enters at bits 24 to 31, and eight shifts follow,
    // with the polynomial applied whenever a 1 falls out. The reflected CRC-32 of zip files gives
    // other values for the same data. Empty data gives 0, as the all-ones start is inverted at the
    // end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

TEST_F(BackupProcedure, AFullBackupSavesTheDocumentedFile) {
    Scenario s;
    ASSERT_EQ(s.file.Backup(), bak::kOk);
    const std::u16string path = s.dir.File(u"QN-P40VI.BAK");
    ASSERT_EQ(s.file.Save(path), bak::kOk);
    SavedFile saved;
    ASSERT_TRUE(platform::ReadWholeFile(path, &saved.bytes));

    // The expected blocks are listed in the order the backup stores them. That order is part of
    // the format check, since table and data area are both compared by position.
    const auto& profile = s.host.Profile();
    struct Block {
        int kind, subId;
        ByteString bytes;
    } expected[] = {
        {1, 1, Concat({device::LogoClearCommand(), Bytes(GraphicsLogo(100))})},
        {6, 1, Bytes("further data")},
        {2, 2, sim::SimPrinterSettingsDocument::FrameCurrentSettings(profile.settingsJson)},
        {2, 1, profile.supplementary1},
        {5, 2, Bytes("web contents")},
        {5, 3, Bytes("host data")},
        {5, 1, Bytes("cert-one")},
        {5, 1, Bytes("cert-two")},
        {5, 1, Bytes("cert-three")},
        {4, 2, sim::SimPrinterSettingsDocument::FrameJsonCommand(kNetworkJsonStored)},
        {4, 1, Bytes("sibling settings")},
        {3, 1, profile.supplementary2},
    };
    // The end marker takes a table entry too: 12 blocks make n = 13.
    const std::size_t n = std::size(expected) + 1;
    // 120 bytes of header, 6 for each entry and 4 for the checksum: 124 + 6 * 13 = 202. The header
    // stores this in its first two bytes, which is why only the low 16 bits are compared.
    const std::size_t dataOffset = 124 + 6 * n;

    // Header.
    EXPECT_EQ(saved.U32(0) & 0xFFFF, dataOffset);
    EXPECT_EQ(saved.bytes[2], 2);
    // Text fields have a fixed width and are filled up with zeros: 30 bytes at 4, 36 and 88, and
    // 20 at 68, where 16 characters leave 4 zeros. The profile's texts must not exceed 30
    // characters, or the padding length here would wrap around.
    EXPECT_EQ(saved.Field(4, 30), profile.typeName + std::string(30 - profile.typeName.size(), '\0'));
    EXPECT_EQ(saved.Field(36, 30), profile.firmware + std::string(30 - profile.firmware.size(), '\0'));
    EXPECT_EQ(saved.Field(68, 20), std::string("12/22/2026 09:30") + std::string(4, '\0'));
    EXPECT_EQ(saved.Field(88, 30), profile.language + std::string(30 - profile.language.size(), '\0'));

    // Table, end marker, CRC and data area.
    std::string data;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        // An entry is the kind, the sub-id and a 32-bit length. The network block, entry 9, is
        // thus found at 120 + 54 = 174.
        const std::size_t at = 120 + 6 * i;
        EXPECT_EQ(saved.bytes[at], expected[i].kind) << i;
        EXPECT_EQ(saved.bytes[at + 1], expected[i].subId) << i;
        EXPECT_EQ(saved.U32(at + 2), expected[i].bytes.size()) << i;
        // Entries carry no offset, so a block's place follows only from the lengths before it.
        // Joining the blocks in table order therefore has to give the data area exactly.
        data.append(expected[i].bytes.view());
    }
    EXPECT_EQ(saved.Field(120 + 6 * (n - 1), 6), std::string(6, '\0'));
    // The checksum follows the end marker, at 120 + 78 = 198, and covers the data area alone, not
    // the header or the table.
    EXPECT_EQ(saved.U32(120 + 6 * n), Bzip2Crc(data));
    ASSERT_EQ(saved.bytes.size(), dataOffset + data.size());
    EXPECT_EQ(saved.bytes.substr(dataOffset), data);

    // The file opens as a version-2 file with the same blocks.
    CBakFileManager manager(&procedures::FileProcedures());
    WideTextRef ref{path.c_str()};
    IBakFile* opened = manager.Open(ref);
    ASSERT_NE(opened, nullptr);
    ByteString block;
    EXPECT_EQ(opened->ReadContent(4, 2, block), bak::kOk);
    // Index 9 is the 4/2 row above, the block the backup rewrites. A row added before it moves
    // this index.
    EXPECT_EQ(block, expected[9].bytes);
}

TEST_F(BackupProcedure, ProgressMarksReportTheRangeAndPauseOnlyWithACallback) {
    Scenario s;
    CBakFileV2& file = s.file;
    // The marks are spread over the range from 10 to 80, a span of 70, instead of running from 0
    // to 100.
    file.SetProperty(bak::kPropProgressStart, 10);
    file.SetProperty(bak::kPropProgressEnd, 80);
    file.SetProperty(bak::kPropUserValue, 77);
    ASSERT_EQ(file.Backup(), bak::kOk);
    // With no callback there is nobody to show progress to, so the backup must not spend time on
    // pauses.
    EXPECT_EQ(m_clock.SleepCount(), 0u);

    g_progress.clear();
    file.SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(&RecordProgress));
    ASSERT_EQ(file.Backup(), bak::kOk);
    // These are 10, 20, 30, 50, 60, 65 and 70 percent of the span, rounded down: 65 percent is
    // 45.5, and 10 + 45.5 gives 55. The end value 80 is not reported by the backup itself.
    EXPECT_EQ(g_progress, (std::vector<int>{17, 24, 31, 45, 52, 55, 59}));
    // One pause for each of the seven marks. The clock keeps adding up, so this has to be checked
    // before the next run.
    EXPECT_EQ(m_clock.SleepCount(), 7u);
    EXPECT_EQ(m_clock.SleptMs(), 7u * kProgressPauseMs);

    g_progress.clear();
    file.SetProperty(bak::kPropPrinterSettingsOn, 0);
    ASSERT_EQ(file.Backup(), bak::kOk);
    // The marks 52 and 55 belong to the printer-settings steps and are missing when those are off.
    // The others keep their values; the range is not divided anew.
    EXPECT_EQ(g_progress, (std::vector<int>{17, 24, 31, 45, 59}));
}

// Which blocks a backup stores, and which code ends it, for the answers of
// the siblings and the host.
TEST_F(BackupProcedure, FailureAndSkipRules) {
    // The blocks of a complete backup in storage order, the same twelve the saved file is checked
    // for. Each case below states its own list against this one.
    const std::string all = "1/1 6/1 2/2 2/1 5/2 5/3 5/1 5/1 5/1 4/2 4/1 3/1";
    struct Case {
        const char* name;
        std::function<void(Scenario&)> setup;
        int result;
        // After a failure the table still holds what was stored before it, so the list shows how
        // far the backup came: further data refused leaves "1/1", as the logo comes first. A
        // source that is merely absent drops its own blocks and the steps after it go on, except
        // that without the supplementary document only the logo is stored.
        std::string blocks;
    } cases[] = {
        {"everything", [](Scenario&) {}, 0, all},
        {"no supplementary document: the logo alone",
         [](Scenario& t) { t.file.SetProperty(bak::kPropSupplementary, 0); }, 0, "1/1"},
        {"no logo file", [](Scenario& t) { t.file.SetProperty(bak::kPropLogoPath, 0); }, 0,
         "6/1 2/2 2/1 5/2 5/3 5/1 5/1 5/1 4/2 4/1 3/1"},
        {"printer settings off", [](Scenario& t) { t.file.SetProperty(bak::kPropPrinterSettingsOn, 0); }, 0,
         "1/1 2/2 2/1 5/2 5/3 5/1 5/1 5/1 3/1"},
        {"web contents off", [](Scenario& t) { t.file.SetProperty(bak::kPropWebContents, 0); }, 0,
         "1/1 6/1 2/2 2/1 5/3 5/1 5/1 5/1 4/2 4/1 3/1"},
        {"certificate selection 0", [](Scenario& t) { t.file.SetProperty(bak::kPropCertificates, 0); }, 0,
         "1/1 6/1 2/2 2/1 5/2 5/3 4/2 4/1 3/1"},
        {"certificate selection -1: the host's certificates",
         [](Scenario& t) {
             t.file.SetProperty(bak::kPropCertificates, -1);
             // Two queued items become two 5/1 blocks, and the three certificates of the sibling
             // are not asked for.
             t.host.ModuleCalls().Queue(host::kTargetCertificates, Bytes("host cert 1"));
             t.host.ModuleCalls().Queue(host::kTargetCertificates, Bytes("host cert 2"));
         },
         0, "1/1 6/1 2/2 2/1 5/2 5/3 5/1 5/1 4/2 4/1 3/1"},
        {"certificate selection -1, host refuses",
         [](Scenario& t) {
             t.file.SetProperty(bak::kPropCertificates, -1);
             // Nothing is queued for this target, so the refusal is the first answer the backup
             // gets. It ends there, after the web contents and host data.
             t.host.ModuleCalls().SetEndAnswer(host::kTargetCertificates, -7);
         },
         kErrBackupSource, "1/1 6/1 2/2 2/1 5/2 5/3"},
        {"no printer-settings document: its blocks are left out",
         [](Scenario& t) { t.file.SetProperty(bak::kPropPrinterSettings, 0); }, 0,
         "1/1 6/1 2/1 5/2 5/3 5/1 5/1 5/1 4/1 3/1"},
        {"no sibling module", [](Scenario& t) { t.file.SetProperty(bak::kPropPluginTable, 0); }, 0,
         "1/1 2/2 2/1 5/2 5/3 3/1"},
        {"further data refused", [](Scenario& t) { t.further->Fallback(host::kSiblingFurtherSize, -2); },
         kErrBackupSource, "1/1"},
        {"web contents: no data",
         [](Scenario& t) {
             // The constructor queued an item for this target, which has to go before the end
             // answer can be the first one seen. An answer of -6000 means there is no data: the
             // block is left out and the backup still succeeds.
             t.host.ModuleCalls().RemoveTarget(host::kTargetWebContents);
             t.host.ModuleCalls().SetEndAnswer(host::kTargetWebContents, -6000);
         },
         0, "1/1 6/1 2/2 2/1 5/3 5/1 5/1 5/1 4/2 4/1 3/1"},
        {"web contents: not supported",
         [](Scenario& t) { t.host.ModuleCalls().RemoveTarget(host::kTargetWebContents); }, 0,
         "1/1 6/1 2/2 2/1 5/3 5/1 5/1 5/1 4/2 4/1 3/1"},
        {"web contents: failure",
         [](Scenario& t) {
             sim::HostItem item;
             // Unlike -6000 above, -7 is a real failure and ends the backup before the 5/2 block
             // is stored.
             item.announceResult = -7;
             t.host.ModuleCalls().RemoveTarget(host::kTargetWebContents);
             t.host.ModuleCalls().Queue(host::kTargetWebContents, item);
         },
         kErrBackupSource, "1/1 6/1 2/2 2/1"},
        {"host data: failure",
         [](Scenario& t) {
             t.host.ModuleCalls().RemoveTarget(host::kTargetHostData);
             // For host data an answer of 0 is a failure, not an empty block.
             t.host.ModuleCalls().SetEndAnswer(host::kTargetHostData, 0);
         },
         kErrBackupSource, "1/1 6/1 2/2 2/1 5/2"},
        {"a certificate sibling fails: its code ends the backup",
         [](Scenario& t) { t.certificates->Fallback(host::kSiblingCertificateSize, -3); }, -3,
         "1/1 6/1 2/2 2/1 5/2 5/3"},
        {"a certificate sibling never delivers",
         [](Scenario& t) { t.certificates->Fallback(host::kSiblingCertificateSize, sim::SizeReply(0)); },
         kErrCertificateNeverDelivered, "1/1 6/1 2/2 2/1 5/2 5/3"},
        {"certificate step refused at its start is ignored",
         [](Scenario& t) { t.settings->Fallback(host::kSiblingCertificatesBegin, -4); }, 0, all},
        {"network settings refused", [](Scenario& t) { t.network->Fallback(host::kSiblingAddSettings, -2); },
         kErrBackupSource, "1/1 6/1 2/2 2/1 5/2 5/3 5/1 5/1 5/1"},
        {"sibling settings refused",
         [](Scenario& t) { t.settings->Fallback(host::kSiblingSettingsSize, -4); }, kErrBackupSource,
         "1/1 6/1 2/2 2/1 5/2 5/3 5/1 5/1 5/1 4/2"},
        {"logo file missing", [](Scenario& t) { t.Set(bak::kPropLogoPath, u"/nonexistent/logo.zkf"); },
         kErrLogoFile, ""},
        {"logo file is a text file",
         [](Scenario& t) { ASSERT_TRUE(platform::WriteWholeFile(t.logoPath, "just text")); }, kErrLogoFile,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a complete scenario, as a run uses up queued answers and changes
        // the file's table.
        Scenario s;
        // An ASSERT inside a setup function leaves only that function. The backup below runs all
        // the same, so a failed setup can show up as a second failure here.
        c.setup(s);
        // A host or sibling that refuses is reported as kErrBackupSource, but the code of a
        // failing certificate sibling, such as -3, comes through unchanged.
        EXPECT_EQ(s.file.Backup(), c.result);
        EXPECT_EQ(s.Blocks(), c.blocks);
    }
}

// What the file keeps beside the code: which part failed, how, and whose
// answer it was, as "part fault source answer [sibling] [path]".
TEST_F(BackupProcedure, TheResultRecordNamesThePartThatFailedAndHow) {
    using procedures::BackupFault;
    using procedures::BackupPart;
    using procedures::BackupSource;
    // Turns the record into one line, so that a mismatch shows all fields at once. Sibling and
    // path are added only when they are set.
    auto describe = [](const procedures::BackupResult& r) {
        if (!r.HasFailedPart()) return std::string("none");
        std::string out = std::to_string(static_cast<int>(r.failedPart)) + " " +
                          std::to_string(static_cast<int>(r.fault)) + " " +
                          std::to_string(static_cast<int>(r.source)) + " " + std::to_string(r.answer);
        if (!r.sibling.empty()) out += " " + WideToUtf8(r.sibling);
        if (!r.path.empty()) out += " " + WideToUtf8(r.path);
        return out;
    };
    // Must build its text in the same field order as describe above. The rest is the sibling's
    // name or the path, whichever the case expects.
    auto expect = [](BackupPart part, BackupFault fault, BackupSource source, int answer,
                     std::string rest = {}) {
        std::string out = std::to_string(static_cast<int>(part)) + " " +
                          std::to_string(static_cast<int>(fault)) + " " +
                          std::to_string(static_cast<int>(source)) + " " + std::to_string(answer);
        return rest.empty() ? out : out + " " + rest;
    };
    test::TempDir logos;
    // Kept outside the scenarios because a setup function passes on the address of this text; it
    // has to stay valid while the backup runs.
    const std::u16string missing = logos.File(u"missing.zkf");
    struct Case {
        const char* name;
        std::function<void(Scenario&)> setup;
        int result;
        std::string record;  // "logo" stands for the scenario's logo path
    } cases[] = {
        {"everything", [](Scenario&) {}, 0, "none"},
        {"printer down: the host's web contents answer -7",
         [](Scenario& t) {
             sim::HostItem item;
             // An answer of -7 is recorded as Unreachable, whoever gave it, while other codes such
             // as -2, -3 or 0 count as Answered. The answer itself is kept in both cases.
             item.announceResult = -7;
             t.host.ModuleCalls().RemoveTarget(host::kTargetWebContents);
             t.host.ModuleCalls().Queue(host::kTargetWebContents, item);
         },
         kErrBackupSource, expect(BackupPart::WebContents, BackupFault::Unreachable, BackupSource::Host, -7)},
        {"the host's data manager answers 0",
         [](Scenario& t) {
             t.host.ModuleCalls().RemoveTarget(host::kTargetHostData);
             t.host.ModuleCalls().SetEndAnswer(host::kTargetHostData, 0);
         },
         kErrBackupSource, expect(BackupPart::HostData, BackupFault::Answered, BackupSource::Host, 0)},
        {"host certificates: printer down",
         [](Scenario& t) {
             t.file.SetProperty(bak::kPropCertificates, -1);
             t.host.ModuleCalls().SetEndAnswer(host::kTargetCertificates, -7);
         },
         kErrBackupSource,
         expect(BackupPart::Certificates, BackupFault::Unreachable, BackupSource::Host, -7)},
        {"further data refused by a sibling",
         [](Scenario& t) { t.further->Fallback(host::kSiblingFurtherSize, -2); }, kErrBackupSource,
         expect(BackupPart::SiblingData, BackupFault::Answered, BackupSource::Sibling, -2, "QNUFurther.dll")},
        {"a certificate sibling fails",
         [](Scenario& t) { t.certificates->Fallback(host::kSiblingCertificateSize, -3); }, -3,
         expect(BackupPart::Certificates, BackupFault::Answered, BackupSource::Sibling, -3,
                "QNUCertificates.dll")},
        {"a certificate sibling never delivers",
         [](Scenario& t) { t.certificates->Fallback(host::kSiblingCertificateSize, sim::SizeReply(0)); },
         kErrCertificateNeverDelivered,
         expect(BackupPart::Certificates, BackupFault::NeverDelivered, BackupSource::Sibling, -7,
                "QNUCertificates.dll")},
        {"certificate mode 2: the document refuses the exchange",
         [](Scenario& t) {
             t.file.SetProperty(bak::kPropCertificates, 2);
             t.certificates->CertificatesMode2({Bytes("cert")});
             // The document says no with a 0, but the record names the host as unreachable with
             // the answer -7, and the backup ends with a code of its own for the exchange.
             t.host.PrinterSettings().SetPrepareExchangeResult(0);
         },
         kErrExchangeFailed,
         expect(BackupPart::Certificates, BackupFault::Unreachable, BackupSource::Host, -7)},
        {"network settings refused by a sibling",
         [](Scenario& t) { t.network->Fallback(host::kSiblingAddSettings, -2); }, kErrBackupSource,
         expect(BackupPart::NetworkSettings, BackupFault::Answered, BackupSource::Sibling, -2,
                "QNUNetwork.dll")},
        {"sibling settings: printer down",
         [](Scenario& t) { t.settings->Fallback(host::kSiblingSettingsSize, -7); }, kErrBackupSource,
         expect(BackupPart::SiblingSettings, BackupFault::Unreachable, BackupSource::Sibling, -7,
                "QNUSettings.dll")},
        // The module never writes a file its restore would refuse.
        {"sibling settings larger than the restore sends",
         [](Scenario& t) {
             ByteString large;
             // One byte more than the limit, the smallest size that must be refused. The sibling
             // answered properly, so the record names no source and the answer 0.
             ASSERT_TRUE(large.resize(device::kMaxSettingsBlockBytes + 1));
             t.settings->SettingsBlock(std::move(large));
         },
         kErrBackupSource, expect(BackupPart::SiblingSettings, BackupFault::TooLarge, BackupSource::None, 0)},
        {"logo file missing", [&](Scenario& t) { t.Set(bak::kPropLogoPath, missing.c_str()); }, kErrLogoFile,
         expect(BackupPart::Logo, BackupFault::CannotOpen, BackupSource::None, 0, WideToUtf8(missing))},
        {"logo file is a text file",
         [](Scenario& t) { ASSERT_TRUE(platform::WriteWholeFile(t.logoPath, "just text")); }, kErrLogoFile,
         expect(BackupPart::Logo, BackupFault::NotALogo, BackupSource::None, 0, "logo")},
        {"logo file cannot be read",
         [](Scenario& t) {
             // The hook runs after this setup function has returned, so the counter and the path
             // are captured by value. The lambda is mutable because it counts in its own copy.
             int reads = 0;
             const std::u16string logo = t.logoPath;
             platform::SetFileFaultHook([reads, logo](platform::FileOp op, std::u16string_view path) mutable {
                 // The count is raised only for reads of the logo, as && stops earlier for
                 // anything else. The first read passes and the second fails, so the file is
                 // opened and begun before the error, which gives ReadFailed instead of
                 // CannotOpen.
                 return op == platform::FileOp::Read && path == logo && ++reads == 2;
             });
         },
         kErrLogoRead, expect(BackupPart::Logo, BackupFault::ReadFailed, BackupSource::None, 0, "logo")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        c.setup(s);
        EXPECT_EQ(s.file.Backup(), c.result);
        // Cleared right after the run, before the second backup below and the next case read their
        // own logo files.
        platform::SetFileFaultHook(nullptr);
        std::string want = c.record;
        // The folder's name is known only once the scenario exists, so the placeholder is filled
        // in here. Cutting four characters keeps the space before it.
        if (want.ends_with(" logo")) want.replace(want.size() - 4, 4, WideToUtf8(s.logoPath));
        EXPECT_EQ(describe(s.file.LastBackupResult()), want);
        // The next backup that succeeds leaves nothing of it.
        if (c.result != 0) {
            Scenario again;
            // Plants the old failure in a fresh scenario: a backup that succeeds has to clear the
            // record, not just leave it unwritten.
            again.file.SetBackupResult(s.file.LastBackupResult());
            EXPECT_EQ(again.file.Backup(), 0);
            EXPECT_FALSE(again.file.LastBackupResult().HasFailedPart());
        }
    }
}

TEST_F(BackupProcedure, OptionsDecideWhatIsAskedFor) {
    Scenario s;
    s.file.SetProperty(bak::kPropWebContents, 0);
    s.file.SetProperty(bak::kPropCertificates, 0);
    ASSERT_EQ(s.file.Backup(), bak::kOk);
    for (const auto& m : s.host.Messages().Recorded(host::kMsgCallModule)) {
        // The target of a module call is in wParam above the low 8 bits. The host must not even be
        // asked for web contents when they are switched off.
        EXPECT_NE(m.wParam >> 8, static_cast<std::uintptr_t>(host::kTargetWebContents));
    }
    // Selection 0 stores no certificates, yet the siblings still get the call that opens this
    // step; only the requests for certificate sizes are left out.
    EXPECT_EQ(s.settings->CallCount(host::kSiblingCertificatesBegin), 1u);  // still told
    EXPECT_EQ(s.certificates->CallCount(host::kSiblingCertificateSize), 0u);
}

TEST_F(BackupProcedure, ALogoReadErrorEndsTheBackupBeforeAnythingElse) {
    Scenario s;
    int reads = 0;
    const std::u16string logo = s.logoPath;
    // Capturing by reference is enough here, since the hook is cleared before the counter and the
    // path go out of scope.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view path) {
        return op == platform::FileOp::Read && path == logo && ++reads == 2;
    });
    EXPECT_EQ(s.file.Backup(), kErrLogoRead);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(s.Blocks(), "");
    // The logo is read before any message goes to the host, so an unreadable file costs no
    // exchange with the printer.
    EXPECT_TRUE(s.host.Messages().Recorded().empty());
}

TEST(BackupLogo, TheLogoKindDecidesTheBlock) {
    test::TempDir dir;
    struct Case {
        std::string content;
        int result;
        int kind;
        // A kind 1 logo gets the 10-byte clear command in front: 100 + 10 = 110, and 3 + 20 + 10 =
        // 33. Kind 2 is stored as it is, 3 + 10 = 13. A refused file leaves an empty block and
        // kind 0.
        std::size_t blockSize;
    } cases[] = {
        {GraphicsLogo(100), kBackupOk, 1, 110},
        {"\x1D\x38\x4C" + std::string(20, 'g'), kBackupOk, 1, 33},
        {std::string("\x1C\x71\x00", 3) + std::string(10, 'b'), kBackupOk, 2, 13},
        {"\x1C\x71", kErrLogoFile, 0, 0},  // fewer than 3 bytes
        {"\x1D\x28\x4D", kErrLogoFile, 0, 0},
        {"plain text", kErrLogoFile, 0, 0},
        {"", kErrLogoFile, 0, 0},
    };
    for (const auto& c : cases) {
        const auto path = dir.File(u"logo.bin");
        ASSERT_TRUE(platform::WriteWholeFile(path, c.content));
        ByteString block;
        // No case expects 9, so a result of 0 proves that the function set the kind itself, even
        // when it refused the file.
        std::uint8_t kind = 9;
        EXPECT_EQ(ReadLogoBlock(path, block, kind), c.result) << c.content;
        EXPECT_EQ(kind, c.kind) << c.content;
        EXPECT_EQ(block.size(), c.blockSize) << c.content;
        if (c.kind == 1) {
            EXPECT_EQ(ByteString(block.data(), 10), device::LogoClearCommand());
            EXPECT_EQ(block.view().substr(10), c.content);
        } else if (c.kind == 2) {
            EXPECT_EQ(block.view(), c.content);
        }
    }
    ByteString block;
    std::uint8_t kind = 0;
    EXPECT_EQ(ReadLogoBlock(dir.File(u"missing.zkf"), block, kind), kErrLogoFile);
}

TEST(BackupNetworkSettings, OnlyAutomaticCertificateUpdateReframesTheBlock) {
    auto framed = [](std::string_view json) {
        return sim::SimPrinterSettingsDocument::FrameJsonCommand(json);
    };
    // The full input: the update is enabled and the member to be dropped is present. Comparing
    // whole framed blocks checks the command header along with the text.
    const ByteString enable = framed(kNetworkJson);
    EXPECT_EQ(ReframeNetworkSettings(enable), framed(kNetworkJsonStored));

    // Enabled without the member: written anew in compact form all the same.
    const ByteString spaced =
        framed(R"({ "Setting" : {"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"}}}})");
    EXPECT_EQ(ReframeNetworkSettings(spaced),
              framed(R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"}}}})"));

    // Each of these must come back byte for byte. The first still has its ServerCertListIndex
    // because the update is disabled; the next two show that only the exact text "Enable" counts,
    // not another case or a number. The rest cannot be parsed or are too short to hold a command,
    // and are passed on instead of being reported as an error.
    const ByteString unchanged[] = {
        framed(
            R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Disable"}},"SslTlsCfg":{"ServerCertListIndex":"2"}}})"),
        framed(R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"enable"}}}})"),
        framed(R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":1}}}})"),
        framed(R"({"Setting":{"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Enable"})"),  // cut short
        framed("not json"),
        ByteString{0x1D, 0x38, 0x49, 0x02},  // shorter than the command header
        ByteString(),
    };
    for (const auto& block : unchanged) EXPECT_EQ(ReframeNetworkSettings(block), block);
}

}  // namespace
}  // namespace qnu
