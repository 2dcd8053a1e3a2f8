// ParseJsonValue: picojson's parse with the nesting guard, for every JSON
// text the project reads.
#include <gtest/gtest.h>

#include <string>

#include "device/json_parse.h"

namespace qnu::device {
namespace {

// Builds objects or arrays inside each other around the number 1: Nested(2, '{', '}') gives
// {"a":{"a":1}} and Nested(2, '[', ']') gives [[1]]. An object needs a member name before its
// value, so the opening brace brings one along.
std::string Nested(std::size_t levels, char open, char close) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += open == '{' ? std::string("{\"a\":") : std::string(1, open);
    text += "1";
    text += std::string(levels, close);
    return text;
}

TEST(JsonParseValue, RefusesWithAReasonAndLeavesNull) {
    struct Case {
        std::string text;
        std::string_view reason;
    } cases[] = {
        {Nested(kMaxJsonNesting + 1, '{', '}'), "nested too deeply"},
        {Nested(1'000'000, '{', '}'), "nested too deeply"},  // overflowed the stack before
        {"[" + Nested(kMaxJsonNesting, '{', '}') + "]", "nested too deeply"},
        {"[1e400]", "a number is out of range"},
        {"{\"a\":", "syntax error"},
    };
    // The outputs start as 3.0 and 7, so a refusal that left them untouched would show. The array
    // around kMaxJsonNesting objects is one level too many because objects and arrays share the
    // bound.
    for (const Case& c : cases) {
        picojson::value v(3.0);
        std::string why;
        std::size_t consumed = 7;
        EXPECT_FALSE(ParseJsonValue(c.text, v, &why, &consumed)) << c.text.substr(0, 20);
        EXPECT_TRUE(v.is<picojson::null>());
        // Only the start of the reason is compared, so the message may go on with details.
        EXPECT_EQ(why.substr(0, c.reason.size()), c.reason);
        EXPECT_EQ(consumed, 0u);
    }
}

TEST(JsonParseValue, TakesAnyValueUpToTheBoundAndTellsWhereItEnds) {
    picojson::value v;
    std::size_t consumed = 0;
    const std::string deep = Nested(kMaxJsonNesting, '{', '}');
    // The bound itself is still accepted, and the pointer for the reason may be null.
    ASSERT_TRUE(ParseJsonValue(deep, v, nullptr, &consumed));
    EXPECT_EQ(consumed, deep.size());
    const picojson::value copy = v;  // copies and destruction stay within the stack too
    EXPECT_EQ(copy.serialize(), deep);

    // Text after the value is no error. The value takes 5 bytes: two brackets, two quotes and the
    // byte 0xFF, which is kept although it is not valid UTF-8.
    ASSERT_TRUE(ParseJsonValue("[\"\xFF\"] trailing", v, nullptr, &consumed));
    EXPECT_EQ(consumed, 5u);
    EXPECT_EQ(v.get<picojson::array>()[0].get<std::string>(), "\xFF");
}

TEST(JsonParseValue, GivesPicojsonsOwnDocumentInAnyMemberOrder) {
    const char* texts[] = {
        R"({"a":1,"b":2,"c":3})",
        R"({"c":3,"b":2,"a":1})",
        R"({"b":1,"a":2,"b":3,"c":{"x":1},"c":[2,{"z":0,"y":1}],"":null})",
        R"({"k":{"b":true,"a":false,"b":"again"},"j":[{"q":1,"p":2},{"p":3}],"A":"x","a":"y"})",
        R"([{"x":1,"x":{"m":2}},{"x":[1],"w":"v"}])",
        R"({"a":{},"a":[],"b":[{}],"b":{"c":{"d":{"e":"deep"}}}})",
    };
    // A name met twice keeps its last value whole, so the third text ends with b as 3 and c as the
    // array.
    for (const char* text : texts) {
        picojson::value ours, theirs;
        std::string why;
        ASSERT_TRUE(ParseJsonValue(text, ours, &why, nullptr)) << text << why;
        ASSERT_TRUE(picojson::parse(theirs, text).empty()) << text;
        EXPECT_TRUE(ours == theirs) << text;
        EXPECT_EQ(ours.serialize(), theirs.serialize()) << text;
    }
}

}  // namespace
}  // namespace qnu::device
