/*
 * Pins down how CJSONParser parses, looks up, changes and writes a JSON document, by comparing
 * result codes and exact bytes. Loaded turns a text into a document, the path calls work on it,
 * and Serialized writes it back so that a change can be compared as text. State carries over from
 * call to call: a refused parse empties the document, and an empty document answers kJsonEmpty
 * before the path is looked at. Failed reads must clear their outputs, so several tests fill these
 * with stale values first. The file fault hook is shared by the whole process and has to be taken
 * off after use.
 */
#include <gtest/gtest.h>

#include <string>

#include "device/json_parse.h"
#include "device/json_parser.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace qnu::device {
namespace {

// One text that offers hits and misses: AdminId is a string, Count is a number, and List mixes two
// objects with a plain string.
constexpr std::string_view kSettings =
    R"({"Setting":{"NwDevInfo":{"AdminId":"abc","Count":3},"SslTlsCfg":{"ServerCertListIndex":2}},)"
    R"("List":[{"Name":"one"},"two",{"Name":5}],"Top":"t"})";

std::string Serialized(const CJSONParser& json) {
    ByteString out;
    EXPECT_EQ(json.Serialize(out), kJsonOk);
    return std::string(out.view());
}

// Uses EXPECT because the ASSERT macros need a function that returns void. A text that fails to
// parse is therefore reported, and the calling test goes on with the document as the parse left
// it.
CJSONParser Loaded(std::string_view text) {
    CJSONParser json;
    EXPECT_EQ(json.Parse(text), kJsonOk) << text;
    return json;
}

// The names between slashes are matched exactly, one object at a time. A path that ends at a value
// other than a string gives kJsonWrongType; one that breaks off on the way gives kJsonNotFound. A
// leading or doubled slash leaves an empty name, which finds nothing here.
TEST(JsonPath, GetStringWalksObjectsByName) {
    const CJSONParser json = Loaded(kSettings);
    struct Case {
        std::string_view path;
        int result;
        std::string_view text;
    } cases[] = {
        {"Setting/NwDevInfo/AdminId", kJsonOk, "abc"},
        {"Top", kJsonOk, "t"},
        {"Setting/NwDevInfo", kJsonWrongType, ""},
        {"Setting/NwDevInfo/Count", kJsonWrongType, ""},
        {"Setting/Missing/AdminId", kJsonNotFound, ""},
        {"Setting/NwDevInfo/AdminId/More", kJsonNotFound, ""},  // a string on the way
        {"setting/NwDevInfo/AdminId", kJsonNotFound, ""},       // case-sensitive
        {"Setting//NwDevInfo/AdminId", kJsonNotFound, ""},      // empty name
        {"/Setting/NwDevInfo/AdminId", kJsonNotFound, ""},
        {"List/Name", kJsonNotFound, ""},                // no array index in a path
        {"Setting/NwDevInfo/AdminId/", kJsonOk, "abc"},  // a trailing "/" names the member before it
        {"", kJsonBadInput, ""},
    };
    for (const auto& c : cases) {
        // A failed read must clear this text, or a caller could take an old value for the one it
        // asked for.
        std::string text = "stale";
        EXPECT_EQ(json.GetString(c.path, text), c.result) << c.path;
        EXPECT_EQ(text, c.text) << c.path;
    }
}

// The empty path is kJsonBadInput on a loaded document but kJsonEmpty here, which shows the order
// of the two checks. Outputs are cleared all the same: count goes from 7 to 0 and out from two
// bytes to none.
TEST(JsonPath, EveryPathOperationOnAnEmptyDocumentGivesMinusFourFirst) {
    CJSONParser json;
    std::string text;
    std::size_t count = 7;
    EXPECT_EQ(json.GetString("", text), kJsonEmpty);
    EXPECT_EQ(json.GetString("A", text), kJsonEmpty);
    EXPECT_EQ(json.GetArrayCount("", count), kJsonEmpty);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(json.GetArrayItemString("A", 0, "B", text), kJsonEmpty);
    EXPECT_EQ(json.SetString("A", "x"), kJsonEmpty);
    // AddString creates missing objects only in a document that already has a member; it cannot
    // start one from nothing.
    EXPECT_EQ(json.AddString("A/B/C", "x"), kJsonEmpty);
    EXPECT_EQ(json.Remove("A"), kJsonEmpty);
    ByteString out{1, 2};
    EXPECT_EQ(json.Serialize(out), kJsonEmpty);
    EXPECT_TRUE(out.empty());
}

TEST(JsonPath, ArraysAreCountedAndTheirObjectElementsRead) {
    const CJSONParser json = Loaded(kSettings);
    std::size_t count = 9;
    EXPECT_EQ(json.GetArrayCount("List", count), kJsonOk);
    EXPECT_EQ(count, 3u);
    // A value that is no array sets the count back, here from 3 to 0.
    EXPECT_EQ(json.GetArrayCount("Top", count), kJsonWrongType);
    EXPECT_EQ(count, 0u);
    std::string text;
    EXPECT_EQ(json.GetArrayItemString("List", 0, "Name", text), kJsonOk);
    EXPECT_EQ(text, "one");
    // List has the indexes 0 to 2. Index 1 fails at the element, index 2 at its Name, which is the
    // number 5, and index 3 counts as not found, not as bad input.
    EXPECT_EQ(json.GetArrayItemString("List", 1, "Name", text), kJsonWrongType);  // element not an object
    EXPECT_EQ(json.GetArrayItemString("List", 2, "Name", text), kJsonWrongType);  // member not a string
    EXPECT_EQ(json.GetArrayItemString("List", 3, "Name", text), kJsonNotFound);   // beyond the last element
    EXPECT_EQ(json.GetArrayItemString("Top", 0, "Name", text), kJsonWrongType);

    // The element is read as a document of its own: empty first, then the path.
    const CJSONParser items = Loaded(R"({"List":[{},{"Name":"n"}]})");
    // Element 0 is {}, so even the empty path gives kJsonEmpty. Element 1 has a member, so the
    // same path gets as far as kJsonBadInput.
    EXPECT_EQ(items.GetArrayItemString("List", 0, "Name", text), kJsonEmpty);
    EXPECT_EQ(items.GetArrayItemString("List", 0, "", text), kJsonEmpty);
    EXPECT_EQ(items.GetArrayItemString("List", 1, "", text), kJsonBadInput);
    EXPECT_EQ(items.GetArrayItemString("List", 1, "Name", text), kJsonOk);
    EXPECT_EQ(text, "n");
}

// SetString neither turns a number into a string nor creates a member. The read at the end shows
// that the accepted value was stored and that the refused calls after it left it alone.
TEST(JsonPath, SetStringReplacesOnlyExistingStrings) {
    CJSONParser json = Loaded(kSettings);
    EXPECT_EQ(json.SetString("Setting/NwDevInfo/AdminId", "new"), kJsonOk);
    EXPECT_EQ(json.SetString("Setting/NwDevInfo/Count", "new"), kJsonWrongType);
    EXPECT_EQ(json.SetString("Setting/NwDevInfo/Missing", "new"), kJsonNotFound);
    EXPECT_EQ(json.SetString("", "new"), kJsonBadInput);
    std::string text;
    EXPECT_EQ(json.GetString("Setting/NwDevInfo/AdminId", text), kJsonOk);
    EXPECT_EQ(text, "new");
}

TEST(JsonPath, AddStringCreatesTheMissingObjectsAndNeverReplaces) {
    CJSONParser json = Loaded(R"({"N":1})");
    EXPECT_EQ(json.AddString("A/B/C", "x"), kJsonOk);
    // One call has built the objects A and B and the string C. A stands before N because members
    // are written in byte order, not in the order they were added.
    EXPECT_EQ(Serialized(json), R"({"A":{"B":{"C":"x"}},"N":1})");
    EXPECT_EQ(json.AddString("A/B/C", "y"), kJsonNotFound);
    EXPECT_EQ(json.AddString("A/B/D", "y"), kJsonOk);
    EXPECT_EQ(json.AddString("N/B", "z"), kJsonNotFound);   // a member on the way is a number
    EXPECT_EQ(json.AddString("N", "z"), kJsonNotFound);     // exists with another type
    EXPECT_EQ(json.AddString("E//F", "z"), kJsonNotFound);  // an empty name adds nothing
    EXPECT_EQ(json.AddString("", "z"), kJsonBadInput);
    // The refused calls left no trace: E was not created on the way to the empty name, and C still
    // holds x.
    EXPECT_EQ(Serialized(json), R"({"A":{"B":{"C":"x","D":"y"}},"N":1})");
}

TEST(JsonPath, RemoveTakesAMemberOfAnyType) {
    CJSONParser json = Loaded(kSettings);
    EXPECT_EQ(json.Remove("Setting/SslTlsCfg/ServerCertListIndex"), kJsonRemoved);
    EXPECT_EQ(json.Remove("Setting/SslTlsCfg/ServerCertListIndex"), kJsonNotFound);
    EXPECT_EQ(json.Remove("Setting/NwDevInfo/AdminId/X"), kJsonNotFound);
    EXPECT_EQ(json.Remove("List"), kJsonRemoved);
    EXPECT_EQ(json.Remove(""), kJsonBadInput);
    // SslTlsCfg stays as an empty object after losing its only member; a removal does not tidy up
    // the parents.
    EXPECT_EQ(Serialized(json),
              R"({"Setting":{"NwDevInfo":{"AdminId":"abc","Count":3},"SslTlsCfg":{}},"Top":"t"})");
}

TEST(JsonSerialize, WritesPicojsonCompactForm) {
    // The number d, 9007199254740992, is 2^53 and so takes the form with 17 significant digits,
    // which still prints it without a fraction. The same form shows 0.1 as 0.10000000000000001,
    // the digits of the nearest double.
    struct Case {
        std::string_view input;
        std::string_view output;
    } cases[] = {
        // members in ascending byte order, no spaces or line breaks
        {"{ \"b\" : 1 ,\n \"a\" : [ true , false , null ] , \"B\":{} }",
         R"({"B":{},"a":[true,false,null],"b":1})"},
        {R"({"\u00e9":"x","z":"y"})", "{\"z\":\"y\",\"\xC3\xA9\":\"x\"}"},
        // whole numbers below 2^53 without fraction, others with 17 significant digits
        {R"({"a":1.0,"b":-42,"c":9007199254740991,"d":9007199254740992})",
         R"({"a":1,"b":-42,"c":9007199254740991,"d":9007199254740992})"},
        {R"({"a":0.5,"b":0.1,"c":1e300,"d":-2.5e-8})",
         R"({"a":0.5,"b":0.10000000000000001,"c":1.0000000000000001e+300,"d":-2.4999999999999999e-08})"},
        // escapes: quote, backslash, slash, the named controls, other controls and DEL as \u00XX
        {R"({"s":"q\"b\\s/n\nt\tc\u0001d\u007f"})", R"({"s":"q\"b\\s\/n\nt\tc\u0001d\u007f"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Serialized(Loaded(c.input)), c.output) << c.input;
    }
}

TEST(JsonSerialize, GivesPicojsonsOwnBytes) {
    // Every byte value in keys and strings, numbers of every form, nesting.
    std::string every;
    for (int c = 0; c < 256; ++c) every.push_back(static_cast<char>(c));
    picojson::object inner;
    inner[every] = picojson::value(every);
    inner["n"] = picojson::value(picojson::array{
        picojson::value(0.0), picojson::value(-0.0), picojson::value(1e-320), picojson::value(123456789.125),
        picojson::value(-9007199254740993.0), picojson::value(true), picojson::value()});
    inner["e"] = picojson::value(picojson::object{});
    // The right side is built before the member is created, so the copy of inner has no "a" of its
    // own and the nesting ends there.
    inner["a"] = picojson::value(picojson::array{picojson::value(picojson::array{}), picojson::value(inner)});
    // Bytes 1 to 40 serve as a name, so control characters and the quote, byte 34, must be escaped
    // in names as well as in values.
    picojson::object root{{"x", picojson::value(inner)}, {every.substr(1, 40), picojson::value("")}};
    // picojson's writer supplies the reference; parsing its text and writing it again must not
    // change a byte.
    const std::string expected = picojson::value(root).serialize();
    CJSONParser json;
    ASSERT_EQ(json.Parse(expected), kJsonOk);
    EXPECT_EQ(Serialized(json), expected);
}

TEST(JsonParse, RefusesWhatIsNotAnObjectAndLeavesTheDocumentEmpty) {
    std::string deep(kMaxJsonNesting + 1, '{');
    std::string stack = std::string(1'000'000, '{');  // would overflow the stack if parsed
    std::string stackArrays = "{\"a\":" + std::string(1'000'000, '[');
    const std::string_view cases[] = {
        "",
        "[1,2]",
        "\"text\"",
        "42",
        "{\"a\":1",    // truncated
        "{\"a\":\"x",  // truncated string
        "{\"a\":tru}",
        "{\"a\":1,}",
        "{\"a\":1e400}",  // beyond a double
        "{\"a\":-1e400}",
        "{\"a\":\"\x01\"}",     // raw control character
        "{\"a\":\"\\ud800\"}",  // lone surrogate escape
        deep,
        stack,
        stackArrays,
    };
    for (const auto& text : cases) {
        // Each case starts from a loaded document, so the checks below also show that a refused
        // parse drops the earlier content.
        CJSONParser json = Loaded(R"({"keep":"x"})");
        EXPECT_EQ(json.Parse(text), kJsonBadInput) << text.substr(0, 40);
        EXPECT_TRUE(json.Empty());
        std::string value;
        EXPECT_EQ(json.GetString("keep", value), kJsonEmpty);
    }
}

TEST(JsonParse, TakesStringBytesAsTheyAreValidUtf8OrNot) {
    // A printer's or a file's text in another encoding still parses: its
    // password and certificate members must stay reachable.
    const std::string_view values[] = {
        "\xC3\x28",          // invalid sequence
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xE2\x82",          // cut in a sequence
        "\xFF\xFE caf\xE9",  // Latin-1
    };
    for (const auto value : values) {
        const std::string text = "{\"a\":\"" + std::string(value) + "\",\"b\":\"x\"}";
        CJSONParser json;
        ASSERT_EQ(json.Parse(text), kJsonOk) << text;
        std::string got;
        EXPECT_EQ(json.GetString("a", got), kJsonOk);
        EXPECT_EQ(got, value);
        // The input is already in the written form, with a before b and no byte that needs an
        // escape, so it must come back unchanged.
        EXPECT_EQ(Serialized(json), text);
    }
}

TEST(JsonParse, AcceptsNestingUpToTheBoundAndBracketsInStrings) {
    std::string nested;
    // Counting from 1 opens kMaxJsonNesting - 1 objects; the innermost one, added next, reaches
    // the bound exactly. If the brackets in its string were counted too, the text would be
    // refused.
    for (std::size_t i = 1; i < kMaxJsonNesting; ++i) nested += "{\"a\":";
    nested += "{\"s\":\"[[[[{{{{\\\"\"}";
    nested += std::string(kMaxJsonNesting - 1, '}');
    CJSONParser json;
    EXPECT_EQ(json.Parse(nested), kJsonOk);
    // Parsing again replaces the deep document. The text {} is accepted, yet its result cannot be
    // told from no document by Empty.
    EXPECT_EQ(json.Parse(ByteString(std::string_view("{}"))), kJsonOk);
    EXPECT_TRUE(json.Empty());  // an object without members is an empty document
}

TEST(JsonLoadFile, ReadsAWholeFileAndRefusesTheRest) {
    test::TempDir dir;
    ASSERT_TRUE(platform::WriteWholeFile(dir.File(u"good.json"), kSettings));
    ASSERT_TRUE(platform::WriteWholeFile(dir.File(u"empty.json"), ""));
    ASSERT_TRUE(platform::WriteWholeFile(dir.File(u"array.json"), "[]"));
    CJSONParser json;
    EXPECT_TRUE(json.LoadFile(dir.File(u"good.json")));
    std::string text;
    EXPECT_EQ(json.GetString("Top", text), kJsonOk);
    EXPECT_FALSE(json.LoadFile(u""));
    EXPECT_FALSE(json.LoadFile(dir.File(u"missing.json")));
    EXPECT_FALSE(json.LoadFile(dir.File(u"empty.json")));
    EXPECT_FALSE(json.LoadFile(dir.File(u"array.json")));
    // The content of good.json is gone, so a caller cannot fall back on the earlier document after
    // a failed load.
    EXPECT_TRUE(json.Empty());
    // Makes reads fail for a file that has just loaded well, which leaves the read error as the
    // only cause. Left in place, the hook would break later tests that read files.
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::Read; });
    EXPECT_FALSE(json.LoadFile(dir.File(u"good.json")));
    platform::SetFileFaultHook(nullptr);
}

}  // namespace
}  // namespace qnu::device
