/*
 * Compares the conversions between UTF-8 and UTF-16, the bounded reading of a wide string and the
 * printf-style wide formatter with literal results, so a change in how malformed input is replaced
 * shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/text.h"

namespace qnu {
namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string wide;
};

TEST(Text, Utf8ToWideTable) {
    // Malformed bytes become U+FFFD. A sequence cut off at the end gives one mark for its two
    // bytes, while C0 AF gives two and ED A0 80 gives three, one per byte. The NUL case passes the
    // length 5, because a plain literal would lose "cd" before the call.
    const Utf8Case cases[] = {
        {"empty", "", u""},
        {"ascii", "QN-P40VI", u"QN-P40VI"},
        {"two byte", "caf\xC3\xA9", u"caf\u00E9"},
        {"three byte", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"four byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"ends at first NUL", std::string("ab\0cd", 5), u"ab"},
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated sequence", "a\xE6\x97", u"a\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"surrogate encoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.name;
}

TEST(Text, WideToUtf8RoundTripsAndReplacesLoneSurrogates) {
    EXPECT_EQ(WideToUtf8(u""), "");
    EXPECT_EQ(WideToUtf8(u"caf\u00E9 \U0001F600"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Text, HandedTextStopsAtItsNulOrItsLimit) {
    EXPECT_EQ(HandedText(nullptr, 260), u"");
    EXPECT_EQ(HandedText(u"C:\\Settings", 260), u"C:\\Settings");
    EXPECT_EQ(HandedText(u"C:\\Settings", 2), u"C:");
    // No NUL in the handed-over characters: nothing past the limit is read
    // (the sanitizer build sees any read beyond this allocation).
    const auto text = std::make_unique<char16_t[]>(4);
    // Fills the whole allocation, so there is no terminator and the limit of 4 alone ends the
    // read.
    std::fill_n(text.get(), 4, u'x');
    EXPECT_EQ(HandedText(text.get(), 4), u"xxxx");
}

TEST(Text, FormatWide) {
    EXPECT_EQ(FormatWide(u"%s_%04d%02d%02d%02d%02d.BAK", u"QN-P40VI", 2026, 1, 2, 3, 4),
              u"QN-P40VI_202601020304.BAK");
    EXPECT_EQ(FormatWide(u"%lld|%x|%X|%u|%%|%c", -5ll, 255, 255, 7u, u'Z'), u"-5|ff|FF|7|%|Z");
    EXPECT_EQ(FormatWide(u"%04X.DAT", 0x409), u"0409.DAT");
    // A null argument for %s prints as nothing.
    EXPECT_EQ(FormatWide(u"%s and %s", u"a", nullptr), u"a and ");
}

}  // namespace
}  // namespace qnu
