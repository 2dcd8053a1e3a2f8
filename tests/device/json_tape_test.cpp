// JsonTape against CJSONParser: the same acceptance, lookups, bytes and data
// dump for every text, however odd.
#include <gtest/gtest.h>

#include <picojson.h>

#include <string>

#include "device/json_parse.h"
#include "support/json_readings.h"

using namespace std::string_literals;

namespace qnu::device {
namespace {

// Zero times gives an empty text, and the piece may be longer than one character, unlike with the
// count constructor of std::string.
std::string Repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// `levels` objects (or arrays) inside each other around one value.
std::string Nested(std::size_t levels, bool arrays, std::string_view inner = "1") {
    // Nested(2, false) gives {"a":{"a":1}}, and Nested(2, true, "{}") gives [[{}]]. An array text
    // is no document by itself, so the cases below put it in an object.
    return Repeated(arrays ? "[" : "{\"a\":", levels) + std::string(inner) +
           Repeated(arrays ? "]" : "}", levels);
}

// One text for both readers. The field accepted says whether it must be taken as a document, and
// name is what a failed check prints, since some texts are very long or hold raw control bytes.
struct Case {
    const char* name;
    std::string text;
    bool accepted;
};

// Leniency is part of the contract: 0123 and 1. are numbers, and text after the closing brace is
// ignored. Nesting is counted over the whole text, though, so {} followed by kMaxJsonNesting + 1
// open brackets is refused; brackets in strings do not count. Arrays have a second limit: 100
// around a number pass and 101 do not, and an object passes inside 99 arrays but not inside 100.
// Objects do not use up that limit, so 98 objects and 98 arrays by turns, 196 levels, are
// accepted.
const Case kCases[] = {
    // Member order, repeated names: byte order, the last value kept whole.
    {"unsorted", R"({"b":1,"a":{"z":"1","y":"2","x":{"w":3,"v":4}},"c":[{"q":1,"p":2}]})", true},
    {"a name twice at the root", R"({"a":"1","b":2,"a":"3"})", true},
    {"a name twice below", R"({"s":{"x":"1","y":0,"x":"2"},"t":[{"k":1,"k":2}]})", true},
    {"first value an object", R"({"a":{"Password":"p","k":1},"b":0,"a":"plain"})", true},
    {"both objects", R"({"a":{"b":1,"c":"2"},"a":{"d":"3"}})", true},
    {"first a string, then an object", R"({"a":"x","a":{"b":"1"}})", true},
    {"three times", R"({"n":1,"n":2,"m":0,"n":"3"})", true},
    {"names in byte order", "{\"z\":1,\"\xC3\xA9\":2,\"Z\":3,\"\":4,\"a\\u0000b\":5,\"a\":6}", true},
    // Strings: escapes, bytes as they are, control characters.
    {"escapes", R"({"a":"\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\ud83d\ude00\u0000\u001f\u007f"})", true},
    {"escapes in names", R"({"\u0041\/\"":"\u00E9","\t":"\ud800\udc00"})", true},
    {"invalid UTF-8", "{\"\xFF\xFE\":\"\xC3\",\"b\":\"\xED\xA0\x80\xF8\"}", true},
    {"DEL and high bytes", "{\"a\":\"\x7F\x80\xFF\"}", true},
    {"a lone high surrogate", R"({"a":"\ud800"})", false},
    {"a lone low surrogate", R"({"a":"\udc00"})", false},
    {"a high surrogate and no low", R"({"a":"\ud800\u0041"})", false},
    {"an unknown escape", R"({"a":"\x"})", false},
    {"a short \\u", R"({"a":"\u12"})", false},
    {"a raw control character", "{\"a\":\"x\x01y\"}", false},
    {"a raw line break", "{\"a\":\"x\ny\"}", false},
    {"a raw control character in a name", "{\"a\x1F\":1}", false},
    // Numbers of every form.
    {"whole numbers", R"({"a":[0,-0,1,-1,9007199254740991,9007199254740992,-9007199254740993]})", true},
    {"big integers", R"({"a":12345678901234567890,"b":-98765432109876543210123}))", true},
    {"fractions and exponents", R"({"a":[0.1,-2.5,1.5e3,1E+2,2e-5,3.14159265358979,1.7976931348623157e308]})",
     true},
    {"limits", R"({"a":[1e308,-1e308,1e-400,4.9e-324,0.000001,1e21,1e-7]})", true},
    {"leading zeros and a bare point", R"({"a":[0123,1.,-0.0]})", true},
    {"1e400", R"({"a":1e400})", false},
    {"-1e400", R"({"a":[-1e400]})", false},
    {"a bare minus", R"({"a":-})", false},
    {"an exponent without digits", R"({"a":1e})", false},
    {"a plus", R"({"a":+1})", false},
    {"a leading point", R"({"a":.5})", false},
    {"two signs", R"({"a":1-2})", false},
    // Literals, empty objects and arrays, white space.
    {"literals", R"({"t":true,"f":false,"n":null,"l":[true,false,null]})", true},
    {"empty object", "{}", true},
    {"empty inside", R"({"a":{},"b":[],"c":[{},[]],"d":{"e":{}}})", true},
    {"white space", " \t\r\n{ \"a\" : [ 1 , { \"b\" : \"c\" } ] , \"d\" : { } } \n", true},
    {"truth misspelled", R"({"a":tru})", false},
    // Roots that are no object, texts cut short, text after the document.
    {"empty text", "", false},
    {"white space only", " \n", false},
    {"array root", "[1,2]", false},
    {"string root", R"("text")", false},
    {"number root", "5", false},
    {"null root", "null", false},
    {"cut short in a name", R"({"a)", false},
    {"cut short after a name", R"({"a":)", false},
    {"cut short in a string", R"({"a":"b)", false},
    {"cut short after a member", R"({"a":1,)", false},
    {"no closing brace", R"({"a":1)", false},
    {"a missing colon", R"({"a" 1})", false},
    {"a trailing comma", R"({"a":1,})", false},
    {"a name that is no string", R"({a:1})", false},
    {"text after the document", R"({"a":1} trailing {"b":2})", true},
    {"a second document", R"({"a":1}{)", true},
    {"brackets after the document", R"({"a":1}]]]})", true},
    // Nesting: the module's bound on objects and arrays, picojson's own on arrays.
    {"objects at the bound", Nested(kMaxJsonNesting, false), true},
    {"objects past the bound", Nested(kMaxJsonNesting + 1, false), false},
    {"past the bound after the document", "{}" + Repeated("[", kMaxJsonNesting + 1), false},
    {"past the bound in a string is no nesting", "{\"a\":\"" + Repeated("[", 1000) + "\"}", true},
    {"arrays at picojson's bound", "{\"a\":" + Nested(100, true) + "}", true},
    {"arrays past picojson's bound", "{\"a\":" + Nested(101, true) + "}", false},
    {"an object in 99 arrays", "{\"a\":" + Nested(99, true, R"({"b":[]})") + "}", true},
    {"an object in 100 arrays", "{\"a\":" + Nested(100, true, "{}") + "}", false},
    {"arrays and objects by turns", Repeated(R"({"a":[)", 98) + "0" + Repeated("]}", 98), true},
    // Secrets of the data dump, wherever they stand and whatever they hold.
    {"secrets",
     R"({"Setting":{"NwDevInfo":{"AdminId":"x","NewPassword":{"a":1},"WepKey":[1,2],"Name":"n"},)"
     R"("List":[{"Password":"p","Id":1},{"psk":2},[{"Secret":null}]],"CertCfg":{"SelfSignedCertUpdate":)"
     R"({"CommonName":"printer"}}},"Community":true,"PrivateKeyData":"k"})",
     true},
    {"a secret named twice", R"({"Password":"a","x":{"Token":1,"Token":{"y":"z"}},"Password":{"x":1}})",
     true},
    {"secret names with brackets and length",
     "{\"Password[0]\":\"x\",\"" + Repeated("long", 20) + "PassWord\":\"y\",\"" + Repeated("n", 70) +
         "\":\"kept\"}",
     true},
    {"a common name that is no string",
     R"({"Setting":{"CertCfg":{"SelfSignedCertUpdate":{"CommonName":1}}}})", true},
    {"a common name replaced by a later object",
     R"({"Setting":{"CertCfg":{"SelfSignedCertUpdate":{"CommonName":"c"},"SelfSignedCertUpdate":{}}}})",
     true},
    {"paths through other values", R"({"a":{"b":[{"c":"1"}],"":"e"},"":{"a":"f"},"\u00e9":"g"})", true},
    {"paths to strings", R"({"a":{"b":{"c":"1"},"":{"b":"2"}}})", true},
    {"a path ending in a string", R"({"a":"1","Setting":{"NwDevInfo":{"AdminId":"id"}}})", true},
};

TEST(JsonTape, ReadsEveryTextAsCJSONParserDoes) {
    for (const Case& c : kCases) {
        // Both readers give the same kind of record, so acceptance, lookups, written bytes and
        // dump can be compared field by field. A change to one reader has to be matched in the
        // other.
        const test::JsonReading tree = test::ReadThroughParser(c.text);
        const test::JsonReading tape = test::ReadThroughTape(c.text);
        // The expected result is fixed in the table, so a mistake that both readers share is
        // noticed too. For example, 1e-400 is accepted because it is only too small for a double,
        // while 1e400 is refused.
        EXPECT_EQ(tape.accepted, c.accepted) << c.name;
        EXPECT_EQ(tape.accepted, tree.accepted) << c.name;
        EXPECT_EQ(tape.empty, tree.empty) << c.name;
        EXPECT_EQ(tape.strings, tree.strings) << c.name;
        EXPECT_EQ(tape.serialized, tree.serialized) << c.name;
        EXPECT_EQ(tape.text, tree.text) << c.name;
        EXPECT_EQ(tape.dump, tree.dump) << c.name;
    }
}

// The second b replaces the first one whole. Its members are not merged, so the Password and k of
// the first b appear in neither result.
TEST(JsonTape, KeepsEachNamesLastValueAndEmptiesSecretsWhole) {
    const test::JsonReading r = test::ReadThroughTape(
        R"({"b":{"Password":"p","k":1},"a":[{"AdminId":{"x":"y"}}],"b":{"c":"2"},"Password":["q"]})");
    // The plain text keeps the secrets; only the dump empties them. There an array or an object
    // under a secret name becomes an empty string, so nothing inside it, such as the y below
    // AdminId, gets through.
    EXPECT_EQ(r.text, R"({"Password":["q"],"a":[{"AdminId":{"x":"y"}}],"b":{"c":"2"}})");
    EXPECT_EQ(r.dump, R"({"Password":"","a":[{"AdminId":""}],"b":{"c":"2"}})");
}

TEST(JsonTape, ALargeDocumentReadsAsCJSONParserReadsIt) {
    // Objects of many members, out of order, with names met again, and a
    // string longer than the writer's piece: members are sorted, the text is
    // written in several pieces; the bytes are picojson's own.
    std::string text = "{\"long\":\"" + Repeated("a/\\u00e9\\n", 100000) + "\",";
    for (int i = 0; i < 20000; ++i) {
        // 7919 and 5000 have no common factor, so each run of 5000 steps meets every name from 0
        // to 4999 once, in a scattered order that begins 0, 2919, 838. Over 20000 steps each name
        // comes four times.
        const int n = (i * 7919) % 5000;
        // Every third value is an object and the others are numbers, so a repeated name also
        // changes its type. Name 0 is met at steps 0, 5000, 10000 and 15000, as object, number,
        // number and object, and the last one must win.
        text += (i ? ",\"" : "\"") + std::to_string(n) +
                "\":" + (i % 3 ? std::to_string(i) : "{\"Key\":\"" + std::to_string(i) + "\",\"v\":[1,{}]}");
    }
    text += "}";
    const test::JsonReading tree = test::ReadThroughParser(text);
    EXPECT_TRUE(tree.accepted);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both large readings.
    EXPECT_TRUE(test::ReadThroughTape(text) == tree);
    picojson::value theirs;
    // picojson reads the same text on its own, so the two readers are checked against the library
    // and not just against each other.
    ASSERT_TRUE(picojson::parse(theirs, text).empty());
    EXPECT_TRUE(tree.text == theirs.serialize());
}

// The first parse succeeds so that there is something to lose. After the failed one, neither the
// lookup nor the writer may reach the old member, and Serialize must clear the two bytes already
// in out.
TEST(JsonTape, AFailedParseLeavesNoDocument) {
    JsonTape tape;
    ASSERT_TRUE(tape.Parse(R"({"a":"1"})"));
    EXPECT_FALSE(tape.Parse(R"({"a":"1")"));
    EXPECT_TRUE(tape.Empty());
    EXPECT_FALSE(tape.HasString("a"));
    ByteString out{1, 2};
    EXPECT_EQ(tape.Serialize(out), kJsonEmpty);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace qnu::device
