/*
 * Exercises CBakFileV2 from both sides: reading a backup image from disk and building one to save.
 * The reading tests take a known good image, change it in one place, write it to a temporary
 * folder and compare the code that Open or ReadContent returns. The building tests add blocks,
 * complete the image, save it and check the bytes or open the file again. File failures are
 * brought about through a hook shared by the whole process, so a test that sets it has to clear it
 * before it uses files normally again.
 */
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>

#include "bak_fixture.h"
#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "procedures/file_procedures.h"
#include "support/temp_dir.h"

namespace qnu {
namespace {

using test::Bytes;

// Copies the full length, zero bytes included, so a comparison also notices a wrong size.
std::string Str(const ByteString& b) {
    return std::string(b.view());
}

class BakFileV2Test : public testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The default
    // name is reused, so each call in a loop replaces the image of the case before.
    std::u16string Write(const Bytes& image, std::u16string_view name = u"file.bak") {
        const std::u16string path = m_dir.File(name);
        EXPECT_TRUE(platform::WriteWholeFile(path, test::ToString(image)));
        return path;
    }
    // An ASSERT that fails leaves the test before its own reset of the hook, which would then go
    // on failing file operations in later tests.
    void TearDown() override { platform::SetFileFaultHook(nullptr); }

    test::TempDir m_dir;
};

TEST_F(BakFileV2Test, GoldenImageOpensAndEveryBlockReadsBack) {
    const Bytes golden = test::GoldenV2();
    // 172 is the header of 120 bytes, eight table entries of 6 and a CRC of 4. The terms 3 + 4 are
    // one block, the logo; one further block is empty and adds nothing, so the file has 257 bytes.
    ASSERT_EQ(golden.size(), 172u + 3 + 4 + 16 + 15 + 15 + 16 + 16);
    EXPECT_EQ(golden[0], 172);  // data offset 124 + 6 * 8
    CBakFileV2 file;
    ASSERT_EQ(file.Open(Write(golden)), bak::kOk);
    ASSERT_EQ(file.Table().size(), 8u);
    EXPECT_TRUE(file.Table().back().IsEndMarker());
    // The CRC covers the bytes from the data offset to the end of the file, not the header or the
    // table.
    EXPECT_EQ(file.StoredCrc(), test::ReferenceCrc(golden, 172));
    EXPECT_EQ(file.ComputedCrc(), file.StoredCrc());
    EXPECT_EQ(file.HeaderText(bak::kFieldModel), "QN-T20VII");
    EXPECT_EQ(file.HeaderText(bak::kFieldFirmware), "30.01 QN/CMDS");
    EXPECT_EQ(file.HeaderText(bak::kFieldDate), "12/22/2026 09:30");
    EXPECT_EQ(file.HeaderText(bak::kFieldLanguage), "ANK");

    const auto blocks = test::GoldenBlocks();
    ByteString out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(file.ReadContentAt(static_cast<int>(i), out), bak::kOk) << i;
        EXPECT_EQ(Str(out), blocks[i].bytes) << i;
        EXPECT_EQ(file.Table()[i].m_kind, blocks[i].kind);
        EXPECT_EQ(file.Table()[i].m_subId, blocks[i].subId);
    }
    // The end marker reads as an empty block; past it there is nothing.
    EXPECT_EQ(file.ReadContentAt(7, out), bak::kOk);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(file.ReadContentAt(8, out), bak::kErrNotSupported);
    EXPECT_EQ(file.ReadContentAt(-1, out), bak::kErrNotSupported);
}

struct ReadCase {
    const char* name;
    int kind;
    int subId;
    int result;
    // Compared as a C string, so a block that holds a zero byte cannot be listed in these cases.
    const char* bytes;
};

TEST_F(BakFileV2Test, ReadContentFindsTheFirstEntryOfKindAndSubId) {
    // Kind 257 has the low byte 1, which is the logo's kind. A lookup that narrowed the argument
    // to a byte would find the logo instead of reporting that nothing matches.
    const ReadCase cases[] = {
        {"LogoAnySubId", 1, bak::kAnySubId, bak::kOk, "\x1D\x28\x4Clogo"},
        {"CertificateFirstOfTwo", 5, 1, bak::kOk, "certificate one"},
        {"WebContents", 5, 2, bak::kOk, "<html>web</html>"},
        {"KindFiveAnySubIdIsTheFirst", 5, bak::kAnySubId, bak::kOk, "<html>web</html>"},
        {"PrinterSettingsSubIdOne", 4, 1, bak::kOk, "sibling settings"},
        {"EmptyBlock", 3, 1, bak::kOk, ""},
        {"AbsentSubId", 5, 3, bak::kErrNotSupported, ""},
        {"AbsentKind", 6, bak::kAnySubId, bak::kErrNotSupported, ""},
        {"KindAboveAByte", 257, bak::kAnySubId, bak::kErrNotSupported, ""},
    };
    CBakFileV2 file;
    ASSERT_EQ(file.Open(Write(test::GoldenV2())), bak::kOk);
    for (const ReadCase& c : cases) {
        // The old text shows that a lookup without a match empties the output instead of leaving
        // it as it was.
        ByteString out(std::string_view("stale"));
        EXPECT_EQ(file.ReadContent(c.kind, c.subId, out), c.result) << c.name;
        EXPECT_EQ(Str(out), c.bytes) << c.name;
    }
}

struct PropertyCase {
    const char* name;
    int type;
    int subId;
    int result;
    Bytes bytes;
};

TEST_F(BakFileV2Test, GetPropertyGivesHeaderFieldsAndSubIdsByPublicType) {
    // A header field is returned at its full width, so the three letters are followed by 27 zero
    // bytes.
    Bytes language(30, 0);
    language[0] = 'A', language[1] = 'N', language[2] = 'K';
    // Types 1 to 6 are header fields and ignore the sub-id, as the 99 for the language shows. The
    // other types stand for block kinds under different numbers: 7 finds kind 1, 8 finds kind 4
    // and 203 finds kind 5. For those the property is the sub-id of the first matching entry, a
    // single byte, and not the block's content.
    const PropertyCase cases[] = {
        {"DataOffset", 1, 0, bak::kOk, {172, 0}},
        {"Version", 2, 0, bak::kOk, {2}},
        {"Language", 6, 99, bak::kOk, language},
        {"LogoAnySubId", 7, bak::kAnySubId, bak::kOk, {1}},
        {"PrinterSettingsSubIdTwo", 8, 2, bak::kOk, {2}},
        {"WebContentsBesideCertificates", 203, 2, bak::kOk, {2}},
        {"CertificatesBesideWebContents", 203, 1, bak::kOk, {1}},
        {"KindFiveAnySubIdIsTheFirst", 203, bak::kAnySubId, bak::kOk, {2}},
        {"KindFiveSubIdFourAbsent", 203, 4, bak::kErrNotSupported, {}},
        {"FurtherSettings", 10, 1, bak::kOk, {1}},
        {"SettingsDataAbsent", 9, bak::kAnySubId, bak::kErrNotSupported, {}},
        {"TypeZero", 0, 0, bak::kErrNotSupported, {}},
        {"TypeEleven", 11, 0, bak::kErrNotSupported, {}},
        {"KindByteIsNoPublicType", 5, 1, bak::kOk, Bytes(30, 0)},  // type 5 is the date field
    };
    CBakFileV2 file;
    ASSERT_EQ(file.Open(Write(test::GoldenV2())), bak::kOk);
    for (const PropertyCase& c : cases) {
        ByteString out(std::string_view("stale"));
        EXPECT_EQ(file.GetProperty(c.type, c.subId, out), c.result) << c.name;
        // The date field is 20 bytes wide, so the 30 zeros in its case are a filler and just the
        // result code is checked.
        if (c.type != 5) {
            EXPECT_EQ(Bytes(out.begin(), out.end()), c.bytes) << c.name;
        }
    }
}

TEST_F(BakFileV2Test, SetHeaderFieldZeroFillsThenCopies) {
    struct Case {
        const char* name;
        int type;
        std::string bytes;
        int result;
        std::string field;  // the field's text afterwards
    } const cases[] = {
        {"ThirtyBytesFillTheModel", 3, std::string(30, 'M'), 0, std::string(30, 'M')},
        {"ThirtyOneBytesAreTooMany", 3, std::string(31, 'M'), bak::kErrBadArgument, ""},
        {"EmptyLeavesTheFieldZero", 4, "", 0, ""},
        {"ShortTextIsZeroFilled", 6, "ab", 0, "ab"},
        {"DateFieldIsTwentyBytes", 5, std::string(21, '1'), bak::kErrBadArgument, ""},
        {"NoSuchField", 7, "x", bak::kErrNotSupported, ""},
    };
    for (const Case& c : cases) {
        CBakFileV2 file;
        if (c.type >= 1 && c.type <= 6) {
            // Fills the field first, so that remains of the old text would show. The cases with
            // too many bytes expect an empty field afterwards: the field is zeroed even when the
            // new text is then refused.
            ASSERT_EQ(file.SetHeaderField(c.type, 0, ByteString(std::string_view("zzzzzzzzzzzzzzzzz"))), 0);
        }
        EXPECT_EQ(file.SetHeaderField(c.type, 0, ByteString(std::string_view(c.bytes))), c.result) << c.name;
        // Type 7 has no header field that could be read back.
        if (c.type >= 1 && c.type <= 6) {
            EXPECT_EQ(file.HeaderText(c.type), c.field) << c.name;
        }
    }
}

// One defect each, on a copy of the golden image.
struct CorruptCase {
    const char* name;
    // Gets the whole image and may resize or replace it as well as change single bytes.
    std::function<void(Bytes&)> damage;
    int result;
};

// Builds a table that never ends: the entries are filled with ones, so none reads as an end marker
// and the reader runs into the end of the file.
Bytes TableOnly(std::size_t entries) {
    Bytes b = test::CommonHeader(130, 2);
    for (std::size_t i = 0; i < entries; ++i) {
        test::Put8(b, 1);
        test::Put8(b, 1);
        test::Put32(b, 0x01010101u);
    }
    return b;
}

TEST_F(BakFileV2Test, DamagedFilesAreRefusedWithTheirCode) {
    // These come to 162, 168 and 172: seven block entries after the header, then the end marker,
    // the CRC and the data.
    const std::size_t endMarker = 120 + 6 * 7, crcAt = endMarker + 6, data = 172;
    // The codes fall into groups. A file shorter than the 120-byte header is a bad argument, a
    // table or CRC cut short is a failed read, and a data offset or CRC that does not fit the file
    // is damage. Cutting at 120 + 6 * 3 + 4 = 142 ends the file inside the fourth entry. The end
    // marker is still recognised with its fifth byte set, so that byte is not part of the test for
    // it.
    const CorruptCase cases[] = {
        {"EmptyFile", [](Bytes& b) { b.clear(); }, bak::kErrBadArgument},
        {"FileTooShort", [](Bytes& b) { b.resize(119); }, bak::kErrBadArgument},
        {"HeaderOnly", [](Bytes& b) { b.resize(120); }, bak::kErrReadFailed},
        {"VersionOne", [](Bytes& b) { b[2] = 1; }, bak::kErrNotSupported},
        {"VersionThree", [](Bytes& b) { b[2] = 3; }, bak::kErrNotSupported},
        {"TruncatedTable", [&](Bytes& b) { b.resize(120 + 6 * 3 + 4); }, bak::kErrReadFailed},
        {"TableWithoutEndMarker", [](Bytes& b) { b = TableOnly(40); }, bak::kErrReadFailed},
        {"EndMarkerWithoutCrc", [&](Bytes& b) { b.resize(crcAt); }, bak::kErrReadFailed},
        {"HalfACrc", [&](Bytes& b) { b.resize(crcAt + 2); }, bak::kErrReadFailed},
        {"EmptyDataArea", [&](Bytes& b) { b.resize(data); }, bak::kErrDamagedFile},
        {"DataOffsetBeyondEnd", [](Bytes& b) { test::Set16(b, 0, static_cast<std::uint16_t>(b.size() + 1)); },
         bak::kErrDamagedFile},
        {"DataOffsetAtEnd", [](Bytes& b) { test::Set16(b, 0, static_cast<std::uint16_t>(b.size())); },
         bak::kErrDamagedFile},
        {"DataOffsetInsideHeader",
         [](Bytes& b) {
             // Offset 60 points into the header's 120 bytes.
             test::Set16(b, 0, 60);
             test::FixV2Crc(b);
         },
         bak::kErrDamagedFile},
        {"DataOffsetInsideTable",
         [](Bytes& b) {
             // Offset 130 falls in the second table entry, which takes up bytes 126 to 131.
             test::Set16(b, 0, 130);
             test::FixV2Crc(b);
         },
         bak::kErrDamagedFile},
        {"DataOffsetOnTheCrc",
         [&](Bytes& b) {
             // Offset 168 is only 4 bytes too low, so the area would begin with the stored CRC
             // itself.
             test::Set16(b, 0, static_cast<std::uint16_t>(crcAt));
             test::FixV2Crc(b);
         },
         bak::kErrDamagedFile},
        {"CrcMismatch", [&](Bytes& b) { b[data + 5] ^= 0x01; }, bak::kErrDamagedFile},
        {"LastByteChanged", [](Bytes& b) { b.back() ^= 0x80; }, bak::kErrDamagedFile},
        {"StoredCrcChanged", [&](Bytes& b) { b[crcAt] ^= 0xFF; }, bak::kErrDamagedFile},
        {"ByteAppended", [](Bytes& b) { b.push_back(0); }, bak::kErrDamagedFile},
        // Accepted as they stand:
        {"HeaderTextChanged", [](Bytes& b) { b[5] = 'X'; }, bak::kOk},
        {"EndMarkerWithHighLengthBits", [&](Bytes& b) { b[endMarker + 4] = 0x12; }, bak::kOk},
        {"BlockLengthOf4GiB", [](Bytes& b) { test::Set32(b, 120 + 2, 0xFFFFFFFFu); }, bak::kOk},
    };
    // Open does not compare block lengths with the size of the file, which is why a length of 4
    // GiB passes here. ReadContent checks the length when the block is asked for.
    for (const CorruptCase& c : cases) {
        Bytes image = test::GoldenV2();
        c.damage(image);
        CBakFileV2 file;
        EXPECT_EQ(file.Open(Write(image)), c.result) << c.name;
    }
}

// The CRC of these copies is right for the area their data offset names
// (the CRC field inside it included): only the offset check refuses them.
TEST_F(BakFileV2Test, DataOffsetBeforeTheDataAreaIsRefusedEvenWithAMatchingCrc) {
    const std::size_t crcAt = 120 + 6 * 8;
    // 0, 60 and 119 lie in the header, 121 and 130 in the table, and 171 is the last byte of the
    // CRC, one short of the right offset.
    for (std::uint16_t offset : {0, 60, 119, 121, 130, 171}) {
        Bytes b = test::GoldenV2();
        test::Set16(b, 0, offset);
        // Not every length has a CRC that covers itself: lengthen the area until one does.
        while (!test::FixV2Crc(b)) b.push_back('p');
        // The CRC is stored low byte first. The last byte is widened to unsigned before the shift,
        // because shifting it by 24 as an int could reach the sign bit.
        const std::uint32_t stored =
            b[crcAt] | b[crcAt + 1] << 8 | b[crcAt + 2] << 16 | std::uint32_t{b[crcAt + 3]} << 24;
        // Confirms the set-up: if the CRC did not match, the refusal below could come from the CRC
        // check and would prove nothing about the offset.
        ASSERT_EQ(test::ReferenceCrc(b, offset), stored) << offset;
        CBakFileV2 file;
        EXPECT_EQ(file.Open(Write(b)), bak::kErrDamagedFile) << offset;
        // The offset is refused before the data area is read at all.
        EXPECT_FALSE(file.CrcComputed()) << offset;
    }
}

TEST_F(BakFileV2Test, TableRunningPastAnyPossibleDataOffsetIsDamaged) {
    // 11,000 entries of empty blocks, then an end marker, a CRC and data.
    Bytes b = test::CommonHeader(0xFFFF, 2);
    // 11,000 entries of 6 bytes take 66,000 bytes, more than a 16-bit data offset can reach, so no
    // value in the header could point behind this table.
    for (int i = 0; i < 11000; ++i) {
        test::Put8(b, 1);
        test::Put8(b, 1);
        test::Put32(b, 0);
    }
    test::PutField(b, "", 6);
    // Holds the place of the CRC until FixV2Crc fills it in, once the data has been added.
    test::Put32(b, 0);
    b.resize(b.size() + 100, 'd');
    test::FixV2Crc(b);
    CBakFileV2 file;
    EXPECT_EQ(file.Open(Write(b)), bak::kErrDamagedFile);
    EXPECT_TRUE(file.Table().empty());
}

TEST_F(BakFileV2Test, ADataAreaAfterAGapStartsAtTheDataOffset) {
    Bytes b = test::GoldenV2();
    // Puts 8 bytes between the CRC and the data and moves the offset from 172 to 180. Block
    // positions count from the data offset; counted from the end of the table, the text read below
    // would be shifted by 8 bytes.
    b.insert(b.begin() + 172, 8, 'g');
    test::Set16(b, 0, 180);
    test::FixV2Crc(b);
    CBakFileV2 file;
    ASSERT_EQ(file.Open(Write(b)), bak::kOk);
    ByteString out;
    ASSERT_EQ(file.ReadContent(5, 2, out), bak::kOk);
    EXPECT_EQ(Str(out), "<html>web</html>");
}

TEST_F(BakFileV2Test, BlocksTheFileDoesNotHoldAreRefusedWithoutReading) {
    struct Case {
        const char* name;
        std::uint32_t length;  // of the first entry
    } const cases[] = {
        {"OneByteTooMany", 8},
        {"FourGiB", 0xFFFFFFFFu},
        {"TwoGiB", 0x80000000u},
    };
    // The data begins at 124 + 3 * 6 = 142 and 7 bytes of it remain, so a length of 8 is one too
    // many. The larger lengths are there for narrow arithmetic: in 32 bits, 142 + 0xFFFFFFFF wraps
    // to 141, a position inside the file, and 0x80000000 is negative as a signed number.
    for (const Case& c : cases) {
        Bytes b = test::MakeV2({{1, 1, "1234567"}, {4, 1, "x"}});
        // The length follows the kind and sub-id bytes of the first entry, which starts at 120.
        test::Set32(b, 122, c.length);
        b.pop_back();  // the file ends inside the first block, as it now claims
        test::FixV2Crc(b);
        CBakFileV2 file;
        ASSERT_EQ(file.Open(Write(b)), bak::kOk) << c.name;
        ByteString out(std::string_view("stale"));
        EXPECT_EQ(file.ReadContent(1, 1, out), bak::kErrBadArgument) << c.name;
        EXPECT_TRUE(out.empty());
        // The sum of the lengths before the second block is 64-bit too.
        EXPECT_EQ(file.ReadContent(4, 1, out), bak::kErrBadArgument) << c.name;
    }
}

TEST_F(BakFileV2Test, AFileThatChangesAfterOpenIsNotReadAsTheOneOpened) {
    const Bytes golden = test::GoldenV2();
    struct Case {
        const char* name;
        std::function<void(const std::u16string&)> change;
        int result;
    } const cases[] = {
        {"Removed", [](const std::u16string& p) { platform::RemoveFile(p); }, bak::kErrDamagedFile},
        {"Truncated",
         [&](const std::u16string& p) { platform::WriteWholeFile(p, test::ToString(golden).substr(0, 180)); },
         bak::kErrBadArgument},
        {"Grown",
         [&](const std::u16string& p) { platform::WriteWholeFile(p, test::ToString(golden) + "more"); },
         bak::kErrDamagedFile},
        {"ReplacedByAnotherBackup",
         [](const std::u16string& p) {
             platform::WriteWholeFile(p, test::ToString(test::MakeV2({{5, 1, std::string(300, 'c')}})));
         },
         bak::kErrDamagedFile},
    };
    for (const Case& c : cases) {
        // Restores the good image that the previous case removed or changed.
        const std::u16string path = Write(golden);
        CBakFileV2 file;
        ASSERT_EQ(file.Open(path), bak::kOk);
        c.change(path);
        ByteString out;
        EXPECT_EQ(file.ReadContent(5, 1, out), c.result) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
    }
}

TEST_F(BakFileV2Test, ReadFailuresGiveTheirCodes) {
    const std::u16string path = Write(test::GoldenV2());
    CBakFileV2 file;
    ASSERT_EQ(file.Open(path), bak::kOk);
    ByteString out;
    // The hook is asked before a file operation, and returning true makes that operation fail.
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::Read; });
    EXPECT_EQ(file.ReadContent(4, 2, out), bak::kErrReadFailed);
    EXPECT_EQ(Str(out), std::string(16, '\0'));  // zero-filled to the entry's length
    EXPECT_EQ(file.Open(path), bak::kErrReadFailed);
    // The same failure has two codes: Open reports that it cannot open the file, while
    // ReadContent, further down, reports a damaged file.
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::OpenRead; });
    EXPECT_EQ(file.Open(path), bak::kErrOpenFailed);
    platform::SetFileFaultHook(nullptr);
    // The failed calls emptied the table, so a good Open is needed before ReadContent has an entry
    // to look up.
    ASSERT_EQ(file.Open(path), bak::kOk);
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::OpenRead; });
    EXPECT_EQ(file.ReadContent(4, 2, out), bak::kErrDamagedFile);
}

TEST_F(BakFileV2Test, EveryNthFileOperationFailingEndsInACleanCode) {
    const std::u16string path = Write(test::GoldenV2());
    // Fails the first operation, then the second, and so on. The loop ends when Open finishes with
    // fewer operations than failAt, which means nothing failed. If Open needs five, the round with
    // failAt = 6 counts five, expects success and stops.
    for (int failAt = 1;; ++failAt) {
        int count = 0;
        platform::SetFileFaultHook([&](platform::FileOp, std::u16string_view) { return ++count == failAt; });
        CBakFileV2 file;
        const int result = file.Open(path);
        // Cleared within the round, because the hook refers to the local counter.
        platform::SetFileFaultHook(nullptr);
        if (count < failAt) {
            EXPECT_EQ(result, bak::kOk);
            break;
        }
        EXPECT_TRUE(result == bak::kErrOpenFailed || result == bak::kErrReadFailed ||
                    result == bak::kErrDamagedFile)
            << "failure at operation " << failAt << " gave " << result;
    }
}

// A data area this large is checked in parts, on threads of their own: the
// answers are those of one reader, whichever part a change or a failure is in.
TEST_F(BakFileV2Test, ALargeDataAreaCheckedInPartsGivesTheAnswersOfOneReader) {
    std::string big(40u << 20, '\0');
    // The first term repeats every 256 bytes; the second adds one for each 8 KiB, so neighbouring
    // stretches differ and a CRC joined from parts in the wrong order would not match.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + (i >> 13));
    const Bytes image = test::MakeV2({{5, 2, big}});
    const std::size_t dataOffset = image[0] | (image[1] << 8);
    const std::u16string path = Write(image);
    CBakFileV2 file;
    ASSERT_EQ(file.Open(path), bak::kOk);
    // Crc32 over the image in memory is the single pass that the answer has to equal.
    EXPECT_EQ(file.ComputedCrc(), Crc32(image.data() + dataOffset, image.size() - dataOffset));

    // The first, middle and last byte of the data area, so that the change falls into different
    // parts. Each changed image goes to a file of its own, because the later steps need the good
    // one at `path`.
    for (const std::size_t at : {dataOffset, dataOffset + big.size() / 2, image.size() - 1}) {
        Bytes changed = image;
        changed[at] ^= 0x01;
        EXPECT_EQ(file.Open(Write(changed, u"changed.bak")), bak::kErrDamagedFile) << at;
        // Open returns the same code for changed data and for data it could not read; OpenProblem
        // tells the two apart.
        EXPECT_EQ(file.OpenProblem(), BakOpenProblem::Damaged) << at;
    }
    // The Nth read of the file failing, early or late in the data area.
    for (const int failAt : {4, 40, 90, 150, 160}) {
        int reads = 0;
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
            // Other operations are not counted, since the right side is evaluated for reads alone.
            // A read that fails this late gives the damaged-file code, whereas a failure of the
            // first read gives kErrReadFailed.
            return op == platform::FileOp::Read && ++reads == failAt;
        });
        EXPECT_EQ(file.Open(path), bak::kErrDamagedFile) << failAt;
        EXPECT_EQ(file.OpenProblem(), BakOpenProblem::CannotRead) << failAt;
    }
    // No second handle to be had: one reader checks every part.
    int opens = 0;
    // Lets the first open through and refuses every one after it.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
        return op == platform::FileOp::OpenRead && ++opens > 1;
    });
    EXPECT_EQ(file.Open(path), bak::kOk);
    EXPECT_EQ(file.ComputedCrc(), Crc32(image.data() + dataOffset, image.size() - dataOffset));
#if !defined(_WIN32)
    // The file cut short while it is read (Windows lets nobody write to a file opened to read).
    bool cut = false;
    // Cuts the file at the first read and returns false, so no read is made to fail by the hook:
    // the missing bytes have to be noticed from the file itself. A third of 40 MiB still holds the
    // header and the table, so the trouble starts in the data area.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
        if (op == platform::FileOp::Read && !cut) {
            std::error_code error;
            std::filesystem::resize_file(std::filesystem::path(path), image.size() / 3, error);
            cut = !error;
        }
        return false;
    });
    EXPECT_EQ(file.Open(path), bak::kErrDamagedFile);
    // Without this the test could pass although the file was never cut.
    EXPECT_TRUE(cut);
    EXPECT_EQ(file.OpenProblem(), BakOpenProblem::CannotRead);
#endif
}

TEST_F(BakFileV2Test, OpenReplacesTheTableAndAFailedOpenEmptiesIt) {
    CBakFileV2 file;
    ASSERT_EQ(file.Open(Write(test::GoldenV2(), u"a.bak")), bak::kOk);
    ASSERT_EQ(file.Open(Write(test::MakeV2({{6, 1, "six"}}), u"b.bak")), bak::kOk);
    // One block and the end marker; nothing of the first file's eight entries remains.
    ASSERT_EQ(file.Table().size(), 2u);
    ByteString out;
    EXPECT_EQ(file.ReadContent(6, 1, out), bak::kOk);
    EXPECT_EQ(Str(out), "six");
    Bytes v1 = test::GoldenV2();
    v1[2] = 1;
    EXPECT_EQ(file.Open(Write(v1, u"c.bak")), bak::kErrNotSupported);
    EXPECT_TRUE(file.Table().empty());
    EXPECT_EQ(file.ReadContent(6, 1, out), bak::kErrNotSupported);
}

// --- Building and saving ---------------------------------------------------

class CompletedImageTest : public BakFileV2Test {
protected:
    // The seconds are 59 so that a date rounded to the next minute would show: the header is
    // expected to say 14:05.
    platform::VirtualClock m_clock{{2026, 3, 7, 14, 5, 59}};
    // Built from m_clock and therefore declared after it, which also means it is destroyed first.
    platform::ScopedClock m_scoped{m_clock};
};

TEST_F(CompletedImageTest, HeaderTextsFollowTheFieldRules) {
    using Text = std::optional<std::string_view>;
    // Lengths on both sides of the limits: the model may fill its 30 bytes, while firmware and
    // language keep one byte for the terminator and stop at 29.
    const std::string m30(30, 'm'), m31(31, 'm'), f29(29, 'f'), f30(30, 'f');
    struct Case {
        const char* name;
        Text model, firmware, language;
        const char* fallback;
        std::string wantModel, wantFirmware, wantLanguage;
    } const cases[] = {
        {"Plain", "TM-m30III", "1.0", "ANK", "", "TM-m30III", "1.0", "ANK"},
        {"ModelOfThirtyBytesHasNoTerminator", m30, "1", "L", "", m30, "1", "L"},
        {"ModelOfThirtyOneBytesLeavesTheFieldEmpty", m31, "1", "L", "", "", "1", "L"},
        {"MissingModelTakesTheFallback", std::nullopt, "1", "L", "TM-FALLBACK", "TM-FALLBACK", "1", "L"},
        {"MissingModelWithoutFallback", std::nullopt, "1", "L", "", "", "1", "L"},
        {"EmptyModelIsNotMissing", "", "1", "L", "TM-FALLBACK", "", "1", "L"},
        {"FirmwareOfTwentyNineBytesFitsWithItsTerminator", "M", f29, f29, "", "M", f29, f29},
        {"FirmwareOfThirtyBytesLeavesTheFieldEmpty", "M", f30, f30, "", "M", "", ""},
        {"MissingTextsLeaveTheFieldsEmpty", "M", std::nullopt, std::nullopt, "", "M", "", ""},
    };
    // A text that is too long leaves its field empty instead of being cut, and CompleteImage still
    // succeeds. The fallback model is used only when no model is given; an empty model counts as
    // given.
    for (const Case& c : cases) {
        CBakFileV2 file;
        file.SetProperty(bak::kPropFallbackModel, reinterpret_cast<std::intptr_t>(c.fallback));
        ASSERT_TRUE(file.AddBlock(4, 1, ByteString(std::string_view("settings"))));
        ASSERT_TRUE(file.CompleteImage(c.model, c.firmware, c.language));
        EXPECT_EQ(file.HeaderText(bak::kFieldModel), c.wantModel) << c.name;
        EXPECT_EQ(file.HeaderText(bak::kFieldFirmware), c.wantFirmware) << c.name;
        EXPECT_EQ(file.HeaderText(bak::kFieldLanguage), c.wantLanguage) << c.name;
        // The date takes 16 characters and four zeros. The length is passed explicitly because a
        // view made from the literal alone would stop at the first zero.
        EXPECT_EQ(file.HeaderField(bak::kFieldDate), std::string_view("03/07/2026 14:05\0\0\0\0", 20))
            << c.name;
        if (c.wantFirmware.size() == 29) {
            EXPECT_EQ(file.HeaderField(bak::kFieldFirmware)[29], '\0');
        }
    }
}

TEST_F(CompletedImageTest, SaveThenOpenGivesTheSameBlocks) {
    const auto blocks = test::GoldenBlocks();
    CBakFileV2 file;
    file.ClearImage();
    for (const auto& block : blocks)
        ASSERT_TRUE(file.AddBlock(block.kind, block.subId, ByteString(block.bytes)));
    ASSERT_TRUE(file.CompleteImage("QN-T20VII", "30.01 QN/CMDS", "ANK"));
    const std::u16string path = m_dir.File(u"saved.bak");
    ASSERT_EQ(file.Save(path), bak::kOk);

    std::string written;
    ASSERT_TRUE(platform::ReadWholeFile(path, &written));
    Bytes golden = test::GoldenV2();
    // Bytes 68 to 87 are the date field. Taking them from the new image leaves everything else to
    // match byte for byte, and the CRC still agrees because it does not cover the header.
    for (std::size_t i = 68; i < 88; ++i) golden[i] = file.HeaderImage()[i];  // the date is now
    EXPECT_EQ(written, test::ToString(golden));

    CBakFileV2 back;
    ASSERT_EQ(back.Open(path), bak::kOk);
    ByteString out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(back.ReadContentAt(static_cast<int>(i), out), bak::kOk);
        EXPECT_EQ(Str(out), blocks[i].bytes);
    }
}

#if !defined(_WIN32)
// The caller named the path: a link there leads the file to where it points,
// and a pipe gets the bytes without being replaced.
TEST_F(CompletedImageTest, SaveFollowsALinkAndWritesThroughAPipe) {
    CBakFileV2 file;
    file.ClearImage();
    ASSERT_TRUE(file.AddBlock(4, 1, ByteString(std::string_view("settings"))));
    ASSERT_TRUE(file.CompleteImage("QN-T20VII", "30.01", "ANK"));
    ASSERT_EQ(file.Save(m_dir.File(u"real.BAK")), bak::kOk);
    std::string saved;
    ASSERT_TRUE(platform::ReadWholeFile(m_dir.File(u"real.BAK"), &saved));

    const std::filesystem::path link(m_dir.File(u"link.BAK"));
    std::filesystem::create_symlink("real.BAK", link);
    // Different content in the target shows that the save through the link wrote it, and not the
    // save before.
    ASSERT_TRUE(platform::WriteWholeFile(m_dir.File(u"real.BAK"), "old"));
    ASSERT_EQ(file.Save(link.u16string()), bak::kOk);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::string back;
    ASSERT_TRUE(platform::ReadWholeFile(m_dir.File(u"real.BAK"), &back));
    EXPECT_EQ(back, saved);

    const std::filesystem::path fifo(m_dir.File(u"pipe.BAK"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(file.Save(fifo.u16string()), bak::kErrDamagedFile);  // cannot be created; nobody reads it: not waited on
    // Opened without blocking, since a plain open for reading would wait for a writer. With a
    // reader present the next save can go through.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(file.Save(fifo.u16string()), bak::kOk);
    // One byte more than expected, so that surplus output would change the count returned by read.
    std::string got(saved.size() + 1, '\0');
    EXPECT_EQ(::read(reader, got.data(), got.size()), static_cast<ssize_t>(saved.size()));
    ::close(reader);
    // Still a pipe, so the save wrote into it and did not put a new file in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
#endif

// A source that hands out the golden blocks in uneven pieces, or misbehaves.
class PieceSource final : public BakBlockSource {
public:
    enum class Fault { None, ShortBlock, LongBlock, Refuses };
    explicit PieceSource(Fault fault = Fault::None) : m_fault(fault) {}
    int Copy(std::size_t index, BakBlockSink& sink) noexcept override {
        std::string bytes = test::GoldenBlocks()[index].bytes;
        // The faults hit the third block, after two good ones have gone out. Dropping a byte
        // requires that this block is not empty.
        if (index == 2 && m_fault == Fault::ShortBlock) bytes.pop_back();
        if (index == 2 && m_fault == Fault::LongBlock) bytes.push_back('x');
        if (index == 2 && m_fault == Fault::Refuses) return bak::kErrReadFailed;
        // A block of 16 bytes goes out as 5, 5, 5 and 1; an empty block makes no call to Put.
        for (std::size_t at = 0; at < bytes.size(); at += 5) {
            // Reports kOk even though the sink refused, so SaveStreamed has to return the sink's
            // own failure.
            if (!sink.Put(bytes.data() + at, std::min<std::size_t>(5, bytes.size() - at))) return bak::kOk;
        }
        return bak::kOk;
    }

private:
    Fault m_fault;
};

TEST_F(CompletedImageTest, SaveStreamedWritesWhatSaveWrites) {
    const auto blocks = test::GoldenBlocks();
    CBakFileV2 held, streamed;
    held.ClearImage();
    streamed.ClearImage();
    for (const auto& block : blocks) {
        ASSERT_TRUE(held.AddBlock(block.kind, block.subId, ByteString(block.bytes)));
        // Only the length is given here, which is enough for the table and the data offset. The
        // bytes come from the source during the save, and the CRC, which stands in front of them
        // in the file, is known only after the last piece.
        ASSERT_TRUE(streamed.AddStreamedBlock(block.kind, block.subId,
                                              static_cast<std::uint32_t>(block.bytes.size())));
    }
    EXPECT_FALSE(streamed.AddBlock(1, 1, ByteString(std::string_view("x"))));  // no mixing
    ASSERT_TRUE(held.CompleteImage("QN-T20VII", "30.01 QN/CMDS", "ANK"));
    ASSERT_TRUE(streamed.CompleteImage("QN-T20VII", "30.01 QN/CMDS", "ANK"));
    const std::u16string heldPath = m_dir.File(u"held.bak"), streamedPath = m_dir.File(u"streamed.bak");
    ASSERT_EQ(held.Save(heldPath), bak::kOk);
    PieceSource source;
    ASSERT_EQ(streamed.SaveStreamed(streamedPath, source), bak::kOk);
    EXPECT_EQ(streamed.Save(streamedPath), bak::kErrBadArgument);  // it holds no bytes to save
    std::string a, b;
    ASSERT_TRUE(platform::ReadWholeFile(heldPath, &a));
    ASSERT_TRUE(platform::ReadWholeFile(streamedPath, &b));
    EXPECT_EQ(a, b);

    CBakFileV2 empty;
    ASSERT_TRUE(empty.CompleteImage("M", "F", "L"));
    ASSERT_EQ(empty.SaveStreamed(streamedPath, source), bak::kOk);
    ASSERT_TRUE(platform::ReadWholeFile(streamedPath, &b));
    // With no blocks the table is just the end marker, so the CRC starts at 120 + 6 = 126.
    EXPECT_EQ(b.substr(126), std::string(4, '\xFF'));  // the CRC of an empty data area
}

TEST_F(CompletedImageTest, AFailedSaveStreamedLeavesTheEarlierFileInPlace) {
    struct Case {
        const char* name;
        PieceSource::Fault fault;
        std::optional<platform::FileOp> failing;
        int result;
    } const cases[] = {
        {"ShortBlock", PieceSource::Fault::ShortBlock, std::nullopt, bak::kErrBadArgument},
        {"LongBlock", PieceSource::Fault::LongBlock, std::nullopt, bak::kErrBadArgument},
        {"SourceRefuses", PieceSource::Fault::Refuses, std::nullopt, bak::kErrReadFailed},
        {"WriteFails", PieceSource::Fault::None, platform::FileOp::Write, bak::kErrWriteFailed},
        {"SeekFails", PieceSource::Fault::None, platform::FileOp::Seek, bak::kErrWriteFailed},
        {"CreateFails", PieceSource::Fault::None, platform::FileOp::Create, bak::kErrDamagedFile},
    };
    const std::u16string path = m_dir.File(u"keep.bak");
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::WriteWholeFile(path, "earlier"));
        CBakFileV2 file;
        for (const auto& block : test::GoldenBlocks()) {
            ASSERT_TRUE(file.AddStreamedBlock(block.kind, block.subId,
                                              static_cast<std::uint32_t>(block.bytes.size())));
        }
        ASSERT_TRUE(file.CompleteImage("M", "F", "L"));
        if (c.failing) {
            platform::SetFileFaultHook(
                [&](platform::FileOp op, std::u16string_view) { return op == *c.failing; });
        }
        PieceSource source(c.fault);
        EXPECT_EQ(file.SaveStreamed(path, source), c.result) << c.name;
        // Cleared before the next round, whose set-up has to write the earlier file again.
        platform::SetFileFaultHook(nullptr);
        std::string now;
        ASSERT_TRUE(platform::ReadWholeFile(path, &now));
        EXPECT_EQ(now, "earlier") << c.name;
        // No temporary file is left beside it.
        const auto entries =
            std::distance(std::filesystem::directory_iterator(std::filesystem::path(m_dir.Path())),
                          std::filesystem::directory_iterator());
        // The folder holds keep.bak and nothing else.
        EXPECT_EQ(entries, 1) << c.name;
    }
}

TEST_F(CompletedImageTest, ABackupWithoutBlocksIsWrittenButRefusedWhenOpened) {
    CBakFileV2 file;
    ASSERT_TRUE(file.CompleteImage("M", "F", "L"));
    EXPECT_EQ(file.StoredCrc(), 0xFFFFFFFFu);
    // 124 + 6 for the end marker alone. The offset equals the size of the file, so there is no
    // data area, and Open refuses that at the end of this test.
    EXPECT_EQ(file.DataOffset(), 130);
    const std::u16string path = m_dir.File(u"empty.bak");
    ASSERT_EQ(file.Save(path), bak::kOk);
    std::string written;
    ASSERT_TRUE(platform::ReadWholeFile(path, &written));
    EXPECT_EQ(written.size(), 130u);
    EXPECT_EQ(written.substr(126, 4), std::string(4, '\xFF'));
    CBakFileV2 back;
    EXPECT_EQ(back.Open(path), bak::kErrDamagedFile);
}

TEST_F(CompletedImageTest, CompletingTwiceKeepsOneEndMarker) {
    CBakFileV2 file;
    ASSERT_TRUE(file.AddBlock(1, 2, ByteString(std::string_view("\x1C\x71"))));
    ASSERT_TRUE(file.CompleteImage("M", std::nullopt, std::nullopt));
    ASSERT_TRUE(file.CompleteImage("M", std::nullopt, std::nullopt));
    EXPECT_EQ(file.Table().size(), 2u);
    // 124 + 2 * 6: one block and one end marker. A second marker would give 142.
    EXPECT_EQ(file.DataOffset(), 136);
}

TEST_F(BakFileV2Test, AFailedSaveLeavesTheEarlierFileInPlace) {
    struct Case {
        const char* name;
        platform::FileOp failing;
        int result;
    } const cases[] = {
        {"WriteFails", platform::FileOp::Write, bak::kErrWriteFailed},
        {"CreateFails", platform::FileOp::Create, bak::kErrDamagedFile},
        {"ReplaceFails", platform::FileOp::Rename, bak::kErrDamagedFile},
    };
    const std::string earlier = test::ToString(test::GoldenV2());
    for (const Case& c : cases) {
        const std::u16string path = m_dir.File(u"keep.bak");
        ASSERT_TRUE(platform::WriteWholeFile(path, earlier));
        CBakFileV2 file;
        ASSERT_TRUE(file.AddBlock(4, 1, ByteString(std::string_view("new settings"))));
        ASSERT_TRUE(file.CompleteImage("M", "F", "L"));
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) { return op == c.failing; });
        EXPECT_EQ(file.Save(path), c.result) << c.name;
        platform::SetFileFaultHook(nullptr);
        std::string now;
        ASSERT_TRUE(platform::ReadWholeFile(path, &now));
        EXPECT_EQ(now, earlier) << c.name;
        // A failed save does not use up the image: the same object can be saved again.
        ASSERT_EQ(file.Save(path), bak::kOk);
        CBakFileV2 back;
        EXPECT_EQ(back.Open(path), bak::kOk) << c.name;
    }
    CBakFileV2 file;
    // An empty path and a null one are refused with the code also used when the file cannot be
    // created.
    EXPECT_EQ(file.Save(std::u16string_view()), bak::kErrDamagedFile);
    EXPECT_EQ(file.Save(WideTextRef{nullptr}), bak::kErrDamagedFile);
}

TEST_F(BakFileV2Test, AddContentKeepsTheImageCompleteAndNeverWritesAnEndMarker) {
    CBakFileV2 file;
    EXPECT_EQ(file.AddContent(1, 0, ByteString()), bak::kOk);  // reads 01 00 00 00: not an end marker
    EXPECT_EQ(file.AddContent(4, 1, ByteString(std::string_view("settings"))), bak::kOk);
    EXPECT_EQ(file.AddContent(5, 255, ByteString(std::string_view("cert"))), bak::kOk);
    EXPECT_EQ(file.AddContent(0, 0, ByteString()), bak::kErrNotSupported);
    EXPECT_EQ(file.AddContent(7, 1, ByteString()), bak::kErrNotSupported);
    EXPECT_EQ(file.AddContent(4, 256, ByteString()), bak::kErrBadArgument);
    EXPECT_EQ(file.AddContent(4, -1, ByteString()), bak::kErrBadArgument);
    // Three accepted blocks and the end marker; the four refused calls added nothing. Kinds 0 and
    // 7 are not supported, and a sub-id has to fit in a byte, 0 to 255.
    ASSERT_EQ(file.Table().size(), 4u);
    for (std::size_t i = 0; i + 1 < file.Table().size(); ++i) EXPECT_FALSE(file.Table()[i].IsEndMarker());
    EXPECT_TRUE(file.Table().back().IsEndMarker());
    EXPECT_EQ(file.SetHeaderField(bak::kFieldModel, 0, ByteString(std::string_view("TM-X"))), bak::kOk);

    const std::u16string path = m_dir.File(u"added.bak");
    // Saved without a call to CompleteImage, because AddContent has already put the end marker and
    // the CRC in place.
    ASSERT_EQ(file.Save(path), bak::kOk);
    CBakFileV2 back;
    ASSERT_EQ(back.Open(path), bak::kOk);
    EXPECT_EQ(back.HeaderText(bak::kFieldModel), "TM-X");
    ByteString out;
    ASSERT_EQ(back.ReadContent(5, 255, out), bak::kOk);
    EXPECT_EQ(Str(out), "cert");
    // The blocks of an opened file are on disk, not in the image.
    EXPECT_EQ(back.AddContent(4, 1, ByteString(std::string_view("x"))), bak::kErrBadArgument);
}

TEST_F(BakFileV2Test, AddContentOfEmptyBlocksOnlyStoresTheEmptyAreaCrc) {
    CBakFileV2 file;
    ASSERT_EQ(file.AddContent(1, 1, ByteString()), bak::kOk);
    EXPECT_EQ(file.StoredCrc(), 0xFFFFFFFFu);
    const std::u16string path = m_dir.File(u"empty-blocks.bak");
    ASSERT_EQ(file.Save(path), bak::kOk);
    std::string written;
    ASSERT_TRUE(platform::ReadWholeFile(path, &written));
    // 120 + 2 * 6 + 4, with no data after the CRC.
    ASSERT_EQ(written.size(), 136u);
    EXPECT_EQ(written.substr(132, 4), std::string(4, '\xFF'));
    ASSERT_EQ(file.AddContent(4, 1, ByteString(std::string_view("123456789"))), bak::kOk);
    // This is the check value of CRC-32/BZIP2 for the digits 1 to 9. That CRC would give 0 for no
    // bytes at all, so the all-ones value of an empty area is a case of its own.
    EXPECT_EQ(file.StoredCrc(), 0xFC891918u);
}

TEST_F(BakFileV2Test, AddBlockStopsWhereTheDataOffsetWouldOverflow) {
    CBakFileV2 file;
    std::size_t added = 0;
    while (file.AddBlock(2, 1, ByteString()) && added < 20000) ++added;
    // One entry stays free for the end marker that CompleteImage adds. The offset has 16 bits,
    // which allows at most 10,901 entries: 124 + 6 * 10901 = 65530. The bound of 20,000 in the
    // loop only ends the test if the limit is not enforced.
    EXPECT_EQ(added, kBakMaxEntries - 1);
    ASSERT_TRUE(file.CompleteImage("M", "F", "L"));
    EXPECT_LE(124u + 6u * file.Table().size(), 0xFFFFu);
    EXPECT_EQ(file.DataOffset(), 124u + 6u * kBakMaxEntries);
}

// Global because the callback is a plain function pointer and cannot capture anything.
std::vector<std::pair<int, std::intptr_t>> g_progress;
void QNU_BAKAPI RecordProgress(int percent, std::intptr_t user) {
    g_progress.emplace_back(percent, user);
}

TEST_F(BakFileV2Test, SettingsKeepTheirValues) {
    CBakFileV2 file;
    EXPECT_TRUE(file.IncludeWebContents());
    EXPECT_TRUE(file.IncludePrinterSettings());
    EXPECT_EQ(file.CertificateSelection(), -1);
    EXPECT_EQ(file.GetContents(), &file.Contents());
    // Writable arrays, so that the test can change them after they were set and show that the
    // object does not read them again.
    char16_t logo[] = u"C:\\logo.zkf";
    char password[] = "cGFzc3dvcmQ=";
    file.SetProperty(bak::kPropLogoPath, reinterpret_cast<std::intptr_t>(logo));
    file.SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>(password));
    file.SetProperty(bak::kPropWebContents, 0);
    file.SetProperty(bak::kPropPrinterSettingsOn, 0);
    file.SetProperty(bak::kPropCertificates, 3);
    file.SetProperty(bak::kPropProgressStart, 10);
    file.SetProperty(bak::kPropProgressEnd, 80);
    file.SetProperty(bak::kPropUserValue, 1234);
    // An unknown setting is ignored; the checks below find the others unchanged.
    file.SetProperty(99, 1);
    logo[0] = u'D';  // copied when set
    password[0] = 'x';
    EXPECT_EQ(file.LogoPath(), u"C:\\logo.zkf");
    EXPECT_EQ(file.PasswordText(), "cGFzc3dvcmQ=");
    EXPECT_FALSE(file.IncludeWebContents());
    EXPECT_FALSE(file.IncludePrinterSettings());
    EXPECT_EQ(file.CertificateSelection(), 3);
    EXPECT_EQ(file.ProgressStart(), 10);
    EXPECT_EQ(file.ProgressEnd(), 80);
    EXPECT_EQ(file.UserValue(), 1234);
    // A null pointer clears the path.
    file.SetProperty(bak::kPropLogoPath, 0);
    EXPECT_TRUE(file.LogoPath().empty());

    g_progress.clear();
    file.SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(&RecordProgress));
    file.ReportProgress(45);
    // The percentage arrives as given, not scaled to the range 10 to 80 set above, and comes with
    // the user value set earlier.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, std::intptr_t>>{{45, 1234}}));

    file.SetRestoredPassword("TmV3UGFzcw==");
    ByteString restored;
    file.GetRestoredPassword(restored);
    EXPECT_EQ(Str(restored), "TmV3UGFzcw==");
}

TEST_F(BakFileV2Test, BackupAndRestoreGoToTheProcedures) {
    CBakFileV2 file(&procedures::FileProcedures());
    // Nothing set: an empty backup (only the end marker); no engine: the restore refuses.
    EXPECT_EQ(file.Backup(), bak::kOk);
    EXPECT_EQ(file.Table().size(), 1u);
    EXPECT_EQ(file.Restore(), bak::kErrBadArgument);
    // An object given no procedures (one for reading files) neither backs up nor restores.
    CBakFileV2 reader;
    EXPECT_EQ(reader.Backup(), bak::kErrNotSupported);
    // Without procedures the backup is refused before it touches the image; the one above left an
    // end marker.
    EXPECT_EQ(reader.Table().size(), 0u);
    EXPECT_EQ(reader.Restore(), bak::kErrNotSupported);
}

TEST_F(BakFileV2Test, ReadTableFromFileRereadsTheTable) {
    const std::u16string path = Write(test::GoldenV2());
    CBakFileV2 file;
    ASSERT_EQ(file.Open(path), bak::kOk);
    // A copy, because the next read replaces the object's own table.
    const auto table = file.Table();
    platform::File f = platform::File::OpenRead(path);
    ASSERT_EQ(file.ReadTableFromFile(f), bak::kOk);
    EXPECT_EQ(file.Table(), table);
    platform::File shortFile = platform::File::OpenRead(Write(TableOnly(3), u"short.bak"));
    EXPECT_EQ(file.ReadTableFromFile(shortFile), bak::kErrReadFailed);
    // The three entries read before the file ended are dropped: a table is kept whole or not at
    // all.
    EXPECT_TRUE(file.Table().empty());
}

}  // namespace
}  // namespace qnu
