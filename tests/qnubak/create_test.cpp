// create: a version-2 file from a manifest, byte for byte as the format lays
// it out, and manifests that are refused with the member that is wrong.
#include <gtest/gtest.h>

#include <regex>

#include "bak_images.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

using namespace std::string_literals;

// One block from each source: a file, inline JSON, a JSON file and hex. Inline JSON is written
// anew, without spaces and with its members sorted, so A comes before B although the manifest has
// B first. The last block shows that the order of a block's own members does not matter.
TEST(QnubakCreate, WritesTheBlocksOfEverySource) {
    Files files;
    files.Put("logo.zkf", kGoldenLogo);
    // The odd spaces and the final newline show that a JSON file is copied as it stands, unlike
    // inline JSON.
    const std::string exported = "{ \"Setting\" : {\"X\": \"1\"} }\n";
    files.Put("export.json", exported);
    const std::string manifest = files.Put("backup.json", R"({
        "model": "QN-P40VI", "firmware": "1.02", "language": "EN", "date": "03/15/2024 10:30",
        "blocks": [
            {"kind": 1, "subId": 1, "file": "logo.zkf"},
            {"kind": 4, "subId": 2, "json": {"Setting": {"B": "2", "A": [1, 2.5, true, null]}}},
            {"kind": 4, "subId": 2, "jsonFile": "export.json"},
            {"subId": 1, "hex": "1D 28 49 01 00 31", "kind": 6}
        ]})");
    ToolResult r = RunQnubak({"create", manifest, "-o", files.Path("out.BAK")});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    V2File expected;
    expected.blocks = {
        {1, 1, std::string(kGoldenLogo), {}},
        {4, 2, SettingsCommand(R"({"Setting":{"A":[1,2.5,true,null],"B":"2"}})"), {}},
        {4, 2, SettingsCommand(exported), {}},
        {6, 1, "\x1D\x28\x49\x01\x00\x31"s, {}},
    };
    EXPECT_EQ(files.Read("out.BAK"), expected.Build());
    EXPECT_EQ(RunQnubak({"verify", files.Path("out.BAK")}).exit, 0);
}

TEST(QnubakCreate, FileBlocksLargerThanAPieceAreCopiedWhole) {
    Files files;
    std::string big(700 * 1024 + 3, '\0');
    // The product repeats every 256 bytes, but the quotient adds one for every 4096, so byte 4096
    // is 1 where byte 0 is 0. No two 4096-byte stretches of this size are alike, and a piece that
    // is lost, repeated or swapped shows.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
    files.Put("web.bin", big);
    files.Put("empty.bin", "");
    const std::string manifest = files.Put("backup.json", R"({"date": "03/15/2024 10:30", "model": "QN-P40VI",
        "firmware": "1.02", "language": "EN", "blocks": [
            {"kind": 5, "subId": 2, "file": "web.bin"},
            {"kind": 3, "subId": 0, "file": "empty.bin"},
            {"kind": 6, "subId": 1, "hex": "31 32"}]})");
    ToolResult r = RunQnubak({"create", manifest, "-o", files.Path("out.BAK")});
    EXPECT_EQ(r.exit, 0) << r.err;
    V2File expected;
    // The empty file still gets its table entry, with length 0, and adds nothing to the data area.
    expected.blocks = {{5, 2, big, {}}, {3, 0, "", {}}, {6, 1, "12", {}}};
    // Compared as a truth value, so a failure does not print 700 KiB of bytes.
    EXPECT_TRUE(files.Read("out.BAK") == expected.Build());
}

// Each text is as long as its field allows. The model may use all 30 bytes, while firmware and
// language stop at 29 and the date at 19, which leaves room for one zero. The refusal test below
// goes one byte over each limit but the language's.
TEST(QnubakCreate, TextsFillTheirFieldsUpToTheLimit) {
    Files files;
    const std::string model(30, 'M'), firmware(29, 'F'), language(29, 'L');
    const std::string manifest = files.Put("m.json", "{\"model\": \"" + model + "\", \"firmware\": \"" +
                                                         firmware + "\", \"language\": \"" + language +
                                                         "\", \"date\": \"0123456789012345678\", \"blocks\": "
                                                         "[{\"kind\": 3, \"subId\": 1, \"hex\": \"00\"}]}");
    ASSERT_EQ(RunQnubak({"create", manifest, "-o", files.Path("out.BAK")}).exit, 0);
    V2File expected;
    expected.model = model;  // exactly 30 bytes: no terminating zero
    expected.firmware = firmware;
    expected.language = language;
    expected.date = "0123456789012345678";
    expected.blocks = {{3, 1, "\0"s, {}}};
    EXPECT_EQ(files.Read("out.BAK"), expected.Build());
}

TEST(QnubakCreate, TheDateDefaultsToNow) {
    Files files;
    const std::string manifest =
        files.Put("m.json", R"({"blocks": [{"kind": 1, "subId": 2, "hex": "1c71"}]})");
    ASSERT_EQ(RunQnubak({"create", manifest, "-o", files.Path("out.BAK")}).exit, 0);
    // The date field starts at byte 68 and has 20 bytes: 16 of text and 4 zeros. Only the form is
    // checked, since the time itself depends on when the test runs.
    const std::string date = files.Read("out.BAK").substr(68, 20);
    EXPECT_TRUE(std::regex_match(date.substr(0, 16), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d)"))) << date;
    EXPECT_EQ(date.substr(16), std::string(4, '\0'));
}

// A manifest with wrong content exits with 1, a file it names that does not exist with 2. The
// message names the member by its path, such as "blocks[1].subId", so a user can find it in a long
// manifest.
TEST(QnubakCreate, RefusesManifestsThatAreNotValid) {
    struct Case {
        std::string manifest;
        int exit;
        std::string message;
    };
    // The members of a valid block without its braces. Placed first, it makes the faulty block the
    // second, so the message has to carry the right index.
    const std::string ok = R"("kind": 1, "subId": 1, "hex": "00")";
    const Case cases[] = {
        {"{", 1, "not valid JSON"},
        {"[]", 1, "the manifest is not a JSON object"},
        {R"({"modle": "x"})", 1, "\"modle\" is not a member of a manifest"},
        {R"({"model": 5})", 1, "\"model\" is not a text"},
        {"{\"model\": \"" + std::string(31, 'M') + "\"}", 1, "\"model\" has 31 bytes; the field holds 30"},
        {"{\"firmware\": \"" + std::string(30, 'F') + "\"}", 1,
         "\"firmware\" has 30 bytes; the field holds 29"},
        {"{\"date\": \"" + std::string(20, 'D') + "\"}", 1, "\"date\" has 20 bytes; the field holds 19"},
        {R"({"language": "E\u0000N"})", 1, "\"language\" contains a zero byte"},
        {R"({"blocks": {}})", 1, "\"blocks\" is not an array"},
        {R"({"blocks": [5]})", 1, "\"blocks[0]\" is not an object"},
        {R"({"blocks": [{"subId": 1, "hex": "00"}]})", 1, "\"blocks[0]\" has no \"kind\""},
        {R"({"blocks": [{"kind": 1, "hex": "00"}]})", 1, "\"blocks[0]\" has no \"subId\""},
        {R"({"blocks": [{"kind": 0, "subId": 0, "hex": ""}]})", 1,
         "\"blocks[0].kind\" is not a kind from 1 to 6"},
        {R"({"blocks": [{"kind": 7, "subId": 0, "hex": ""}]})", 1,
         "\"blocks[0].kind\" is not a kind from 1 to 6"},
        {R"({"blocks": [{"kind": 1.5, "subId": 0, "hex": ""}]})", 1, "is not a kind from 1 to 6"},
        {"{\"blocks\": [{" + ok + "}, {\"kind\": 1, \"subId\": 256, \"hex\": \"\"}]}", 1,
         "\"blocks[1].subId\" is not a sub-id from 0 to 255"},
        {R"({"blocks": [{"kind": 1, "subId": 1}]})", 1,
         "needs exactly one of \"file\", \"json\", \"jsonFile\", \"hex\""},
        {R"({"blocks": [{"kind": 1, "subId": 1, "hex": "00", "json": {}}]})", 1, "needs exactly one of"},
        {R"({"blocks": [{"kind": 1, "subId": 1, "hex": "0 0"}]})", 1,
         "is not a text of hexadecimal byte pairs"},
        {R"({"blocks": [{"kind": 1, "subId": 1, "hex": "0g"}]})", 1,
         "is not a text of hexadecimal byte pairs"},
        {R"({"blocks": [{"kind": 4, "subId": 2, "json": [1]}]})", 1,
         "\"blocks[0].json\" is not a JSON object"},
        {R"({"blocks": [{"kind": 1, "subId": 1, "size": 3}]})", 1,
         "\"blocks[0].size\" is not a member of a block"},
        {R"({"blocks": [{"kind": 1, "subId": 1, "file": "missing.zkf"}]})", 2, "missing.zkf: no such file"},
        {R"({"blocks": [{"kind": 4, "subId": 2, "jsonFile": "bad.json"}]})", 1, "bad.json: not valid JSON"},
        {"{\"blocks\": [{\"kind\": 4, \"subId\": 2, \"json\": " + NestedObjects(100'000) + "}]}", 1,
         "not valid JSON (nested too deeply)"},
        {R"({"blocks": [{"kind": 4, "subId": 2, "jsonFile": "deep.json"}]})", 1,
         "deep.json: not valid JSON (nested too deeply)"},
    };
    for (const Case& c : cases) {
        // Cut short because the deeply nested manifest is over 600,000 characters long.
        SCOPED_TRACE(c.manifest.substr(0, 80));
        Files files;
        files.Put("bad.json", "{\"a\": }");
        files.Put("deep.json", NestedObjects(100'000));
        // An output file from before must survive a refused manifest, so nothing may be written
        // over it until the manifest and its sources have been accepted.
        const std::string earlier = files.Put("out.BAK", "earlier");
        ToolResult r = RunQnubak({"create", files.Put("m.json", c.manifest), "-o", earlier});
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(files.Read("out.BAK"), "earlier");
    }
}

// The data offset is a 16-bit field with the value 120 + 6 * (blocks + 1) + 4. For 10900 blocks
// that is 65530, which fits; for 10901 it is 65536, one more than the field can hold. Both sides
// of the limit are tried, and the largest file must also verify.
TEST(QnubakCreate, RefusesMoreBlocksThanTheDataOffsetCanReach) {
    Files files;
    auto manifest = [](int blocks) {
        std::string m = "{\"blocks\": [";
        for (int i = 0; i < blocks; ++i)
            m += std::string(i ? "," : "") + R"({"kind":6,"subId":1,"hex":"01"})";
        return m + "]}";
    };
    ToolResult many =
        RunQnubak({"create", files.Put("many.json", manifest(10901)), "-o", files.Path("a.BAK")});
    EXPECT_EQ(many.exit, 1);
    EXPECT_NE(many.err.find("has 10901 blocks; a file holds at most 10900"), std::string::npos) << many.err;

    ToolResult most =
        RunQnubak({"create", files.Put("most.json", manifest(10900)), "-o", files.Path("b.BAK")});
    EXPECT_EQ(most.exit, 0) << most.err;
    ToolResult verify = RunQnubak({"verify", files.Path("b.BAK")});
    EXPECT_EQ(verify.out, files.Path("b.BAK") + ": ok (version 2, 10900 blocks)\n");
}

// A manifest without members is valid and gives the smallest file: 120 bytes of header, 6 of end
// marker and 4 of CRC. Creating it succeeds with a warning, yet verify exits with 1 for the same
// file.
TEST(QnubakCreate, AFileWithoutBlocksIsWrittenWithAWarning) {
    Files files;
    ToolResult r = RunQnubak({"create", files.Put("m.json", "{}"), "-o", files.Path("empty.BAK")});
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.err.find("warning: the file has no blocks"), std::string::npos);
    const std::string image = files.Read("empty.BAK");
    // Asserted, not just expected, because substr(126) below throws when the image is shorter than
    // that.
    ASSERT_EQ(image.size(), 130u);
    EXPECT_EQ(image.substr(0, 3), "\x82\x00\x02"s);     // data offset 130, version 2
    EXPECT_EQ(image.substr(126), "\xFF\xFF\xFF\xFF"s);  // the CRC of an empty data area
    EXPECT_EQ(RunQnubak({"verify", files.Path("empty.BAK")}).exit, 1);
}

// Trouble with files exits with 2, unlike a manifest that is wrong in itself. The second manifest
// is valid, so that run can fail only because the output's folder does not exist.
TEST(QnubakCreate, IoErrorsExitWithTwo) {
    Files files;
    ToolResult missing = RunQnubak({"create", files.Path("none.json"), "-o", files.Path("a.BAK")});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("none.json: no such file"), std::string::npos) << missing.err;
    ToolResult nowhere =
        RunQnubak({"create", files.Put("m.json", "{}"), "-o", files.Path("no/folder/a.BAK")});
    EXPECT_EQ(nowhere.exit, 2);
    EXPECT_NE(nowhere.err.find("cannot create the file"), std::string::npos) << nowhere.err;
}

// The output may not be the manifest or a file it names: the input would be
// replaced by the new BAK file.
TEST(QnubakCreate, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    Files files;
    files.Put("logo.zkf", "LOGO");
    files.Put("settings.json", R"({"Setting":{}})");
    const std::string manifestText = R"({"blocks": [{"kind": 1, "subId": 1, "file": "logo.zkf"},)"
                                     R"( {"kind": 4, "subId": 2, "jsonFile": "settings.json"}]})";
    const std::string manifest = files.Put("m.json", manifestText);
    // The rows cover the three ways a file can be an input: the manifest itself, a "file" block
    // and a "jsonFile" block. They share one folder, so an input damaged in one row would also
    // spoil the rows after it.
    const struct {
        const char* output;
        std::string contents;
    } rows[] = {{"m.json", manifestText}, {"logo.zkf", "LOGO"}, {"settings.json", R"({"Setting":{}})"}};
    for (const auto& row : rows) {
        ToolResult r = RunQnubak({"create", manifest, "-o", files.Path(row.output)});
        EXPECT_EQ(r.exit, 2) << row.output;
        EXPECT_NE(r.err.find("is a file this command reads"), std::string::npos) << r.err;
        EXPECT_EQ(files.Read(row.output), row.contents);
    }
}

}  // namespace
}  // namespace qnu::test
