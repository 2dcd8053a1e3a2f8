/*
 * Checks the functions that take one line of a language file apart, without a file or a manager.
 * Numbers, fields, key identifiers, escapes and common references are tested alone first; the last
 * test then runs whole lines through ParseLangLine, where numbers, fields and identifiers come
 * together. Most tests are tables of input and expected result, so a new rule usually needs just
 * one more row.
 */
#include <gtest/gtest.h>

#include <climits>

#include "lang/lang_lines.h"

namespace qnu::lang {
namespace {

// An empty field gives -1, the same as a written -1, while a field without digits gives 0. Values
// out of range stop at the limits: 0xFFFFFFFF must become INT_MAX, since wrapping round would give
// -1 and look like an absent field.
TEST(LangNumbers, ReadAsWcstolReadsThem) {
    struct Case {
        std::u16string_view field;
        std::int32_t value;
    };
    // Base 16 is chosen by looking for 0x in the whole field, not just at its start. So "1F 0x" is
    // read as hexadecimal 1F, 16 + 15 = 31, and stops at the blank.
    const Case cases[] = {
        {u"", -1},  // empty: absent
        {u"0", 0},
        {u"120", 120},
        {u"  42", 42},  // leading blanks
        {u"\t-7", -7},
        {u"+9", 9},
        {u"12abc", 12},  // stops at the first non-digit
        {u"abc", 0},     // no digits
        {u" ", 0},
        {u"-", 0},
        {u"0x2AF8", 11000},
        {u"0X2af8", 11000},
        {u"-0x10", -16},
        {u"0x", 0},
        {u"1F 0x", 31},  // "0x" anywhere makes base 16
        {u"10]", 10},    // a closing bracket after the digits does no harm
        {u"2147483647", INT_MAX},
        {u"2147483648", INT_MAX},  // saturates as a 32-bit long does
        {u"99999999999999999999", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"-2147483649", INT_MIN},
        {u"0xFFFFFFFF", INT_MAX},
        {u"-1", -1},
        {u"\u0661", 0},  // only ASCII digits count
    };
    for (const Case& c : cases) {
        // Narrowing keeps the low byte of each unit, which is enough for the failure message;
        // U+0661 would show there as the letter a.
        EXPECT_EQ(ReadLangNumber(c.field), c.value) << std::string(c.field.begin(), c.field.end());
    }
}

// Bars are paired from the left and nothing is dropped, so n separators give n + 1 fields and an
// empty text gives one empty field. In "a|||b" the first two bars cut and the third belongs to the
// next field.
TEST(LangFields, CutAtEveryDoubleBar) {
    using Fields = std::vector<std::u16string_view>;
    EXPECT_EQ(SplitLangFields(u""), Fields{u""});
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(SplitLangFields(u"First||Second"), (Fields{u"First", u"Second"}));
    EXPECT_EQ(SplitLangFields(u"a||||b"), (Fields{u"a", u"", u"b"}));
    EXPECT_EQ(SplitLangFields(u"A||"), (Fields{u"A", u""}));
    EXPECT_EQ(SplitLangFields(u"a|||b"), (Fields{u"a", u"|b"}));
    EXPECT_EQ(SplitLangFields(u"one|two"), Fields{u"one|two"});
}

// There is no identifier only when the underscore is missing or nothing follows it. Otherwise the
// rest is read by the number rules: "5x" holds no 0x, so it is decimal and gives 5.
TEST(LangKeys, IdentifierFollowsTheLastUnderscore) {
    EXPECT_EQ(KeyIdentifier(u"IDC_TITLE_0x2AF8"), 11000);
    EXPECT_EQ(KeyIdentifier(u"BTN_OK_1"), 1);
    EXPECT_EQ(KeyIdentifier(u"A_B_C_7"), 7);
    EXPECT_EQ(KeyIdentifier(u"X_5x"), 5);
    EXPECT_EQ(KeyIdentifier(u"X_name"), 0);  // no digits: 0, still an identifier
    EXPECT_EQ(KeyIdentifier(u"NOUNDERSCORE"), std::nullopt);
    EXPECT_EQ(KeyIdentifier(u"TRAILING_"), std::nullopt);
    EXPECT_EQ(KeyIdentifier(u"_3"), 3);
}

// The scan goes from left to right. In two backslashes followed by n, the first one starts no
// sequence and stays, and the second one with the n becomes a line end.
TEST(LangEscapes, ThreeSequences) {
    struct Case {
        std::u16string_view raw;
        std::u16string_view text;
    };
    const Case cases[] = {
        {u"First\\nSecond", u"First\r\nSecond"},
        {u"a\\tb\\sc", u"a\tb c"},
        {u"\\\\n", u"\\\r\n"},   // no escape for the backslash itself
        {u"\\x\\", u"\\x\\"},    // others, and a lone backslash at the end, stay
        {u"\\N\\S", u"\\N\\S"},  // case counts
        {u"\\n\\n", u"\r\n\r\n"},
        {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyLangEscapes(c.raw), c.text);
    // Applying them again changes nothing (a resolved common text is escaped twice).
    for (const Case& c : cases) EXPECT_EQ(ApplyLangEscapes(ApplyLangEscapes(c.raw)), c.text);
}

// A reference starts with "]" and has exactly three pieces between underscores, with the table
// name found anywhere in the text. The third piece is the number: in "]CMN_MSG_5]" reading stops
// at the bracket, and in "]CMN_STR_" it is empty and gives -1.
TEST(LangReferences, NameACommonEntry) {
    struct Case {
        std::u16string_view text;
        bool reference;
        CommonTable table;
        std::int32_t id;
    };
    const Case cases[] = {
        {u"]CMN_MSG_5", true, CommonTable::Message, 5},
        {u"]CMN_STR_0x0010", true, CommonTable::String, 16},
        {u"]CMN_MSG_5]", true, CommonTable::Message, 5},
        {u"]xCMN_STR_3", true, CommonTable::String, 3},
        {u"]CMN_STR_", true, CommonTable::String, -1},  // names nothing that can exist
        {u"]CMN_MSG", false, {}, 0},                    // two pieces
        {u"]", false, {}, 0},
        {u"]CMN_STR_1_2", false, {}, 0},  // four pieces
        {u"]OTHER_TEXT_1", false, {}, 0},
        {u"CMN_MSG_5", false, {}, 0},  // no "]"
        {u" ]CMN_MSG_5", false, {}, 0},
    };
    for (const Case& c : cases) {
        std::optional<CommonReference> ref = ParseCommonReference(c.text);
        // This check has to stand apart from the block below, which is skipped for an absent
        // reference and would not notice one that was wrongly refused.
        ASSERT_EQ(ref.has_value(), c.reference) << std::string(c.text.begin(), c.text.end());
        if (ref) {
            EXPECT_EQ(ref->table, c.table);
            EXPECT_EQ(ref->id, c.id);
        }
    }
    // CMN_STR wins when both are named.
    std::optional<CommonReference> both = ParseCommonReference(u"]CMN_MSGCMN_STR");
    // The text splits into "]CMN", "MSGCMN" and "STR". That is three pieces, and the last one has
    // no digits, hence identifier 0.
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(both->table, CommonTable::String);
    EXPECT_EQ(both->id, 0);
}

// The kind decides how the fields after the text are read. A caption has the extra number next, a
// combo item has item data and then the extra, a list column has column, width, alignment and then
// the extra. Item data and the first three column fields must be present but may be empty, which
// gives -1.
TEST(LangLines, ParsePerKind) {
    struct Case {
        const char* name;
        LangKind kind;
        // The key ends at the first equals sign, so "M_3=a=b" keeps "a=b" as its text.
        std::u16string_view line;
        LangLineIssue issue;
        std::int32_t id;
        std::u16string_view text;
        std::int32_t extra, itemData, column, width, alignment;
    };
    // Short names keep the rows of the table readable.
    constexpr auto A = kLangAbsent;
    constexpr auto None = LangLineIssue::None;
    const Case cases[] = {
        {"string", LangKind::String, u"X_7=Hello", None, 7, u"Hello", A, A, A, A, A},
        {"fields after the text are ignored", LangKind::String, u"X_1=First||Second", None, 1, u"First", A, A,
         A, A, A},
        {"empty text", LangKind::String, u"X_5=", None, 5, u"", A, A, A, A, A},
        {"value holds =", LangKind::Message, u"M_3=a=b", None, 3, u"a=b", A, A, A, A, A},
        {"hex identifier", LangKind::Caption, u"IDC_TITLE_0x2AF8=Title", None, 11000, u"Title", A, A, A, A,
         A},
        {"caption extra", LangKind::Caption, u"C_2=OK||12||99", None, 2, u"OK", 12, A, A, A, A},
        {"combo", LangKind::ComboItem, u"CB_1024=Item||3", None, 1024, u"Item", A, 3, A, A, A},
        {"combo extra", LangKind::ComboItem, u"CB_1024=Item||3||8", None, 1024, u"Item", 8, 3, A, A, A},
        {"combo empty item data", LangKind::ComboItem, u"CB_9=A||", None, 9, u"A", A, A, A, A, A},
        {"combo without item data", LangKind::ComboItem, u"CB_9=A", LangLineIssue::TooFewFields, A, u"", A, A,
         A, A, A},
        {"column centred", LangKind::ListColumn, u"L_1000=Name||0||120||1", None, 1000, u"Name", A, A, 0, 120,
         1},
        {"column empty width", LangKind::ListColumn, u"L_1000=Name||1||||2", None, 1000, u"Name", A, A, 1, A,
         2},
        {"column extra", LangKind::ListColumn, u"L_1=N||2||3||0||0x10", None, 1, u"N", 16, A, 2, 3, 0},
        {"column too few", LangKind::ListColumn, u"L_1=N||2||3", LangLineIssue::TooFewFields, A, u"", A, A, A,
         A, A},
        {"no =", LangKind::String, u"X_1 Hello", LangLineIssue::NoEquals, A, u"", A, A, A, A, A},
        {"empty key", LangKind::String, u"=Hello", LangLineIssue::EmptyKey, A, u"", A, A, A, A, A},
        {"no underscore", LangKind::String, u"TITLE=Hello", LangLineIssue::NoIdentifier, A, u"", A, A, A, A,
         A},
        {"trailing underscore", LangKind::String, u"TITLE_=Hello", LangLineIssue::NoIdentifier, A, u"", A, A,
         A, A, A},
        {"identifier -1", LangKind::String, u"X_-1=Hello", LangLineIssue::InvalidIdentifier, A, u"", A, A, A,
         A, A},
        {"identifier 0", LangKind::String, u"X_0=Zero", None, 0, u"Zero", A, A, A, A, A},
    };
    for (const Case& c : cases) {
        LangLine line = ParseLangLine(c.kind, c.line);
        EXPECT_EQ(line.issue, c.issue) << c.name;
        // For a rejected line only the issue is checked; the remaining values in its row are
        // fillers.
        if (c.issue != None) continue;
        EXPECT_EQ(line.id, c.id) << c.name;
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.extra, c.extra) << c.name;
        EXPECT_EQ(line.itemData, c.itemData) << c.name;
        EXPECT_EQ(line.column, c.column) << c.name;
        EXPECT_EQ(line.width, c.width) << c.name;
        EXPECT_EQ(line.alignment, c.alignment) << c.name;
    }
}

}  // namespace
}  // namespace qnu::lang
