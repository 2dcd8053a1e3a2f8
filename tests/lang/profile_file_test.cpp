/*
 * Checks what ProfileFile makes of a file: which lines a section yields, how they lie in the
 * caller's buffer, and which inputs give no sections at all. Most cases parse bytes held in
 * memory; the last test also goes through Load and files in a temporary folder. Read turns the
 * NUL-separated buffer back into a list, so the line cases compare lists while the buffer cases
 * look at raw characters and the returned count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/profile_file.h"
#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::lang {
namespace {

using Lines = std::vector<std::u16string>;

// The lines of a section as a big enough buffer receives them.
Lines Read(ProfileFile& file, std::u16string_view section) {
    std::vector<char16_t> buffer(4096, 0xCCCC);
    std::uint32_t n = file.ReadSection(section, buffer.data(), 4096);
    // A result of size - 2, here 4094, is how a full buffer is reported, so anything below it
    // means the section was not cut.
    EXPECT_LT(n, 4094u);
    EXPECT_EQ(buffer[n], u'\0');
    Lines lines;
    for (std::size_t pos = 0; pos < n;) {
        // The constructor stops at the NUL behind the line, and the extra 1 steps over it. For
        // "A=1", "B=2" the result is 8 and the position goes 0, 4, 8.
        std::u16string line(buffer.data() + pos);
        pos += line.size() + 1;
        lines.push_back(line);
    }
    return lines;
}

TEST(ProfileFile, LinesOfASection) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string_view section;
        Lines lines;
    };
    // Some expectations are easily mistaken for slips. Of several lines in a row with an empty key
    // just the first is kept, and a key in between starts a new row. A header name runs to the
    // last "]" of its line. In malformed UTF-8 the cut-off E6 97 gives one U+FFFD, while ED A0 80,
    // an encoded surrogate, gives two.
    const Case cases[] = {
        {"utf16le",
         test::Utf16Le(u"[S]\r\nA_1=\u65E5\u672C\r\nB_2=x\r\n"),
         u"S",
         {u"A_1=\u65E5\u672C", u"B_2=x"}},
        {"utf16be", std::string("\xFE\xFF\0[\0S\0]\0\n\0A\0=\0\xE9", 16), u"S", {u"A=\u00E9"}},
        {"utf8 bom", "\xEF\xBB\xBF[S]\nA=caf\xC3\xA9\n", u"S", {u"A=caf\u00E9"}},
        {"utf8 bom malformed",
         "\xEF\xBB\xBF[S]\nA=\xE6\xFF.\xED\xA0\x80.\xE6\x97",
         u"S",
         {u"A=\uFFFD\uFFFD.\uFFFD\uFFFD.\uFFFD"}},
        {"ansi is windows-1252", "[S]\nA=\x80\x81\x9F\xE9\n", u"S", {u"A=\u20AC\u0081\u0178\u00E9"}},
        {"utf8 without bom is ansi", "[S]\nA=caf\xC3\xA9\n", u"S", {u"A=caf\u00C3\u00A9"}},
        {"odd utf16 drops its last byte", test::Utf16Le(u"[S]\r\nA=One\r\n") + "x", u"S", {u"A=One"}},
        {"line breaks", "[S]\rA=1\nB=2\r\n\r\n\n\rC=3", u"S", {u"A=1", u"B=2", u"C=3"}},
        {"blank and comment lines", "[S]\n\n ;c=1\n;d\nA=1\n\t \n# e=5\n", u"S", {u"A=1", u"# e=5"}},
        {"blanks around =", "[S]\n  A_1 \t=  One two \x1A\n B = \n", u"S", {u"A_1=One two", u"B="}},
        {"header blanks and brackets", "[ S ]\nA=1\n[T]x]\nB=2\n", u"T]x", {u"B=2"}},
        {"header without ]", "[S]\n[U\nA=1\n", u"S", {u"[U", u"A=1"}},
        {"other letter case", "[Qn_Msg]\nA=1\n", u"QN_MSG", {u"A=1"}},
        {"duplicate sections: the first only", "[S]\nA=1\n[T]\n[s]\nB=2\n", u"S", {u"A=1"}},
        {"lines without =", "[S]\nplain words\nA=1\n", u"S", {u"plain words", u"A=1"}},
        {"empty keys in a row", "[S]\n=a\n = b\nK=v\n=c\n", u"S", {u"=a", u"K=v", u"=c"}},
        {"nul ends key and value", std::string("[S]\nA\0B=C\0D\nE=F\n", 16), u"S", {u"A=C", u"E=F"}},
        {"lines before the first header", "A=0\n[S]\nB=1\n", u"", {u"A=0"}},
        {"no final newline", "[S]\nA=1\nB=2", u"S", {u"A=1", u"B=2"}},
        {"truncated mid line", "[S]\nA=1\nB", u"S", {u"A=1", u"B"}},
        {"missing section", "[S]\nA=1\n", u"T", {}},
        {"empty section", "[S]\n[T]\nA=1\n", u"S", {}},
    };
    for (const Case& c : cases) {
        ProfileFile file = ProfileFile::Parse(c.bytes);
        EXPECT_EQ(Read(file, c.section), c.lines) << c.name;
    }
}

// The four lines take 11, 7, 6 and 11 units with their NULs, 35 together, and the closing NUL
// makes 36. A full buffer is reported as size - 2, so size 36 gives 34 although nothing is lost,
// and 37 is the first size to give 35. At size 24 the text is cut after 22 units, inside "name4",
// and two NULs follow.
TEST(ProfileFile, BufferContract) {
    ProfileFile file = ProfileFile::Parse("[S]\nname1=val1\nname2=\nname3\nname4=val4\n");
    struct Case {
        std::uint32_t size;
        std::uint32_t result;
        std::u16string_view buffer;  // up to and with the final NUL
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {100, 35, u"name1=val1\0name2=\0name3\0name4=val4\0\0"sv},
        {37, 35, u"name1=val1\0name2=\0name3\0name4=val4\0\0"sv},
        {36, 34, u"name1=val1\0name2=\0name3\0name4=val4\0\0"sv},  // just fits, yet reported as full
        {24, 22, u"name1=val1\0name2=\0name\0\0"sv},
        {3, 1, u"n\0\0"sv},
        {2, 0, u"\0"sv},
    };
    for (const Case& c : cases) {
        // Two units more than the reader is told about, so that a write past the end lands in the
        // vector and is seen by the last check of the loop.
        std::vector<char16_t> buffer(c.size + 2, 0xCCCC);
        EXPECT_EQ(file.ReadSection(u"S", buffer.data(), c.size), c.result) << c.size;
        EXPECT_EQ(std::u16string_view(buffer.data(), c.buffer.size()), c.buffer) << c.size;
        EXPECT_EQ(buffer[c.size], 0xCCCC) << "wrote past the buffer, size " << c.size;
    }
    // A missing section leaves two NULs; nothing is written into a buffer of 0.
    std::vector<char16_t> buffer(4, 0xCCCC);
    EXPECT_EQ(file.ReadSection(u"T", buffer.data(), 4), 0u);
    // The third unit must still be the filler: exactly two NULs are written.
    EXPECT_EQ(std::u16string_view(buffer.data(), 3), u"\0\0\xCCCC"sv);
    EXPECT_EQ(file.ReadSection(u"S", buffer.data(), 0), 0u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(file.ReadSection(u"S", nullptr, 10), 0u);
}

TEST(ProfileFile, FilesThatGiveNoSections) {
    EXPECT_TRUE(ProfileFile::Parse("").Sections().empty());

    test::TempDir dir;
    EXPECT_TRUE(ProfileFile::Load(dir.File(u"missing.DAT")).Sections().empty());

    const std::u16string big = dir.File(u"big.DAT");
    std::string bytes = "[S]\nA=1\n";
    // One byte over the limit. The file starts with a valid section, so the empty result comes
    // from its size and not from its content.
    bytes.resize(ProfileFile::kMaxFileBytes + 1, ' ');
    ASSERT_TRUE(platform::WriteWholeFile(big, bytes));
    EXPECT_TRUE(ProfileFile::Load(big).Sections().empty());

    const std::u16string fine = dir.File(u"fine.DAT");
    ASSERT_TRUE(platform::WriteWholeFile(fine, "[S]\nA=1\n"));
    // The counterpart to the cases above: Load does deliver sections from a file that is present
    // and small enough.
    ProfileFile loaded = ProfileFile::Load(fine);
    EXPECT_EQ(Read(loaded, u"S"), Lines{u"A=1"});
}

}  // namespace
}  // namespace qnu::lang
