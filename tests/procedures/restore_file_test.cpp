// Restore through the file objects: CBakFileV1::Restore and CBakFileV2::Restore
// on files written to disk, against the printer model.
#include <gtest/gtest.h>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "device/json_parser.h"
#include "procedures/file_procedures.h"
#include "procedures/restore.h"
#include "procedures/restore_v2.h"
#include "restore_document.h"
#include "restore_fixture.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

using namespace qnu::procedures;

// Writes backup files to a temporary directory, opens them through CBakFileV1 or CBakFileV2, and
// restores them into the simulated printer. Configure hands the engine, progress range, settings
// document and optional password to the file object, and has to run between Open and a restore
// that is meant to send. Each test then compares the returned code with what the printer and
// engine saw. Several tests change the file on disk after Open, or make reads fail through the
// fault hook, to show that a bad file is refused before its first block goes out.
class RestoreFileTest : public RestoreFixture {
protected:
    // Pointers cross SetProperty as plain integers, so the compiler checks neither their type nor
    // their lifetime. Whatever is passed has to outlive the Restore call, which is why callers
    // with an engine of their own declare it before restoring. A null engine selects the
    // fixture's; a null password leaves that property untouched.
    void Configure(IBakFile& file, sim::host::ICommEngine* engine = nullptr, const char* password = nullptr) {
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(engine ? engine : &m_engine));
        file.SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(&ProgressLog::Record));
        file.SetProperty(bak::kPropUserValue, m_progress.User());
        file.SetProperty(bak::kPropProgressStart, 10);
        file.SetProperty(bak::kPropProgressEnd, 60);
        // The document is declared from the host's side, so its address has to go through AsModule
        // before it becomes an integer; a bare cast would lose that conversion unnoticed.
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(qnu::test::AsModule(&m_document)));
        if (password) file.SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>(password));
    }
    std::u16string Path(std::u16string_view name) const { return m_dir.File(name); }

    TempDir m_dir;
    RestoreDocument m_document;
};

// --- version 1 ------------------------------------------------------------

TEST_F(RestoreFileTest, V1SendsPresentBlocksAsStored) {
    // Progress starts at 10 and ends at 60, a span of 50. With two blocks the second report is 10
    // + 50 * 1 / 2 = 35; with one block there is just the 10. The present bytes are read
    // differently: a logo byte of 7 counts as present, while a settings byte of 2 does not.
    struct Case {
        const char* name;
        std::uint8_t logoPresent, settingsPresent;
        int expected;
        std::vector<int> progress;
        std::size_t sent;
    } cases[] = {
        {"settingsOnly", 0, 1, kRestoreOk, {10}, 1},
        {"both", 1, 1, kRestoreOk, {10, 35}, 2},
        {"logoOnlyAnyNonZero", 7, 0, kRestoreOk, {10}, 1},
        {"settingsByteTwoIsNotSent", 1, 2, kRestoreOk, {10}, 1},
        {"neither", 0, 0, kRestoreBadArgument, {}, 0},
    };
    const ByteString logo = Logo(50), settings = Bytes(70, 0x60);
    for (const Case& c : cases) {
        // A new printer and engine for each case, so that SentBlocks holds this case's blocks
        // alone. The progress log belongs to the fixture and has to be cleared by hand.
        sim::PrinterModel printer;
        sim::SimEngine engine(printer);
        m_progress.values.clear();
        WriteV1File(Path(u"v1.bak"), c.logoPresent, logo, c.settingsPresent, settings);
        CBakFileV1 file(&procedures::FileProcedures());
        ASSERT_EQ(file.Open(Path(u"v1.bak")), 0) << c.name;
        Configure(file, &engine);
        EXPECT_EQ(file.Restore(), c.expected) << c.name;
        EXPECT_EQ(m_progress.values, c.progress) << c.name;
        const auto sent = printer.SentBlocks();
        ASSERT_EQ(sent.size(), c.sent) << c.name;
        if (c.sent == 2) {
            EXPECT_TRUE(sent[0] == logo && sent[1] == settings);
        } else if (c.sent == 1) {
            EXPECT_TRUE(sent[0] == (c.logoPresent ? logo : settings)) << c.name;
        }
        // Filled with three bytes beforehand, so that an empty result proves the call cleared the
        // buffer and did not merely leave it alone.
        ByteString password = Bytes(3);
        file.GetRestoredPassword(password);
        EXPECT_TRUE(password.empty());
    }
}

TEST_F(RestoreFileTest, V1WithoutEngineOrFileSendsNothing) {
    WriteV1File(Path(u"v1.bak"), 1, Logo(50), 1, Bytes(70, 0x60));
    CBakFileV1 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v1.bak")), 0);
    EXPECT_EQ(file.Restore(), kRestoreBadArgument);  // no engine set
    Configure(file);
    // Restore goes back to the path on disk, so a file removed after a good Open is still noticed.
    // With the engine now set, the missing file is the one reason left for the failure.
    ASSERT_TRUE(platform::RemoveFile(Path(u"v1.bak")));
    EXPECT_EQ(file.Restore(), bak::kErrDamagedFile);
    EXPECT_EQ(m_engine.Clears(), 0u);
}

TEST_F(RestoreFileTest, V1BlockThatCannotBeReadStopsBeforeAnySend) {
    WriteV1File(Path(u"v1.bak"), 1, Logo(50), 1, Bytes(70, 0x60));
    CBakFileV1 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v1.bak")), 0);
    Configure(file);
    // The settings block now lies beyond the end of the (changed) file.
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(Path(u"v1.bak"), &image));
    // The image is 120 + 136 header bytes, 50 of logo and 70 of settings, 376 in all. Cut to 366,
    // it still holds the whole logo at 256 to 305, but the settings that start at 306 lack their
    // last 10 bytes.
    ASSERT_TRUE(platform::WriteWholeFile(Path(u"v1.bak"), image.substr(0, image.size() - 10)));
    EXPECT_EQ(file.Restore(), bak::kErrDamagedFile);  // the file is no longer the one opened
    EXPECT_EQ(m_engine.Clears(), 0u);                 // the logo was not sent either
}

// --- version 2 ------------------------------------------------------------

TEST_F(RestoreFileTest, V2RestoresInTableOrderAndRecordsTheNewPassword) {
    const std::string network =
        R"({"Setting":{"NwDevInfo":{"NewPassword":"TmV3Q29udGFpbmVy","OldPassword":""},"NwTcpip":{"IpAddress":"10.4.4.4"}}})";
    const std::vector<Content> contents = {
        {1, 2, Logo(300)},       {2, 2, Bytes(40, 0x50)},
        {5, 1, Bytes(60, 0x52)}, {4, 2, JsonCommand(network)},
        {4, 1, Bytes(30, 0x53)}, {3, 1, Bytes(20, 0x54)},
    };
    WriteV2File(Path(u"v2.bak"), contents);
    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v2.bak")), 0);
    // Two passwords are in play: this one is put into the network settings that go to the printer,
    // and the NewPassword stored in the file is what GetRestoredPassword hands back afterwards.
    Configure(file, nullptr, "UGFzc0NvbnRhaW5lcg==");
    EXPECT_EQ(file.Restore(), kRestoreOk);
    EXPECT_GE(Elapsed(), 45000u);  // the settle phase, in virtual time

    const auto sent = m_printer.SentBlocks();
    ASSERT_EQ(sent.size(), contents.size());
    // The contents are deliberately not sorted by kind (1, 2, 5, 4, 4, 3), so equality index by
    // index shows that the file's own order is followed.
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (i == 3) continue;  // the network settings carry the password now
        EXPECT_TRUE(sent[i] == contents[i].bytes) << i;
    }
    EXPECT_NE(sent[3].view().find("UGFzc0NvbnRhaW5lcg=="), std::string::npos);
    ByteString restored;
    file.GetRestoredPassword(restored);
    EXPECT_EQ(restored.view(), "TmV3Q29udGFpbmVy");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), "10.4.4.4");
    EXPECT_EQ(m_progress.values.size(), 7u + 50u);
}

TEST_F(RestoreFileTest, V2RecordsThePasswordAlsoWhenTheRestoreFails) {
    const std::string network = R"({"Setting":{"NwDevInfo":{"NewPassword":"TmV3Q29udGFpbmVy"}}})";
    WriteV2File(Path(u"v2.bak"), {{4, 2, JsonCommand(network)}});
    m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Refuse);
    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v2.bak")), 0);
    Configure(file, nullptr, "UGFzcw==");
    // The printer refuses the settings, yet the password read from the file has to be available
    // afterwards, so it cannot depend on the restore succeeding.
    EXPECT_EQ(file.Restore(), kRestoreCommFailed);
    ByteString restored;
    file.GetRestoredPassword(restored);
    EXPECT_EQ(restored.view(), "TmV3Q29udGFpbmVy");
}

TEST_F(RestoreFileTest, V2CommonNameFlagComesFromTheFile) {
    const std::string network =
        R"({"Setting":{"CertCfg":{"SelfSignedCertUpdate":{"CommonName":"p.local"}}}})";
    WriteV2File(Path(u"v2.bak"), {{4, 2, JsonCommand(network)}});
    m_printer.ReplyTo(sim::BlockClass::JsonSettings, sim::ReplyKind::Silent, -1);
    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v2.bak")), 0);
    Configure(file);
    // The common name in the block changes the outcome: in the fault matrix, network settings
    // without one that meet the same silence end in kRestoreNoVerdict. The wait here is at least 3
    // * 200000 = 600000 ms, which passes on the virtual clock and not in real time.
    EXPECT_EQ(file.Restore(), kRestoreStatusFailed);
    EXPECT_GE(Elapsed(), 3u * 200000u);
}

TEST_F(RestoreFileTest, V2BlockPastTheEndOfTheFileRefusesItBeforeAnySend) {
    WriteV2File(Path(u"v2.bak"), {{1, 2, Logo(50)}, {2, 2, Bytes(40, 0x50)}, {3, 1, Bytes(20, 0x54)}});
    // The table lies outside the CRC: the second block now claims more bytes than the file holds.
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(Path(u"v2.bak"), &image));
    // Skips the first table entry, then the kind and sub-id bytes of the second, to reach its
    // length. The bytes 0xF0 0x7F, low byte first, make 0x7FF0 = 32752 where the block has 40.
    const std::size_t length = kBakTableOffset + kBakEntrySize + 2;
    image[length] = static_cast<char>(0xF0);
    image[length + 1] = static_cast<char>(0x7F);
    ASSERT_TRUE(platform::WriteWholeFile(Path(u"v2.bak"), image));

    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v2.bak")), 0);  // the CRC still holds
    Configure(file);
    RestoreResult record;
    EXPECT_EQ(RestoreV2(file, &record), bak::kErrDamagedFile);
    EXPECT_TRUE(m_printer.SentBlocks().empty());
    EXPECT_EQ(m_engine.Clears(), 0u);
    EXPECT_TRUE(m_progress.values.empty());
    // What the command says why with: the file, not a part.
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::NotReadInFull);
    EXPECT_FALSE(record.HasFailedPart());
    EXPECT_EQ(record.partsTaken, 0);
    // The check the command makes before its question finds the same.
    CBakFileManager manager(&procedures::FileProcedures());
    // The check is given no engine and no printer settings, so it has to reach its answer from the
    // file alone.
    EXPECT_EQ(procedures::CheckFileForRestore(manager, manager.Open(Path(u"v2.bak"))),
              RestoreFileProblem::NotReadInFull);
}

TEST_F(RestoreFileTest, BlocksAreReadThroughOneOpenOfTheFileClosedAtTheEnd) {
    const std::vector<Content> contents = {
        {1, 2, Logo(300)}, {5, 1, Bytes(60, 0x52)}, {3, 1, Bytes(20, 0x54)}, {6, 1, Bytes(10, 0x55)}};
    WriteV2File(Path(u"v2.bak"), contents);
    WriteV1File(Path(u"v1.bak"), 1, Logo(50), 1, Bytes(70, 0x60));
    CBakFileV2 v2(&procedures::FileProcedures());
    CBakFileV1 v1(&procedures::FileProcedures());
    ASSERT_EQ(v2.Open(Path(u"v2.bak")), 0);
    ASSERT_EQ(v1.Open(Path(u"v1.bak")), 0);
    // Both files go to the same printer, so this order decides the record: the four version-2
    // blocks first, then the two of version 1.
    for (IBakFile* file : std::initializer_list<IBakFile*>{&v2, &v1}) {
        Configure(*file);
        int opens = 0;
        // Returning false lets the operation go ahead, so this hook merely counts. It refers to a
        // local of the loop body and has to be removed before that goes out of scope.
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
            opens += op == platform::FileOp::OpenRead;
            return false;
        });
        EXPECT_EQ(file->Restore(), kRestoreOk);
        platform::SetFileFaultHook(nullptr);
        EXPECT_EQ(opens, 1);
    }
    const auto sent = m_printer.SentBlocks();
    ASSERT_EQ(sent.size(), contents.size() + 2);
    for (std::size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(sent[i] == contents[i].bytes) << i;

    // A read that fails after the table's refuses the file before anything
    // is sent, and the file is closed all the same.
    int reads = 0;
    // The first read succeeds and each later one fails. The operation is tested before the counter
    // is raised, so opens and other operations do not use up the one good read. The counter is set
    // back to 0 before the version-1 run for the same reason.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
        return op == platform::FileOp::Read && ++reads > 1;
    });
    Configure(v2);
    RestoreResult record;
    EXPECT_EQ(RestoreV2(v2, &record), bak::kErrDamagedFile);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::NotReadInFull);
    reads = 0;
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
        return op == platform::FileOp::Read && ++reads > 1;
    });
    Configure(v1);
    EXPECT_NE(RestoreV1(v1, &record), kRestoreOk);
    platform::SetFileFaultHook(nullptr);
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::NotReadInFull);
    EXPECT_EQ(m_printer.SentBlocks().size(), sent.size());
    // On a platform that refuses to remove an open file, this fails if the aborted restore left
    // its handle behind.
    EXPECT_TRUE(platform::RemoveFile(Path(u"v2.bak")));
    EXPECT_TRUE(platform::RemoveFile(Path(u"v1.bak")));
}

TEST_F(RestoreFileTest, APrinterSettingsBlockAboveTheLimitIsRefusedBeforeAnythingIsSent) {
    // A logo, then network settings one byte longer than the module takes:
    // a JSON settings command whose text is one long string. The file is
    // written in pieces, so the test never holds the block.
    constexpr std::size_t kLength = device::kMaxSettingsBlockBytes + 1;
    // Hands out the bytes on demand: index 0 is the logo, any other index the large settings
    // block. The sizes have to match those given to AddStreamedBlock. Copy returns -1 as soon as
    // the sink refuses a piece.
    class Source final : public BakBlockSource {
    public:
        int Copy(std::size_t index, BakBlockSink& sink) noexcept override {
            if (index == 0) {
                const ByteString logo = Logo(300);
                return sink.Put(logo.data(), logo.size()) ? 0 : -1;
            }
            // The length field is four bytes, low byte first, and counts what follows it, hence
            // kLength less the three command bytes and the field's own four. The zero byte is
            // added as a std::string because a zero inside a literal would end it early.
            const std::string head =
                "\x1D\x38\x49" + std::string(1, static_cast<char>((kLength - 7) & 0xFF)) +
                static_cast<char>(((kLength - 7) >> 8) & 0xFF) +
                static_cast<char>(((kLength - 7) >> 16) & 0xFF) + static_cast<char>((kLength - 7) >> 24) +
                "\x32" + std::string(1, '\0') + R"({"Setting":{"Blob":")";
            const std::string tail = R"("}})";
            const std::string filler(256 * 1024, 'x');
            if (!sink.Put(head.data(), head.size())) return -1;
            // The filler takes what head and tail leave, so the three add up to exactly kLength;
            // the last piece is shortened to fit.
            for (std::size_t left = kLength - head.size() - tail.size(); left > 0;) {
                const std::size_t n = std::min(left, filler.size());
                if (!sink.Put(filler.data(), n)) return -1;
                left -= n;
            }
            return sink.Put(tail.data(), tail.size()) ? 0 : -1;
        }
    } source;
    CBakFileV2 made(&procedures::FileProcedures());
    // Kind, sub-id and length are declared first, the image is completed, and only SaveStreamed
    // then pulls the bytes from the source.
    ASSERT_TRUE(made.AddStreamedBlock(1, 2, 300));
    ASSERT_TRUE(made.AddStreamedBlock(4, 2, static_cast<std::uint32_t>(kLength)));
    ASSERT_TRUE(made.CompleteImage("QN-P40VI", "1.0", "EN"));
    ASSERT_EQ(made.SaveStreamed(Path(u"large.bak"), source), 0);

    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"large.bak")), 0);
    Configure(file, nullptr, "UGFzc0NvbnRhaW5lcg==");
    // Other modules get a code of the file classes; the command's record says why.
    EXPECT_EQ(file.Restore(), bak::kErrNotSupported);
    RestoreResult record;
    EXPECT_EQ(RestoreV2(file, &record), bak::kErrNotSupported);
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::BlockTooLarge);
    EXPECT_TRUE(m_printer.SentBlocks().empty());
    EXPECT_EQ(m_engine.Clears(), 0u);
    // A password is set, which would call for the settings text to be changed; zero loads shows
    // that the text never reached the document.
    EXPECT_EQ(m_document.work.loads, 0);
    CBakFileManager manager(&procedures::FileProcedures());
    EXPECT_EQ(procedures::CheckFileForRestore(manager, manager.Open(Path(u"large.bak"))),
              RestoreFileProblem::BlockTooLarge);
    EXPECT_TRUE(platform::RemoveFile(Path(u"large.bak")));
}

TEST_F(RestoreFileTest, V2WithoutEngineOrReadableFileSendsNothing) {
    WriteV2File(Path(u"v2.bak"), {{2, 2, Bytes(40, 0x50)}});
    CBakFileV2 file(&procedures::FileProcedures());
    ASSERT_EQ(file.Open(Path(u"v2.bak")), 0);
    EXPECT_EQ(file.Restore(), kRestoreBadArgument);

    Configure(file);
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(Path(u"v2.bak"), &image));
    ASSERT_TRUE(platform::WriteWholeFile(Path(u"v2.bak"), image.substr(0, 123)));  // the table is cut
    RestoreResult record;
    // A table cut short and a missing file give different codes, kErrReadFailed here and
    // kErrDamagedFile below, but the record names the same problem for both.
    EXPECT_EQ(RestoreV2(file, &record), bak::kErrReadFailed);
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::NotReadInFull);

    ASSERT_TRUE(platform::RemoveFile(Path(u"v2.bak")));
    EXPECT_EQ(RestoreV2(file, &record), bak::kErrDamagedFile);
    EXPECT_EQ(record.fileProblem, RestoreFileProblem::NotReadInFull);
    EXPECT_EQ(m_engine.Clears(), 0u);
}

}  // namespace
}  // namespace qnu::test
