/*
 * Checks which printer models may receive a backup made on another model, using tables of file
 * model, printer model and expected answers. Each pair goes to ModelsCompatible, which applies the
 * family rule, and to IsModelSuitable, which also accepts a printer name that begins with the
 * file's model. The order within a pair matters, as the answer may change when the two are
 * swapped. ReadRomanNumeral is tested by itself, for the value it reads and the text it leaves
 * over. The last test gives the rule very long names.
 */
#include "ui/portable/model_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "ui/portable/restorable.h"

namespace qnu::ui {
namespace {

// A backup may go to the same or a later generation, so VI onto VII passes and VII onto VI does
// not. A name ending in " Series" lifts that order. Where the two expected answers differ, the
// prefix test alone accepted the pair: "XY-100" fits "XY-100 Plus", but not the other way round.
TEST(ModelRule, Cases) {
    struct Row {
        std::u16string_view file, printer;
        bool compatible;  // ModelsCompatible
        bool suitable;    // IsModelSuitable: the rule or the prefix test
    };
    const Row rows[] = {
        {u"QN-P40VI", u"QN-P40VII", true, true},  // generation 6 onto 7
        {u"QN-P40VII", u"QN-P40VI", false, false},
        {u"QN-P40VII Series", u"QN-P40VI", true, true},
        {u"QN-P40VII", u"QN-P40VI Series", true, true},
        {u"QN-P40VI", u"QN-P40VI", true, true},
        {u"QN-P40VI", u"QN-P40VI-k", false, true},  // only one rest begins with "-"; the prefix test accepts
        {u"QN-P40VI-k", u"QN-P40VI", false, false},
        {u"QN-P40VI-k", u"QN-P40VI-k", true, true},
        {u"QN-r55II", u"QN-r55III", true, true},
        {u"QN-r55", u"QN-P55", false, false},  // series letters differ
        {u"QN-P20", u"QN-P40", false, false},
        {u"QN-J4000", u"QN-J4100", true, true},
        {u"QN-J4100", u"QN-J4000", true, true},
        {u"QN-J4000", u"QN-J4200", false, false},
        {u"QN-j4000", u"QN-j4100", false, false},  // only upper-case J
        {u"QN-P40V", u"QN-P40X", true, true},
        {u"QN-P40L", u"QN-P40M", false, false},  // suffixes differ
        {u"QN-P40LIII", u"QN-P40LIV", true, true},
        {u"QN-P40", u"QN-P40II", true, true},
        {u"KS-7000", u"WR-20", true, true},
        {u"WR-20", u"Printer KS/WR", true, true},
        {u"KS-7000", u"QN-P40", false, false},
        {u"XY-100", u"XY-100", false, true},  // no known family: only the prefix test
        {u"XY-100", u"XY-100 Plus", false, true},
        {u"XY-100 Plus", u"XY-100", false, false},
        {u"QN-P40", u"", false, false},
        {u"QN-", u"QN-", true, true},
        {u"", u"QN-P40", false, true},  // an empty file model passes the prefix test
        {u"", u"", false, true},
    };
    for (const Row& row : rows) {
        const std::string names = WideToUtf8(row.file) + " onto " + WideToUtf8(row.printer);
        EXPECT_EQ(ModelsCompatible(row.file, row.printer), row.compatible) << names;
        EXPECT_EQ(IsModelSuitable(row.file, row.printer), row.suitable) << names;
    }
}

// The numeral is read from the front in either letter case, and the rest is returned unchanged.
// "XIV" is 10 + 4 = 14 with nothing left, while text without a numeral gives 0 and comes back
// whole.
TEST(ModelRule, RomanNumerals) {
    struct Row {
        std::u16string_view text;
        std::int64_t value;
        std::u16string_view rest;
    };
    const Row rows[] = {
        {u"II", 2, u""},     {u"III", 3, u""},          {u"IV", 4, u""}, {u"VI", 6, u""},
        {u"IX", 9, u""},     {u"XIV", 14, u""},         {u"", 0, u""},   {u"vii Series", 7, u" Series"},
        {u"VI-k", 6, u"-k"}, {u"IIV", 2, u"V"},  // a larger run after a repeated letter ends the numeral at
                                                 // its last letter
        {u"IIXX", 2, u"X"}, {u"Series", 0, u"Series"},
    };
    for (const Row& row : rows) {
        const RomanReading r = ReadRomanNumeral(row.text);
        EXPECT_EQ(r.value, row.value) << WideToUtf8(row.text);
        EXPECT_EQ(WideToUtf8(r.rest), WideToUtf8(row.rest)) << WideToUtf8(row.text);
    }
}

TEST(ModelRule, HostileNamesStayBounded) {
    // A number of 5000 digits fits no built-in integer type, yet the name must still match itself.
    const std::u16string digits = u"QN-P" + std::u16string(5000, u'9');
    EXPECT_TRUE(ModelsCompatible(digits, digits));
    // The 100000 letters would add up to 1000000. Onto plain "QN-P40", which has no numeral, that
    // is a later generation onto an earlier one and is refused.
    const std::u16string numerals = u"QN-P40" + std::u16string(100000, u'X');
    EXPECT_TRUE(ModelsCompatible(numerals, numerals));
    EXPECT_FALSE(ModelsCompatible(numerals, u"QN-P40"));
}

}  // namespace
}  // namespace qnu::ui
