// Our private-profile reader against the platform's GetPrivateProfileSectionW:
// the same file, section and buffer size must give the same result and the
// same buffer, character for character. Any difference is a fault of ours.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lang/profile_file.h"
#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::lang {
namespace {

// Encodes text as big-endian UTF-16 with its BOM, high byte first: U+00E9 becomes 00 E9.
std::string Utf16Be(std::u16string_view text) {
    std::string out = "\xFE\xFF";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

std::string Show(const std::vector<char16_t>& buffer) {
    std::string out;
    for (char16_t c : buffer) {
        if (c == 0) {
            out += "\\0";
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[12];
            // A char16_t needs at most four hex digits, so the result is six characters and a NUL,
            // well within the array.
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

// Dumps file bytes for a failure message. Going through unsigned char keeps a byte such as 0xE9
// from being sign-extended to FFFFFFE9; two digits, a blank and the NUL fill the four characters
// exactly.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        out += hex;
    }
    return out;
}

class ProfileDiff : public ::testing::Test {
protected:
    // Writes the bytes to a file of their own (the platform reader caches by
    // name) and compares both readers on every section and buffer size.
    void Compare(const std::string& label, const std::string& bytes,
                 const std::vector<std::u16string>& sections,
                 const std::vector<std::uint32_t>& sizes = {2, 3, 4, 5, 7, 12, 40, 1024, 4096}) {
        // The counter makes each file name new within the test's folder. Reusing a name could let
        // the platform answer from its cache of an earlier case.
        const std::string number = std::to_string(m_count++);
        std::u16string path = m_dir.File(u"case_" + std::u16string(number.begin(), number.end()) + u".ini");
        ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
        // Our reader gets the bytes from memory while the platform reads them from the file just
        // written, so our file loading plays no part in the comparison.
        ProfileFile ours = ProfileFile::Parse(bytes);
        for (const std::u16string& section : sections) {
            for (std::uint32_t size : sizes) {
                // Both buffers get the same filler and four units more than the size passed to the
                // readers. A reader that writes too far, or leaves a different tail, shows up as a
                // difference.
                std::vector<char16_t> theirs(size + 4, 0xCCCC), mine(size + 4, 0xCCCC);
                const std::wstring name(section.begin(), section.end());
                // The casts between char16_t and wchar_t hold because wchar_t is 16 bits wide on
                // Windows; the section name is copied unit by unit for the same reason.
                DWORD r1 = GetPrivateProfileSectionW(name.c_str(), reinterpret_cast<wchar_t*>(theirs.data()),
                                                     size, reinterpret_cast<const wchar_t*>(path.c_str()));
                std::uint32_t r2 = ours.ReadSection(section, mine.data(), size);
                EXPECT_EQ(r1, r2) << label << " [" << Show({section.begin(), section.end()}) << "] size "
                                  << size;
                EXPECT_EQ(Show(theirs), Show(mine))
                    << label << " [" << Show({section.begin(), section.end()}) << "] size " << size;
                // Stops at the first difference, since one fault would otherwise be reported again
                // for many sizes and sections. The return leaves only this function, so callers
                // that loop over files have to test HasFailure themselves.
                if (::testing::Test::HasFailure()) {
                    ADD_FAILURE() << label << " file: " << Hex(bytes);
                    return;
                }
            }
        }
    }

    test::TempDir m_dir;
    // Number of files written so far in this test, used to name the next one.
    int m_count = 0;
};

TEST_F(ProfileDiff, NamedCorpus) {
    std::u16string big = u"[BIG]\r\n";
    // Each line is 26 characters and a NUL in the result, 27 units, so 120 lines take 3240. Size
    // 1024 therefore has to cut the section while 4096 holds all of it. The key letter runs
    // through A to Z and starts over, so keys repeat as well.
    for (int i = 0; i < 120; ++i)
        big += u"IDS_LINE_" + std::u16string(1, u'A' + i % 26) + u"=Text of line\\s" + u"x\r\n";
    // A short section behind the large one, to show that the large one ends where the next header
    // begins.
    big += u"[AFTER]\r\nA_1=a\r\n";

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> sections;
    };
    const std::vector<Case> cases = {
        {"utf16 crlf",
         test::Utf16Le(u"[S]\r\nA_1=One\r\nB_2=Two||0x10\r\n[T]\r\nC_3=Three\r\n"),
         {u"S", u"T", u"U"}},
        {"utf16 lf", test::Utf16Le(u"[S]\nA_1=\u65E5\u672C\u8A9E\nB_2=\u00E9\n"), {u"S"}},
        {"ansi crlf", "[S]\r\nA_1=One\r\nB_2=Two\r\n", {u"S"}},
        {"ansi lf", "[S]\nA_1=One\nB_2=Two\n", {u"S"}},
        {"ansi cr only", "[S]\rA_1=One\rB_2=Two\r", {u"S"}},
        {"mixed breaks", "[S]\n\r\r\nA_1=One\n\n\nB_2=Two\r\n\r\n", {u"S"}},
        {"utf8 without bom", "[S]\r\nA_1=caf\xC3\xA9\r\nB_2=\xE6\x97\xA5\r\n", {u"S"}},
        {"cp1252 bytes", "[S]\r\nA_1=\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xE9\xFF\r\n", {u"S"}},
        {"utf8 bom", "\xEF\xBB\xBF[S]\r\nA_1=caf\xC3\xA9\r\nB_2=bad\xC3(\xFF\r\n", {u"S"}},
        {"utf16 be", Utf16Be(u"[S]\r\nA_1=One\r\n"), {u"S"}},
        {"blank and comment lines",
         "; header comment\r\n\r\n[S]\r\n\r\n;A_0=commented\r\n   ; indented comment\r\nA_1=One\r\n\t\r\n"
         "# hash\r\nB_2=Two\r\n",
         {u"S", u""}},
        {"blanks around =",
         "[S]\r\n  A_1  =  One  \r\n\tB_2\t=\tTwo\t\r\nC_3 = \r\nD_4=\x1A x \x1A\r\n",
         {u"S"}},
        {"blanks in header",
         "[  S  ]\r\nA_1=One\r\n[ T]x\r\nB_2=Two\r\n[U\r\nC_3=Three\r\n[V]]\r\nD_4=d\r\n",
         {u"S", u"T", u"U", u"V]", u"V"}},
        {"other letter case",
         "[Qnustgsav_Rst_Dll_Msg]\r\nA_1=One\r\n",
         {u"QNUSTGSAV_RST_DLL_MSG", u"qnustgsav_rst_dll_msg"}},
        {"duplicate sections",
         "[S]\r\nA_1=First\r\n[T]\r\nB_2=b\r\n[s]\r\nA_1=Second\r\nC_3=Third\r\n",
         {u"S", u"T"}},
        {"empty duplicate first", "[S]\r\n[S]\r\nA_1=x\r\n", {u"S"}},
        {"no final newline", "[S]\r\nA_1=One\r\nB_2=Two", {u"S"}},
        {"no final newline utf16", test::Utf16Le(u"[S]\r\nA_1=One\r\nB_2=Tw"), {u"S"}},
        {"truncated ansi", std::string("[S]\r\nA_1=One\r\nB_2=T"), {u"S"}},
        {"truncated header", std::string("[S]\r\nA_1=One\r\n[T"), {u"S", u"T"}},
        {"truncated utf8 sequence", "\xEF\xBB\xBF[S]\r\nA_1=\xE6\x97", {u"S"}},
        {"lines without =",
         "[S]\r\nlonely line\r\nA_1=One\r\n=value\r\n==x\r\n= y\r\n\r\nB_2=Two\r\n=z\r\n",
         {u"S"}},
        {"keys before any section", "A_1=orphan\r\n=e\r\n[S]\r\nB_2=b\r\n", {u"", u"S"}},
        {"empty name header", "[]\r\nA_1=a\r\n[ ]\r\nB_2=b\r\n", {u""}},
        {"embedded nul ansi", std::string("[S]\r\nA\0B_1=One\r\nC_2=T\0wo\r\n\0D_3=x\r\n\0\r\n", 38), {u"S"}},
        {"embedded nul utf16",
         test::Utf16Le(std::u16string(u"[S\0X]\r\nA_1=x\0y\r\n[S]\r\nB_2=b\r\n", 26)),
         {u"S"}},
        {"empty file", "", {u"S"}},
        {"bom only", "\xFF\xFE", {u"S"}},
        {"one byte", "[", {u"S"}},
        {"big section", test::Utf16Le(big), {u"BIG", u"AFTER"}},
        {"utf8 malformed",
         "\xEF\xBB\xBF[S]\nA_1=\xE6\xFF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE0\x80\x80|\xC0\xAF|"
         "\xF0\x9F\x98\x80|\xE6\x80\xFF\nB_2=\xF0\x9F\x98",
         {u"S"}},
        {"unicode letter case",
         test::Utf16Le(u"[\u212A]\r\nA_1=kelvin\r\n[\u0130]\r\nB_2=dotted\r\n[\u00C9]\r\nC_3=e\r\n"),
         {u"K", u"k", u"I", u"i", u"\u00E9", u"\u00C9"}},

    };
    for (const Case& c : cases) {
        Compare(c.name, c.bytes, c.sections);
        // Later rows are skipped after a failure, so the hex dump in the output belongs to the
        // first row that differs.
        if (HasFailure()) return;
    }
}

// What the platform does with a section name that occurs twice: only the
// first section of that name is ever read (ours does the same, NamedCorpus).
TEST_F(ProfileDiff, DuplicateSectionsGiveTheFirstOnly) {
    std::u16string path = m_dir.File(u"duplicate.ini");
    ASSERT_TRUE(platform::WriteWholeFile(path, "[S]\r\nA_1=First\r\n[T]\r\n[s]\r\nA_1=Second\r\nB_2=b\r\n"));
    std::vector<char16_t> buffer(64, 0xCCCC);
    // Calls the platform alone; this pins down its behaviour instead of comparing it with ours.
    DWORD n = GetPrivateProfileSectionW(L"S", reinterpret_cast<wchar_t*>(buffer.data()), 64,
                                        reinterpret_cast<const wchar_t*>(path.c_str()));
    // The length 10 is the nine characters of "A_1=First" and the NUL that ends the line. The
    // returned count includes that NUL but not the one closing the list. Neither "Second" nor B_2
    // may appear, although [s] matches S when case is ignored.
    EXPECT_EQ(std::u16string(buffer.data(), n), std::u16string(u"A_1=First", 10));
}

// Random small files from the characters that matter to the reader, in each
// encoding, each compared on the sections it names and on a few sizes.
TEST_F(ProfileDiff, RandomFiles) {
    // The fixed seed and the plain remainders below give the same files on each run, so a failing
    // "random 17" can be produced again. The distributions of the standard library may differ
    // between implementations.
    std::mt19937 random(20240611);
    // Whole headers and keys are among the pieces so that usable sections turn up often. The
    // no-break and ideographic spaces, U+0085, U+2028, vertical tab and 0x1A probe what counts as
    // a blank or a line break.
    const std::vector<std::u16string> pieces = {
        u"[",           u"]",      u"=",      u"\r",     u"\n",     u"\r\n", u" ",      u"\t",  u";",
        u"_",           u"||",     u"\x1A",   u"\v",     u"S",      u"s",    u"T",      u"A_1", u"B_2",
        u"0x1F",        u"\u00E9", u"\u65E5", u"\u00A0", u"\u3000", u"\x85", u"\u2028", u"[S]", u"[T]",
        u"\r\n[S]\r\n", u"x",      u"Kk",     u"\u212A", u"\u0130", u"i",    u"\xC0",
    };
    for (int n = 0; n < 400; ++n) {
        std::u16string text;
        int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
        std::string bytes;
        // Takes the three encodings in turn, so the 400 files are spread almost evenly over them.
        switch (n % 3) {
            case 0:
                bytes = test::Utf16Le(text);
                break;
            case 1: {
                // ANSI: the characters as Latin-1 bytes (only those that have one).
                for (char16_t c : text) bytes.push_back(c < 0x100 ? static_cast<char>(c) : '?');
                break;
            }
            default: {
                // UTF-8 with a BOM, encoded by hand in one, two or three bytes. No piece contains
                // a surrogate, so the four-byte form is not needed.
                bytes = "\xEF\xBB\xBF";
                for (char16_t c : text) {
                    if (c < 0x80) {
                        bytes.push_back(static_cast<char>(c));
                    } else if (c < 0x800) {
                        // Two bytes: U+00E9 gives C3 A9.
                        bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
                        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                    } else {
                        // Three bytes: U+65E5 gives E6 97 A5.
                        bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
                        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
                    }
                }
                break;
            }
        }
        Compare("random " + std::to_string(n), bytes, {u"S", u"s", u"T", u"K", u"I", u""}, {3, 9, 200});
        if (HasFailure()) return;
    }
}

// Random bytes, whatever they decode to.
TEST_F(ProfileDiff, RandomBytes) {
    std::mt19937 random(7);
    // Contains a NUL in the middle, so the length must come from sizeof. Taking one off leaves out
    // just the terminator, and the inner NUL can still be drawn.
    const char alphabet[] = "[]=\r\n ;_S\xC3\xA9\xE6\x80\x81\x00\xFF\xFE\xEF\xBB\xBF\x1A\t";
    for (int n = 0; n < 300; ++n) {
        std::string bytes;
        int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) bytes.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        // One file in four gets a UTF-16 BOM and one in four a UTF-8 BOM. The rest get none, but
        // their random bytes may start with one by chance, so the test below looks at the bytes
        // and not at n.
        if (n % 4 == 0) bytes.insert(0, "\xFF\xFE");
        if (n % 4 == 1) bytes.insert(0, "\xEF\xBB\xBF");
        // Not compared: a UTF-16 file of odd length, whose last byte the
        // platform reader under Wine reads together with a byte beyond its
        // buffer. Ours drops that byte (ProfileFile tests).
        const bool utf16 = bytes.size() >= 2 &&
                           (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0);
        // Cuts the file back to whole units: FF FE and five more bytes make 7, and 6 remain.
        if (utf16 && bytes.size() % 2 != 0) bytes.pop_back();
        Compare("bytes " + std::to_string(n), bytes, {u"S", u"s", u""}, {3, 200});
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace qnu::lang
