/*
 * Exercises CBakFileV1 on image files on disk: a test builds an image with MakeV1, may damage some
 * bytes, writes it to a temporary folder and opens it by path. Open checks the version, the data
 * offset and the CRC of the data area; ReadContent later goes back to the path for the logo or the
 * settings. The block lengths lie outside the CRC, so Open accepts wrong ones and ReadContent has
 * to refuse them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "bak_fixture.h"
#include "bakfile/bak_file_v1.h"
#include "platform/file.h"
#include "procedures/file_procedures.h"
#include "support/temp_dir.h"

namespace qnu {
namespace {

using test::Bytes;
using test::V1Layout;

std::string Str(const ByteString& b) {
    return std::string(b.view());
}

class BakFileV1Test : public testing::Test {
protected:
    // A later call in the same test overwrites the earlier image, as both use one name. The check
    // is an EXPECT because ASSERT needs a function that returns void.
    std::u16string Write(const Bytes& image) {
        const std::u16string path = m_dir.File(u"v1.bak");
        EXPECT_TRUE(platform::WriteWholeFile(path, test::ToString(image)));
        return path;
    }
    // An ASSERT can leave a test while its fault hook is still set; without this reset the next
    // test would run with failing file operations.
    void TearDown() override { platform::SetFileFaultHook(nullptr); }
    test::TempDir m_dir;
};

TEST_F(BakFileV1Test, OpensAndReadsBothBlocks) {
    CBakFileV1 file;
    ASSERT_EQ(file.Open(Write(test::MakeV1({}))), bak::kOk);
    EXPECT_EQ(file.LogoLength(), 9u);
    EXPECT_EQ(file.SettingsLength(), 8u);
    EXPECT_EQ(file.HeaderText(bak::kFieldModel), "QN-T20VII");
    ByteString out;
    ASSERT_EQ(file.ReadContent(bak::kTypeLogo, 0, out), bak::kOk);
    EXPECT_EQ(Str(out), "LOGO-DATA");
    ASSERT_EQ(file.ReadContent(bak::kTypePrinterSettings, 77, out), bak::kOk);  // the sub-id is not used
    EXPECT_EQ(Str(out), "SETTINGS");
    EXPECT_EQ(file.GetContents(), nullptr);
    EXPECT_EQ(file.AddContent(4, 1, ByteString()), bak::kErrNotSupported);
    EXPECT_EQ(file.Backup(), bak::kErrNotSupported);
    EXPECT_EQ(file.Save(WideTextRef{u"x.bak"}), bak::kErrNotSupported);
    EXPECT_FALSE(platform::FileExists(u"x.bak"));
    file.GetRestoredPassword(out);
    EXPECT_TRUE(out.empty());
}

TEST_F(BakFileV1Test, PresentBytesDecideWhatCanBeRead) {
    struct Case {
        const char* name;
        V1Layout layout;
        int logoResult, settingsResult;
        const char* settings;
    } const cases[] = {
        {"NothingPresent", {0, 0}, bak::kErrContentAbsent, bak::kErrContentAbsent, ""},
        {"OnlySettings", {0, 1, "", "SETTINGS"}, bak::kErrContentAbsent, 0, "SETTINGS"},
        // Absent logo data still takes its length before the settings.
        {"AbsentLogoOfTenBytes", {0, 1, "0123456789", "SETTINGS"}, bak::kErrContentAbsent, 0, "SETTINGS"},
        {"SettingsPresentByteTwo", {1, 2}, 0, 0, "SETTINGS"},
        {"LogoPresentByteAnyNonZero", {0x80, 0}, 0, bak::kErrContentAbsent, ""},
    };
    for (const Case& c : cases) {
        CBakFileV1 file;
        ASSERT_EQ(file.Open(Write(test::MakeV1(c.layout))), bak::kOk) << c.name;
        ByteString out;
        EXPECT_EQ(file.ReadContent(bak::kTypeLogo, 0, out), c.logoResult) << c.name;
        EXPECT_EQ(file.ReadContent(bak::kTypePrinterSettings, 0, out), c.settingsResult) << c.name;
        // In the last case the logo read has just left LOGO-DATA in out, and the refused settings
        // read must empty it again. Comparing after both reads checks that.
        EXPECT_EQ(Str(out), c.settings) << c.name;
        ASSERT_EQ(file.GetProperty(bak::kTypeLogo, 0, out), bak::kOk);
        // The property is the raw present byte: 0x80 comes back as 0x80, not as 1, and it can be
        // asked for an absent block too.
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes{c.layout.logoPresent}) << c.name;
        ASSERT_EQ(file.GetProperty(bak::kTypePrinterSettings, 0, out), bak::kOk);
        EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes{c.layout.settingsPresent}) << c.name;
    }
}

TEST_F(BakFileV1Test, OtherTypesAreNotSupported) {
    CBakFileV1 file;
    ASSERT_EQ(file.Open(Write(test::MakeV1({}))), bak::kOk);
    ByteString out;
    EXPECT_EQ(file.GetProperty(bak::kTypeCertificate, 1, out), bak::kErrNotSupported);
    EXPECT_EQ(file.GetProperty(9, -1, out), bak::kErrNotSupported);
    EXPECT_EQ(file.ReadContent(1, -1, out), bak::kErrNotSupported);
    EXPECT_EQ(file.ReadContent(bak::kTypeCertificate, 1, out), bak::kErrNotSupported);
    ASSERT_EQ(file.GetProperty(bak::kFieldVersion, 0, out), bak::kOk);
    EXPECT_EQ(Bytes(out.begin(), out.end()), Bytes{1});
}

struct CorruptCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int result;
};

// In this image the data starts at byte 256, so flipping byte 260 breaks the CRC, while changes at
// bytes 10 and 150 lie before the area it covers and pass.
TEST_F(BakFileV1Test, DamagedFilesAreRefusedWithTheirCode) {
    const CorruptCase cases[] = {
        {"FileTooShort", [](Bytes& b) { b.resize(100); }, bak::kErrBadArgument},
        {"VersionTwo", [](Bytes& b) { b[2] = 2; }, bak::kErrNotSupported},
        {"CrcMismatch", [](Bytes& b) { b[260] ^= 1; }, bak::kErrDamagedFile},
        {"EmptyDataArea", [](Bytes& b) { b.resize(256); }, bak::kErrDamagedFile},
        {"DataOffsetBeyondEnd", [](Bytes& b) { test::Set16(b, 0, 400); }, bak::kErrDamagedFile},
        {"DataOffsetInsideHeader",
         [](Bytes& b) {
             test::Set16(b, 0, 100);
             test::FixV1Crc(b);
         },
         bak::kErrDamagedFile},
        {"HeaderTextChanged", [](Bytes& b) { b[10] = '#'; }, bak::kOk},
        {"UnusedBlockBytesChanged", [](Bytes& b) { b[150] = 0xEE; }, bak::kOk},
        // A data area that starts inside the version-1 block: the block's
        // missing bytes read as zero; its CRC field lies before the data.
        {"ShortVersionOneBlock",
         [](Bytes& b) {
             // The data runs from 180 to 200, so an empty logo and 20 bytes of settings fill it
             // exactly. The CRC comes last, since the cut and the new offset both change the area
             // it covers.
             b.resize(200);
             test::Set16(b, 0, 180);
             test::Set32(b, 124, 0);
             test::Set32(b, 128, 20);
             test::FixV1Crc(b);
         },
         bak::kOk},
    };
    for (const CorruptCase& c : cases) {
        Bytes image = test::MakeV1({});
        c.damage(image);
        CBakFileV1 file;
        EXPECT_EQ(file.Open(Write(image)), c.result) << c.name;
    }
}

// The data area holds 9 + 8 = 17 bytes, so 9 + 9 is one too many and only the settings fail. A bad
// logo length spoils both reads, because the settings start after the logo. Two lengths of
// 0x80000000 add up to 0 in 32 bits and would seem to fit; the sum needs 64 bits.
TEST_F(BakFileV1Test, LengthsBeyondTheFileAreRefusedWithoutReading) {
    struct Case {
        const char* name;
        std::uint32_t logoLength, settingsLength;
        int logoResult, settingsResult;
    } const cases[] = {
        {"LogoOf4GiB", 0xFFFFFFFFu, 8, bak::kErrBadArgument, bak::kErrBadArgument},
        {"SettingsOf4GiB", 9, 0xFFFFFFFFu, 0, bak::kErrBadArgument},
        {"BothHalfOf4GiB", 0x80000000u, 0x80000000u, bak::kErrBadArgument, bak::kErrBadArgument},
        {"SettingsOneByteTooLong", 9, 9, 0, bak::kErrBadArgument},
    };
    for (const Case& c : cases) {
        Bytes image = test::MakeV1({});
        test::Set32(image, 124, c.logoLength);
        test::Set32(image, 128, c.settingsLength);
        CBakFileV1 file;
        ASSERT_EQ(file.Open(Write(image)), bak::kOk) << c.name;
        ByteString out;
        EXPECT_EQ(file.ReadContent(bak::kTypeLogo, 0, out), c.logoResult) << c.name;
        EXPECT_EQ(file.ReadContent(bak::kTypePrinterSettings, 0, out), c.settingsResult) << c.name;
        if (c.settingsResult != 0) {
            EXPECT_TRUE(out.empty());
        }
    }
}

TEST_F(BakFileV1Test, OpenZeroesTheBlockAndFailuresGiveTheirCodes) {
    const std::u16string path = Write(test::MakeV1({}));
    CBakFileV1 file;
    ASSERT_EQ(file.Open(path), bak::kOk);
    // A failed Open on a used object wipes the values of the earlier file, so the getters cannot
    // report a file that is no longer open.
    EXPECT_EQ(file.Open(m_dir.File(u"missing.bak")), bak::kErrOpenFailed);
    EXPECT_EQ(file.LogoPresent(), 0);
    EXPECT_EQ(file.LogoLength(), 0u);
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::Read; });
    EXPECT_EQ(file.Open(path), bak::kErrReadFailed);
    platform::SetFileFaultHook(nullptr);
    ASSERT_EQ(file.Open(path), bak::kOk);
    // ReadContent opens the path anew and keeps no handle from Open. A file gone in between gives
    // kErrDamagedFile, where Open would give kErrOpenFailed.
    platform::RemoveFile(path);
    ByteString out;
    EXPECT_EQ(file.ReadContent(bak::kTypeLogo, 0, out), bak::kErrDamagedFile);
}

TEST_F(BakFileV1Test, RestoreGoesToTheProcedure) {
    CBakFileV1 file(&procedures::FileProcedures());
    EXPECT_EQ(file.Restore(), bak::kErrBadArgument);  // no engine
    EXPECT_EQ(CBakFileV1().Restore(), bak::kErrNotSupported);  // given no procedures
}

}  // namespace
}  // namespace qnu
