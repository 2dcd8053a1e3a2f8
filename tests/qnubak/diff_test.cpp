// diff: header fields, blocks paired by kind and sub-id, JSON settings blocks
// compared by path; exit 0 exactly when the contents are the same.
#include <gtest/gtest.h>
#include <picojson.h>

#include "bak_images.h"
#include "commands.h"
#include "console.h"
#include "platform/file.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

using namespace std::string_literals;

// The golden file with its block 1, the JSON settings, replaced. The tests below rely on the
// golden order: 0 logo, 1 settings, 2 and 3 certificates, 4 web contents, 5 the kind-6 block.
V2File WithSettings(std::string_view json) {
    V2File f = GoldenV2();
    f.blocks[1].bytes = SettingsCommand(json);
    return f;
}

TEST(QnubakDiff, ReportsJsonChangesByPath) {
    Files files;
    const std::string a = files.Put("a.BAK", GoldenV2().Build());
    // Against the golden JSON this drops "AdminId":"ab12" with its comma (17 bytes), adds
    // ,"SerialNo":"X1" (16 bytes) and turns Disable into Enable (one byte less), so the block goes
    // from 131 to 129 bytes.
    V2File changed = WithSettings(R"({"PrinterSpec":{"Product":{"ProductName":"QN-P40VI","SerialNo":"X1"}},)"
                                  R"("Setting":{"NwDevInfo":{"PasswordAuth":"Enable"}}})");
    changed.date = "03/16/2024 09:00";
    // A third certificate of sub-id 1 has no partner in A, so it is reported as only in B. Its
    // table entry takes 6 bytes, which moves the data offset from 166 to 172.
    changed.blocks.push_back({5, 1, "CERT-THREE", {}});
    const std::string b = files.Put("b.BAK", changed.Build());
    ToolResult r = RunQnubak({"diff", a, b});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "");
    // The crc line is cut out of the report itself, with its newline (the + 1). The comparison
    // below thus fixes where the line stands but not the two CRC values, which change with any
    // edit of the golden data.
    const std::string crcLine =
        r.out.substr(r.out.find("  crc"), r.out.find('\n', r.out.find("  crc")) - r.out.find("  crc") + 1);
    // The whole text is compared, so spacing, order and the closing counts are all part of the
    // contract. A change to the report's wording has to be made here too.
    EXPECT_EQ(r.out, "A  " + a + "\nB  " + b +
                         "\n"
                         "Header\n"
                         "  dataOffset 166 -> 172\n"
                         "  date       \"03/15/2024 10:30\" -> \"03/16/2024 09:00\"\n" +
                         crcLine +
                         "Blocks\n"
                         "  same           A0    B0  kind 1 sub-id 1 Logo Data, 14 bytes\n"
                         "  changed        A1    B1  kind 4 sub-id 2 Printer Settings, 131 -> 129 bytes\n"
                         "      added    PrinterSpec/Product/SerialNo: \"X1\"\n"
                         "      removed  Setting/NwDevInfo/AdminId\n"
                         "      changed  Setting/NwDevInfo/PasswordAuth: changed\n"
                         "  same           A2    B2  kind 5 sub-id 1 Certificate, 8 bytes\n"
                         "  same           A3    B3  kind 5 sub-id 1 Certificate, 8 bytes\n"
                         "  same           A4    B4  kind 5 sub-id 2 Web Contents, 3 bytes\n"
                         "  same           A5    B5  kind 6 sub-id 1 further data of the sibling modules, 6 bytes\n"
                         "  only in B       -    B6  kind 5 sub-id 1 Certificate, 10 bytes\n"
                         "The contents differ: 1 changed, 0 only in A, 1 only in B.\n");
}

TEST(QnubakDiff, FindsTheFirstDifferenceAcrossPieces) {
    // Blocks are compared in 256 KiB pieces: differences at and around the seams.
    struct Size {
        // 700 KiB is two full pieces of 262144 bytes and a shorter third of 192512, so full and
        // partial pieces are both compared.
        std::size_t size, piece;
    } const sizes[] = {{700 * 1024, 256 * 1024}};
    Files files;
    for (const Size& z : sizes) {
        std::string big(z.size, '\0');
        // i * 31 alone repeats after 256 bytes, which would make the pieces equal. The i / 1000
        // term shifts neighbouring pieces against each other by 6 or 7 (262144 / 1000 is 262 or
        // 263, modulo 256), so comparing with the wrong piece shows up as a difference.
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 1000);
        // XOR with a non-zero mask changes the byte whatever its value, so the difference lies
        // exactly at the given offset.
        auto flipped = [&](std::size_t at) {
            std::string b = big;
            b[at] ^= 0x40;
            return b;
        };
        const std::string n = std::to_string(z.size);
        auto at = [](std::size_t i) { return ", first difference at byte " + std::to_string(i) + "\n"; };
        // The flips hit the first byte, both sides of the first seam (262143 and 262144) and the
        // last byte. Where one block is a prefix of the other, the first difference is the length
        // of the shorter: 262151 for the cut block, 716800 for the one with a byte more. The equal
        // block must show no difference at all.
        struct Case {
            std::string b;
            std::string line;  // the block's line in the report, after its label
        } const cases[] = {
            {flipped(0), n + " bytes" + at(0)},
            {flipped(z.piece - 1), n + " bytes" + at(z.piece - 1)},
            {flipped(z.piece), n + " bytes" + at(z.piece)},
            {flipped(z.size - 1), n + " bytes" + at(z.size - 1)},
            {big.substr(0, z.piece + 7),
             n + " -> " + std::to_string(z.piece + 7) + " bytes" + at(z.piece + 7)},
            {big + "x", n + " -> " + std::to_string(z.size + 1) + " bytes" + at(z.size)},
            {big, n + " bytes\n"},
        };
        V2File a = GoldenV2();
        // The golden file already has a block of kind 5 sub-id 2 at index 4, so this one pairs as
        // the second of its kind and stands at index 6 in both files.
        a.blocks.push_back({5, 2, big, {}});
        const std::string pathA = files.Put("a.BAK", a.Build());
        for (const Case& c : cases) {
            V2File b = GoldenV2();
            b.blocks.push_back({5, 2, c.b, {}});
            ToolResult r = RunQnubak({"diff", pathA, files.Put("b.BAK", b.Build())});
            // The added block is the sole difference between the files, so the exit code follows
            // from it alone.
            EXPECT_EQ(r.exit, c.b == big ? 0 : 1) << c.line;
            EXPECT_NE(r.out.find("A6    B6  kind 5 sub-id 2 Web Contents, " + c.line), std::string::npos)
                << c.line << r.out;
        }
    }
}

// The blocks are compared while the two files open where they lie in the
// same order in both; the report is the same whatever the layout.
TEST(QnubakDiff, TheReportIsTheSameWhereverTheBlocksLie) {
    const std::string big = Big(700 * 1024);
    std::string lastChanged = big;
    // With the change in the last byte, the comparison has to run through the whole block to find
    // it.
    lastChanged.back() ^= 0x01;
    V2File a = GoldenV2();
    // Sub-id 2 keeps the big block from pairing with the golden kind-6 block, which has sub-id 1.
    // It is A6, and finds its partner wherever that stands in B.
    a.blocks.push_back({6, 2, big, {}});
    V2File inserted = GoldenV2();  // another certificate before it: other offsets
    // One block more in front moves the big block to index 7, and both the table and the data
    // before it grow.
    inserted.blocks.insert(inserted.blocks.begin() + 2, {5, 1, "CERT-NEW", {}});
    inserted.blocks.push_back({6, 2, lastChanged, {}});
    V2File reordered = GoldenV2();  // the big block first: pairs out of file order
    // In A the big block comes last, in B first, so no single forward pass over both files meets
    // the pairs in step.
    reordered.blocks.insert(reordered.blocks.begin(), {6, 2, lastChanged, {}});
    V2File shorter = GoldenV2();  // the big block cut by one byte, the logo changed
    shorter.blocks[0].bytes.back() ^= 0x01;
    shorter.blocks.push_back({6, 2, big.substr(0, big.size() - 1), {}});
    // One number serves twice: 716799 is the offset of the big block's last byte and also the
    // length of the block cut by one, where the shorter side ends.
    const std::string n = std::to_string(big.size()), last = std::to_string(big.size() - 1);
    struct Case {
        const char* name;
        V2File b;
        std::string line;  // the big block's in the report
    } const cases[] = {
        {"other offsets", inserted,
         "A6    B7  kind 6 sub-id 2 further data of the sibling modules, " + n + " bytes, first difference at byte " + last},
        {"another order", reordered,
         "A6    B0  kind 6 sub-id 2 further data of the sibling modules, " + n + " bytes, first difference at byte " + last},
        {"shorter", shorter,
         "A6    B6  kind 6 sub-id 2 further data of the sibling modules, " + n + " -> " + last + " bytes, first difference at byte " + last},
    };
    Files files;
    const std::string pathA = files.Put("a.BAK", a.Build());
    for (const Case& c : cases) {
        ToolResult r = RunQnubak({"diff", pathA, files.Put("b.BAK", c.b.Build())});
        EXPECT_EQ(r.exit, 1) << c.name;
        EXPECT_NE(r.out.find(c.line + "\n"), std::string::npos) << c.name << "\n" << r.out;
    }
    // The changed logo in front must be reported as well as the big block behind it: one
    // difference does not end the comparison of the later blocks. Byte 13 is the last of the
    // logo's 14.
    ToolResult logo = RunQnubak({"diff", pathA, files.Put("b.BAK", shorter.Build())});
    EXPECT_NE(
        logo.out.find(
            "  changed        A0    B0  kind 1 sub-id 1 Logo Data, 14 bytes, first difference at byte 13\n"),
        std::string::npos)
        << logo.out;
}

// Whichever file does not open, and however far its open got, the other's
// open does not wait for it: the one message, no report.
TEST(QnubakDiff, AFileThatDoesNotOpenEndsTheOtherOpenToo) {
    V2File f = GoldenV2();
    // Three MiB make the intact file's open long enough to be still under way when the other one
    // fails.
    f.blocks.push_back({5, 2, Big(3u << 20), {}});
    const std::string image = f.Build();
    std::string damaged = image;
    // The big block fills nearly the whole image, so the middle byte lies in its data. Header and
    // table stay intact and the mismatch with the stored CRC is what gives the damage away.
    damaged[damaged.size() / 2] ^= 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        // Searched for as the start of the message: the last two cases accept any detail after it,
        // the first one pins the detail too.
        const char* message;
    } const cases[] = {
        {"damaged", damaged, "the file does not open: the data area is damaged"},
        {"not a BAK file", std::string(300, 'x'), "the file does not open"},
        {"cut short", image.substr(0, image.size() / 2), "the file does not open"},
    };
    Files files;
    const std::string good = files.Put("good.BAK", image);
    for (const Case& c : cases) {
        const std::string bad = files.Put("bad.BAK", c.bytes);
        // The bad file stands once as A and once as B. Either way the message must name it, and
        // standard output must stay empty.
        for (const bool badFirst : {true, false}) {
            ToolResult r = RunQnubak({"diff", badFirst ? bad : good, badFirst ? good : bad});
            EXPECT_EQ(r.exit, 2) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_NE(r.err.find("bad.BAK: " + std::string(c.message)), std::string::npos) << c.name << r.err;
        }
    }
}

// Run in this process, so that the core's file fault hook reaches the opens.
TEST(QnubakDiff, AReadErrorInEitherOpenEndsBothWithoutAReport) {
    V2File f = GoldenV2();
    f.blocks.push_back({5, 2, Big(3u << 20), {}});
    V2File g = f;
    // The files differ in the very last byte, so an undisturbed run has to read both to their ends
    // before it can report.
    g.blocks.back().bytes.back() ^= 0x01;
    Files files;
    const std::string a = files.Put("a.BAK", f.Build()), b = files.Put("b.BAK", g.Build());
    // The members in braces are evaluated left to right, and fetching each captured text also ends
    // that capture, so the next call can start a new one.
    auto run = [&] {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int exit = qnubak::RunDiff({a, b, false});
        return ToolResult{exit, testing::internal::GetCapturedStdout(),
                          testing::internal::GetCapturedStderr()};
    };
    for (const std::string& failing : {a, b}) {
        // Counts reads of the failing file, from its first ones to some well into the data.
        for (const int failAt : {1, 2, 3, 7, 13}) {
            int reads = 0;
            // The hook is handed UTF-16 paths, so the argument is converted as the tool converts
            // it; otherwise the comparison in the hook would not match and nothing would fail.
            const std::u16string path = qnubak::PathArgument(failing);
            platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view at) {
                // The order of the tests matters: the counter goes up just for reads of this one
                // file. A single read fails and later ones succeed, so the tool must not lose the
                // error by reading on.
                return op == platform::FileOp::Read && at == path && ++reads == failAt;
            });
            const ToolResult r = run();
            // The hook refers to reads and path, which end with this pass of the loop, so it has
            // to go before they do.
            platform::SetFileFaultHook(nullptr);
            EXPECT_EQ(r.exit, 2) << failing << " read " << failAt;
            EXPECT_EQ(r.out, "") << failing << " read " << failAt;
            EXPECT_NE(r.err.find(failing + ": "), std::string::npos) << r.err;
        }
    }
    // The control run: without the hook the same two files compare to the end, with the difference
    // at byte 3145727. The failures above therefore came from the injected read errors.
    const ToolResult r = run();
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find(", first difference at byte " + std::to_string((3u << 20) - 1) + "\n"),
              std::string::npos)
        << r.out;
}

// The plan's secret rule: no secret's value and no whole object or list, in
// the text or the JSON report; what is added or removed is listed value by value.
TEST(QnubakDiff, NoSecretValueInAnyOutput) {
    Files files;
    // The pair covers secrets that change (AdminPwd, WepKey1, Community), one that vanishes inside
    // an object replaced by a string (Psk), and one inside a list that A lacks (Password). Pinyin
    // is a plain value whose name merely begins like a secret's, and must be shown.
    const std::string a = files.Put(
        "a.BAK", WithSettings(R"({"Setting":{"Wlan":{"Psk":"hunter2"},"WepKey1":"abcde","AdminPwd":"adm-old",)"
                              R"("Snmp":{"Community":"comm-old"},"Pinyin":"off"}})")
                     .Build());
    const std::string b = files.Put(
        "b.BAK", WithSettings(R"({"Setting":{"Users":[{"Name":"n","Password":"p4ss"}],"Wlan":"off",)"
                              R"("WepKey1":"fghij","AdminPwd":"adm-new","Snmp":{"Community":"c0mm"},"Pinyin":"on"}})")
                     .Build());
    const ToolResult text = RunQnubak({"diff", a, b});
    EXPECT_EQ(text.exit, 1);
    // The newline in each expected line matters: after Setting/Users[0]/Password it proves that no
    // value follows. Wlan is described by its member count, since printing the object would give
    // away Psk.
    for (const char* line : {"      changed  Setting/AdminPwd: changed\n", "      changed  Setting/Pinyin: \"off\" -> \"on\"\n",
                             "      changed  Setting/Snmp/Community: changed\n",
                             "      added    Setting/Users[0]/Name: \"n\"\n", "      added    Setting/Users[0]/Password\n",
                             "      changed  Setting/WepKey1: changed\n",
                             "      changed  Setting/Wlan: an object of 1 member -> \"off\"\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    const ToolResult json = RunQnubak({"diff", "--json", a, b});
    EXPECT_EQ(json.exit, 1);
    for (const ToolResult* r : {&text, &json}) {
        // Values of both sides are looked for, in the text and in the JSON report alike.
        for (const char* secret : {"hunter2", "abcde", "fghij", "p4ss", "comm-old", "c0mm", "adm-old", "adm-new"})
            EXPECT_EQ(r->out.find(secret), std::string::npos) << secret;
    }
}

TEST(QnubakDiff, JsonReportLists) {
    Files files;
    // List elements are compared by index: A[1] goes from 2 to 5 and A[2] is removed. B changes
    // from an object to a string, D is equal and must not appear, and E is added with the value
    // null, which is not the same as being absent.
    V2File f = WithSettings(R"({"A":[1,2,3],"B":{"C":true},"D":"x"})");
    V2File g = WithSettings(R"({"A":[1,5],"B":"flat","D":"x","E":null})");
    g.blocks.erase(g.blocks.begin() + 2);  // the first certificate
    // The explicit length keeps the zero byte at index 4; without it the string would end there.
    // After the erase, index 4 is the kind-6 block, still 6 bytes long.
    g.blocks[4].bytes = std::string("\x1D\x28\x49\x01\x00\x32", 6);
    ToolResult r =
        RunQnubak({"diff", "--json", files.Put("a.BAK", f.Build()), files.Put("b.BAK", g.Build())});
    EXPECT_EQ(r.exit, 1);
    picojson::value v;
    ASSERT_EQ(picojson::parse(v, r.out), "") << r.out;
    EXPECT_FALSE(v.get("same").get<bool>());
    const picojson::array& blocks = v.get("blocks").get<picojson::array>();
    // Five pairs and the one block left over in A.
    ASSERT_EQ(blocks.size(), 6u);
    const picojson::value& settings = blocks[1];
    EXPECT_EQ(settings.get("status").get<std::string>(), "changed");
    // picojson keeps an object's members in a sorted map, so the serialized text has its keys in
    // alphabetical order whatever order the tool wrote them in.
    EXPECT_EQ(settings.get("json").serialize(),
              R"({"added":[{"path":"E","secret":false,"value":null}],)"
              R"("changed":[{"a":2,"b":5,"path":"A[1]","secret":false},)"
              R"({"a":null,"aShown":"an object of 1 member","b":"flat","path":"B","secret":false}],)"
              R"("removed":[{"path":"A[2]","secret":false,"value":3}]})");
    // Certificates pair by rank among their kind and sub-id: A's second with B's first...
    EXPECT_EQ(blocks[2].get("status").get<std::string>(), "changed");
    // Both indexes are 2 because the erase moved B's remaining certificate, CERT-TWO, into the
    // place of CERT-ONE.
    EXPECT_EQ(blocks[2].get("indexA").get<double>(), 2);
    EXPECT_EQ(blocks[2].get("indexB").get<double>(), 2);
    EXPECT_EQ(blocks[2].get("firstDifference").get<double>(), 5);  // CERT-ONE / CERT-TWO
    // ...so A's second has no partner.
    EXPECT_EQ(blocks[3].get("status").get<std::string>(), "onlyA");
    // The missing side is given as an explicit null.
    EXPECT_TRUE(blocks[3].get("indexB").is<picojson::null>());
    // A's block 5 against B's block 4: the pairing follows kind and sub-id, not the index.
    EXPECT_EQ(blocks[5].get("status").get<std::string>(), "changed");
    EXPECT_EQ(blocks[5].get("firstDifference").get<double>(), 5);
}

TEST(QnubakDiff, TheSameContentsExitZero) {
    struct Case {
        const char* name;
        // Each note shows that the difference, if there is one, was seen and reported, and not
        // merely overlooked on the way to exit 0.
        V2File b;
        const char* note;
    };
    V2File later = GoldenV2();
    // Header differences are listed but do not count: the exit code depends on the blocks.
    later.date = "12/31/2030 23:59";
    later.firmware = "2.00";
    // The same members in another order and with white space: the same settings.
    V2File spaced = WithSettings(
        "{ \"Setting\": {\"NwDevInfo\": {\"PasswordAuth\": \"Disable\", \"AdminId\": \"ab12\"}},\n"
        "  \"PrinterSpec\": {\"Product\": {\"ProductName\": \"QN-P40VI\"}} }");
    const Case cases[] = {
        {"a copy", GoldenV2(), "Header: the same\n"},
        {"another date and firmware", later, "  date       \"03/15/2024 10:30\" -> \"12/31/2030 23:59\"\n"},
        {"equivalent JSON", spaced, "Printer Settings, 131 -> 144 bytes, the same JSON\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        ToolResult r =
            RunQnubak({"diff", files.Put("a.BAK", GoldenV2().Build()), files.Put("b.BAK", c.b.Build())});
        EXPECT_EQ(r.exit, 0);
        EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("The contents are the same.\n"), std::string::npos) << r.out;
    }
}

TEST(QnubakDiff, JsonReportStaysValidUtf8) {
    Files files;
    // C3 A9 is a valid UTF-8 sequence and must pass through unchanged. The byte FF cannot occur in
    // UTF-8, so the report has to put the replacement character U+FFFD in its place to remain
    // valid JSON.
    V2File f = WithSettings("{\"Name\":\"caf\xC3\xA9\"}");
    V2File g = WithSettings("{\"Name\":\"caf\xFF\"}");
    ToolResult r =
        RunQnubak({"diff", "--json", files.Put("a.BAK", f.Build()), files.Put("b.BAK", g.Build())});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("\"a\": \"caf\xC3\xA9\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"b\": \"caf\\uFFFD\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\xFF'), std::string::npos);
}

TEST(QnubakDiff, SettingsNestedTooDeeplyAreComparedAsBytes) {
    Files files;
    // One level of difference at a depth that recursion over the values might not survive. The
    // tool must still finish and report a byte difference; the test leaves its position open.
    const std::string a = files.Put("a.BAK", WithSettings(NestedObjects(100'000)).Build());
    const std::string b = files.Put("b.BAK", WithSettings(NestedObjects(99'999)).Build());
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"diff", a, b};
        if (json) args.insert(args.begin() + 1, "--json");
        ToolResult r = RunQnubak(args);
        EXPECT_EQ(r.exit, 1) << r.err;
        EXPECT_NE(r.out.find(json ? "\"firstDifference\": " : "first difference at byte"), std::string::npos)
            << r.out;
    }
}

TEST(QnubakDiff, ComparesVersion1FilesByPublicType) {
    Files files;
    V1File a;
    a.logo = "LOGO";
    a.settings = "SET-1";
    V1File b = a;
    b.settings = "SET-2";
    // The logo's bytes stay in b; the presence flag alone makes the block count as missing.
    b.logoPresent = 0;
    ToolResult r = RunQnubak({"diff", files.Put("a.BAK", a.Build()), files.Put("b.BAK", b.Build())});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.out.find("  only in A      A0     -  type 7 Logo Data, 4 bytes\n"), std::string::npos)
        << r.out;
    // The settings are block 1 in b as well, although its logo is absent: a version-1 block keeps
    // its index. SET-1 and SET-2 part at byte 4.
    EXPECT_NE(
        r.out.find(
            "  changed        A1    B1  type 8 Printer Settings, 5 bytes, first difference at byte 4\n"),
        std::string::npos)
        << r.out;
}

TEST(QnubakDiff, AFileThatDoesNotOpenIsAnError) {
    Files files;
    const std::string good = files.Put("a.BAK", GoldenV2().Build());
    std::string damaged = GoldenV2().Build();
    // The last byte of the file belongs to the data area, so the header still reads and the CRC
    // check fails.
    damaged.back() ^= 0xFF;
    ToolResult r = RunQnubak({"diff", good, files.Put("b.BAK", damaged)});
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("b.BAK: the file does not open: the data area is damaged"), std::string::npos)
        << r.err;

    V2File cut = GoldenV2();
    // The data and its CRC are left as they are, while the entry claims 1000 bytes and all the
    // golden blocks together have 170. The fault thus shows when the block is read, and must end
    // the run with exit 2 like a failed open.
    cut.blocks[0].storedLength = 1000;  // opens, but its blocks do not read
    ToolResult unreadable = RunQnubak({"diff", good, files.Put("c.BAK", cut.Build())});
    EXPECT_EQ(unreadable.exit, 2);
    EXPECT_NE(unreadable.err.find("c.BAK: block 0 cannot be read"), std::string::npos) << unreadable.err;
}

}  // namespace
}  // namespace qnu::test
