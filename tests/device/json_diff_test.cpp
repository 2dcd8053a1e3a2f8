// The comparison of JSON documents that the restore question and the tool
// share: formatting is never a change, the merge keeps what the file lacks,
// secrets never show their values.
#include <gtest/gtest.h>

#include "device/json_diff.h"

namespace qnu::device {
namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns one. Bad text therefore marks the test as failed but still yields a value.
picojson::value Json(std::string_view text) {
    picojson::value v;
    EXPECT_TRUE(ParseJsonObject(text, v)) << text;
    return v;
}

// The first document is what the printer holds now and the second is the file to be merged into
// it. Swapping them reverses each arrow and changes which missing members count.
std::vector<std::string> Lines(std::string_view now, std::string_view file) {
    std::vector<std::string> out;
    for (const SettingChange& c : PlanSettingChanges(Json(now), Json(file)))
        out.push_back(DescribeSettingChange(c));
    return out;
}

TEST(JsonDiff, FormattingIsNotAChange) {
    const char* base = R"({"Setting":{"A":1,"B":{"C":"x","D":[1,2]}}})";
    const char* same[] = {
        R"({"Setting":{"B":{"D":[1,2],"C":"x"},"A":1}})",                              // key order
        "{ \"Setting\" : {\n\t\"A\" : 1 ,\r\n \"B\":{\"C\":\"x\",\"D\":[ 1 , 2 ]}}}",  // white space
        R"({"Setting":{"A":1.0,"B":{"C":"x","D":[1e0,2.000]}}})",                      // number spelling
        R"({"Setting":{"A":10e-1,"B":{"C":"\u0078","D":[0.1e1,20E-1]}}})",             // escapes, exponents
    };
    for (const char* text : same) {
        EXPECT_TRUE(DiffJson(Json(base), Json(text)).empty()) << text;
        EXPECT_TRUE(PlanSettingChanges(Json(base), Json(text)).empty()) << text;
    }
    // A number and the string of its digits are different values, and read so.
    EXPECT_EQ(DiffJson(Json(R"({"A":1})"), Json(R"({"A":"1"})")).size(), 1u);
    // Strings are quoted here because the two sides differ in type. Without the quotes the first
    // line would read as 1 changing to 1.
    EXPECT_EQ(Lines(R"({"A":1,"B":"x"})", R"({"A":"1","B":true})"),
              (std::vector<std::string>{"A: 1 \u2192 \"1\"", "B: \"x\" \u2192 true"}));
}

TEST(JsonDiff, PlanListsWhatTheMergeChanges) {
    const char* now =
        R"({"PrinterSpec":{"Model":"T20"},"Setting":{"Print":{"Density":"100","Speed":"L13"},"Tcp":"x"}})";
    struct Case {
        const char* file;
        std::vector<std::string> lines;
    } cases[] = {
        // Members only the printer holds stay: no change.
        {R"({"Setting":{"Print":{"Density":"100"}}})", {}},
        {R"({"Setting":{"Print":{"Density":"90"}}})", {"Setting/Print/Density: 100 \u2192 90"}},
        // A member the printer lacks counts once per value inside it.
        {R"({"Setting":{"Wlan":{"Ssid":"shop","Channel":6,"Empty":{}}}})",
         {"Setting/Wlan/Channel: (not set) \u2192 6", "Setting/Wlan/Empty: (not set) \u2192 an object of 0 members",
          "Setting/Wlan/Ssid: (not set) \u2192 shop"}},
        // An object or a list in place of a value is one change, shown by kind and size only.
        {R"({"Setting":{"Tcp":{"Ip":"1.2.3.4"}}})", {"Setting/Tcp: \"x\" \u2192 an object of 1 member"}},
        {R"({"Setting":{"Print":{"Speed":["L1","L2"]}}})", {"Setting/Print/Speed: \"L13\" \u2192 a list of 2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lines(now, c.file), c.lines) << c.file;
}

TEST(JsonDiff, SecretsShowNoValues) {
    struct Case {
        const char* path;
        bool secret;
    } cases[] = {
        {"Setting/NwDevInfo/NewPassword", true},
        {"Setting/NwDevInfo/OldPassword", true},
        {"Setting/NwDevInfo/AdminId", true},  // the password's digest
        {"Setting/NwCSAuth/Password", true},
        {"Setting/Wlan/PreSharedKey/Value", true},  // everything below a secret
        {"Setting/Wlan/WepKey[2]", true},
        {"Setting/Wlan/Psk", true},
        {"Setting/Snmp/CommunitySecret", true},
        {"Setting/Snmp/ReadCommunity", true},
        {"Setting/CertCfg/PrivateKeyData", true},
        {"Setting/Print/Density", false},
        {"Setting/NwDevInfo/PasswordAuth", true},  // conservative: any name with "password"
        {"Setting/Keyboard/Layout", false},
        {"Setting/Print/Speed", false},
    };
    // One secret name anywhere in the path is enough, which is why PreSharedKey/Value counts
    // although Value alone says nothing. An array index such as [2] does not hide the name before
    // it.
    for (const Case& c : cases) EXPECT_EQ(IsSecretPath(c.path), c.secret) << c.path;

    // AdminId is missing from the first document, yet its line says "changed" and not "(not set)",
    // so a secret's line does not even tell whether it had a value before.
    const auto lines =
        Lines(R"({"Setting":{"NwDevInfo":{"NewPassword":"U2FsdGVkX1+old"}}})",
              R"({"Setting":{"NwDevInfo":{"NewPassword":"U2FsdGVkX1+new","AdminId":"ab12"}}})");
    EXPECT_EQ(lines, (std::vector<std::string>{"Setting/NwDevInfo/AdminId: changed",
                                               "Setting/NwDevInfo/NewPassword: changed"}));
}

TEST(JsonDiff, SecretNamesByWordAnywhereInTheNameAnyCase) {
    struct Case {
        const char* name;
        bool secret;
    };
    const Case cases[] = {
        {"NewPassword", true},   {"PASSWD", true},         {"WifiPassphrase", true}, {"ClientSecret", true},
        {"AuthDigest", true},    {"HashValue", true},      {"tokenId", true},        {"UserCredential", true},
        {"MyPrivateKeyPem", true}, {"ReadCommunity", true}, {"AdminId", true},       {"xAdminIdy", true},
        {"WepKey", true},        {"WpaPsk", true},         {"Keys[0]", true},       {"Psk[3]", true},
        {"Password[12]", true},  {"Passwo", false},        {"Passwx", false},        {"Pass", true},
        {"Keyboard", false},     {"Adminid2", true},       {"Admin", false},         {"Hasp", false},
        {"Toke", false},         {"Secre", false},         {"Digits", false},        {"Commune", false},
        {"PrinterName", false},  {"", false},              {"PasspassWord", true},   {"ppassword", true},
        // Short words count only as a word part of their own (or its plural).
        {"WepKey1", true},       {"AdminPwd", true},       {"UserPIN", true},        {"PinCode", true},
        {"Salt", true},          {"HostKeys", true},       {"wlan_psk", true},       {"ApPass", true},
        {"PASS_WORD", true},     {"PrivateData", true},    {"Pinyin", false},        {"Passive", false},
        {"Spin", false},         {"Compass", false},       {"KeyboardLayout", false}, {"Saltire", false},
        {"Bypass", false},       {"Opinion", false},       {"Pinned", false},        {"Passage", false},
        {"KeyLength", false},    {"WepKeyIndex", false},   {"Psk2", true},           {"Monkey", true},
        {"ThisIsAVeryLongMemberNameThatGoesWellBeyondSixtyFourCharactersAndEndsInKey", true},
        {"ThisIsAVeryLongMemberNameThatGoesWellBeyondSixtyFourCharactersAndEndsInKeyz", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSecretName(c.name), c.secret) << c.name;
}

// No object or list is ever shown whole: lists element by element, a change of
// type by kind and size, and a secret name anywhere above a value hides it.
TEST(JsonDiff, ListsAndTypeChangesNeverShowContent) {
    const char* now = R"({"Setting":{"Wlan":{"Psk":"hunter2"},"WepKey1":"abcde","AdminPwd":"a",)"
                      R"("Users":[{"Name":"x","Password":"old"},{"Name":"y","Password":"q"}],"Tags":[1,2,3]}})";
    const char* file = R"({"Setting":{"Users":[{"Name":"a","Password":"p4ss"}],"Wlan":"off","WepKey1":"fghij",)"
                       R"("AdminPwd":"b","Tags":[1,{"Secret":"s3"}],"Keys":[{"Id":"k1"}]}})";
    const std::vector<std::string> lines = Lines(now, file);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Setting/AdminPwd: changed",
                         "Setting/Keys[0]/Id: changed",
                         "Setting/Tags[1]: 2 \u2192 an object of 1 member",
                         "Setting/Tags[2]: 3 \u2192 (removed)",
                         "Setting/Users[0]/Name: x \u2192 a",
                         "Setting/Users[0]/Password: changed",
                         "Setting/Users[1]/Name: y \u2192 (removed)",
                         "Setting/Users[1]/Password: changed",
                         "Setting/WepKey1: changed",
                         "Setting/Wlan: an object of 1 member \u2192 \"off\"",
                     }));
    for (const std::string& line : lines) {
        for (const char* secret : {"hunter2", "abcde", "fghij", "p4ss", "old", "s3", "k1", "Psk", "\"q\""})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// Password containers get a new salt at every restore: the same secret in a
// new container is no change, when the caller can open them.
TEST(JsonDiff, SecretsTheCallerFindsTheSameAreNoChange) {
    const SameSecret sameDigits = [](const std::string& a, const std::string& b) {
        return a.substr(a.size() - 1) == b.substr(b.size() - 1);  // "holds" its last character
    };
    const picojson::value now = Json(R"({"NwDevInfo":{"OldPassword":"salt1-7","AdminId":"x-1","Name":"n1"}})");
    const picojson::value file = Json(R"({"NwDevInfo":{"OldPassword":"salt2-7","AdminId":"y-2","Name":"n2"}})");
    std::vector<std::string> lines;
    for (const SettingChange& c : PlanSettingChanges(now, file, sameDigits)) lines.push_back(DescribeSettingChange(c));
    EXPECT_EQ(lines, (std::vector<std::string>{"NwDevInfo/AdminId: changed", "NwDevInfo/Name: n1 \u2192 n2"}));
    EXPECT_EQ(CountSettings(file), 3u);
    EXPECT_EQ(CountSettings(Json(R"({"A":[1,2,{"B":3}],"C":{}})")), 4u);
}

TEST(JsonDiff, ShownValuesStayReadable) {
    const std::string longValue(60, 'v');
    // In a raw string the \n stays a JSON escape, so the parser turns it into a real line break.
    // It must be shown as a space to keep one change on one line.
    const auto lines =
        Lines(R"({"A":"old"})", R"({"A":")" + longValue + R"(","B":"two\nlines","C":"\u00e9\u00e9"})");
    ASSERT_EQ(lines.size(), 3u);
    // Sixty characters are cut to the first 40, and the ellipsis marks the cut.
    EXPECT_EQ(lines[0], "A: old \u2192 " + std::string(40, 'v') + "\u2026");
    EXPECT_EQ(lines[1], "B: (not set) \u2192 two lines");
    EXPECT_EQ(lines[2], "C: (not set) \u2192 \u00e9\u00e9");  // cut by code points, never inside one
}

TEST(JsonDiff, MergeAndParse) {
    picojson::value target = Json(R"({"A":{"B":"1","C":"2"},"D":[1]})");
    // Objects merge member by member, so C survives and E is added. Arrays are replaced whole: [1]
    // becomes [2,3], not a mix of both.
    MergeJson(target, Json(R"({"A":{"B":"9","E":{"F":"3"}},"D":[2,3]})"));
    EXPECT_EQ(target.serialize(), R"({"A":{"B":"9","C":"2","E":{"F":"3"}},"D":[2,3]})");

    picojson::value v;
    EXPECT_TRUE(ParseJsonObject("{}", v));
    EXPECT_TRUE(v.is<picojson::object>());
    // A parser that recurses once per bracket without a depth limit could exhaust the stack on
    // this input, so it has to be refused as an error.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Not all of these are syntax errors: [1] is valid JSON but no object, and 1e999 is beyond the
    // range of a double.
    for (const std::string& bad :
         {std::string("[1]"), std::string("{\"A\":"),
          "{\"A\":" + deep + "}", std::string("{\"A\":1e999}"), std::string()}) {
        EXPECT_FALSE(ParseJsonObject(bad, v)) << bad;
        // The value held an object from the earlier successful parse, so failure must clear it and
        // not leave old data behind.
        EXPECT_TRUE(v.is<picojson::null>());
    }
}

}  // namespace
}  // namespace qnu::device
