// info and verify: what they say about good and damaged files, and their
// exit status (0 opens, 1 does not open, 2 cannot be read).
#include <gtest/gtest.h>
#include <picojson.h>
#include <sys/stat.h>

#include <functional>

#include "bak_images.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

// Runs the info and verify commands on BAK images built in memory, then checks exit status, both
// output streams and the JSON form. An image comes from GoldenV2() or V1File, is altered at known
// offsets or cut, stored with Files::Put, and its path is handed to RunQnubak. JSON output goes
// through ParseObject, which records a failure for text that does not parse and returns an empty
// object when the top level is not an object. The offsets rest on the golden layout: a 120-byte
// header, seven table entries of 6 bytes, a 4-byte CRC, then data from byte 166 up to 336.
picojson::object ParseObject(const std::string& text) {
    picojson::value v;
    std::string error = picojson::parse(v, text);
    EXPECT_EQ(error, "") << text;
    return v.is<picojson::object>() ? v.get<picojson::object>() : picojson::object{};
}

// Compares the whole text output, so a change to a label, a column width or the order of lines
// fails here. The path, the size and the CRC are worked out from the image; the rest is fixed
// text.
TEST(QnubakInfo, DescribesTheGoldenVersion2File) {
    Files files;
    const std::string bak = files.Put("golden.BAK", GoldenV2().Build());
    ToolResult r = RunQnubak({"info", bak});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.err, "");
    // Data starts at 166 = 120 header bytes + 42 for six block entries and an end marker of 6
    // bytes each + 4 CRC bytes. The block lengths 14 + 131 + 8 + 8 + 3 + 6 give the other 170, so
    // the file has 336 bytes.
    const std::string data = GoldenV2().Build().substr(166);
    const std::string expected = "File         " + bak + " (" + std::to_string(166 + data.size()) +
                                 " bytes)\n"
                                 "Version      2\n"
                                 "Data offset  166\n"
                                 "Model        \"QN-P40VI\"\n"
                                 "Firmware     \"1.02\"\n"
                                 "Date         \"03/15/2024 10:30\"\n"
                                 "Language     \"EN\"\n"
                                 "CRC          stored 0x" +
                                 [&] {
                                     // Room for the eight digits of a 32-bit CRC and the
                                     // terminating zero.
                                     char hex[9];
                                     std::snprintf(hex, sizeof hex, "%08X", BzipCrc(data));
                                     return std::string(hex) + ", computed 0x" + hex;
                                 }() +
                                 ": they agree\n"
                                 "Blocks       6\n"
                                 "  index  kind  sub-id      length  type  name\n"
                                 "      0     1       1          14     7  Logo Data\n"
                                 "      1     4       2         131     8  Printer Settings\n"
                                 "      2     5       1           8   203  Certificate\n"
                                 "      3     5       1           8   203  Certificate\n"
                                 "      4     5       2           3   203  Web Contents\n"
                                 "      5     6       1           6     -  further data of the sibling modules\n";
    EXPECT_EQ(r.out, expected);
}

TEST(QnubakInfo, JsonHasTheDocumentedKeys) {
    Files files;
    const std::string image = GoldenV2().Build();
    ToolResult r = RunQnubak({"info", "--json", files.Put("golden.BAK", image)});
    ASSERT_EQ(r.exit, 0);
    picojson::object info = ParseObject(r.out);
    EXPECT_EQ(info["version"].get<double>(), 2);
    EXPECT_EQ(info["dataOffset"].get<double>(), 166);
    EXPECT_EQ(info["model"].get<std::string>(), "QN-P40VI");
    EXPECT_EQ(info["firmware"].get<std::string>(), "1.02");
    EXPECT_EQ(info["date"].get<std::string>(), "03/15/2024 10:30");
    EXPECT_EQ(info["language"].get<std::string>(), "EN");
    picojson::object crc = info["crc"].get<picojson::object>();
    // picojson hands numbers out as double, which holds a 32-bit value exactly, so EXPECT_EQ is
    // precise enough here.
    EXPECT_EQ(crc["stored"].get<double>(), BzipCrc(image.substr(166)));
    EXPECT_EQ(crc["computed"].get<double>(), BzipCrc(image.substr(166)));
    EXPECT_TRUE(crc["ok"].get<bool>());
    // This reference points into info. It survives later lookups with info[...], because
    // picojson::object is a std::map and an insertion moves no existing element.
    const picojson::array& blocks = info["blocks"].get<picojson::array>();
    ASSERT_EQ(blocks.size(), 6u);
    picojson::object web = blocks[4].get<picojson::object>();
    EXPECT_EQ(web["index"].get<double>(), 4);
    EXPECT_EQ(web["kind"].get<double>(), 5);
    EXPECT_EQ(web["subId"].get<double>(), 2);
    EXPECT_EQ(web["length"].get<double>(), 3);
    EXPECT_EQ(web["publicType"].get<double>(), 203);
    EXPECT_EQ(web["name"].get<std::string>(), "Web Contents");
    // Block 5 has kind 6, which has neither a public type nor a name: both are null here. The text
    // form prints a dash for the type and puts the content description in the name column.
    picojson::object other = blocks[5].get<picojson::object>();
    EXPECT_TRUE(other["publicType"].is<picojson::null>());
    EXPECT_TRUE(other["name"].is<picojson::null>());
    EXPECT_EQ(other["content"].get<std::string>(), "further data of the sibling modules");
    // count looks without inserting, whereas info["logoPresent"] would itself create a null entry.
    // The key belongs to version 1 and must be absent here, not null.
    EXPECT_EQ(info.count("logoPresent"), 0u);
}

TEST(QnubakInfo, Version1ShowsThePresentBytesAndLengths) {
    Files files;
    V1File v1;
    // The logo byte is 0 although ten logo bytes follow, so the present byte and the length have
    // to be reported independently of each other.
    v1.logoPresent = 0;
    v1.settingsPresent = 2;
    v1.logo = "LOGO-BYTES";
    v1.settings = "SETTINGS";
    ToolResult r = RunQnubak({"info", "--json", files.Put("old.BAK", v1.Build())});
    ASSERT_EQ(r.exit, 0) << r.err;
    picojson::object info = ParseObject(r.out);
    EXPECT_EQ(info["version"].get<double>(), 1);
    EXPECT_EQ(info["dataOffset"].get<double>(), 256);
    EXPECT_EQ(info["logoPresent"].get<double>(), 0);
    EXPECT_EQ(info["settingsPresent"].get<double>(), 2);
    EXPECT_EQ(info["logoLength"].get<double>(), 10);
    EXPECT_EQ(info["settingsLength"].get<double>(), 8);
    const picojson::array& blocks = info["blocks"].get<picojson::array>();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].get("name").get<std::string>(), "Printer Settings");
    EXPECT_EQ(blocks[1].get("publicType").get<double>(), 8);
    // Version 1 blocks carry no kind, hence null, yet they still get the name and public type 8
    // that the settings block of a version 2 file has.
    EXPECT_TRUE(blocks[1].get("kind").is<picojson::null>());
    // A settings-present byte of 2 reads, but a restore would not send the settings.
    EXPECT_NE(r.out.find("a restore sends them only when it is 1"), std::string::npos);

    // Reads the file that Put stored above. The text form calls byte 2 "present" and shows the
    // number beside it, because the number decides whether a restore sends the settings.
    ToolResult text = RunQnubak({"info", files.Path("old.BAK")});
    EXPECT_NE(text.out.find("Logo data    absent (byte 0), 10 bytes\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Settings     present (byte 2), 8 bytes\n"), std::string::npos) << text.out;
}

// One damaged variant of a good file per row: info still describes it with
// both CRCs, says why it does not open, and exits 1; verify agrees, and
// leads with the Restore command's reason for refusing the file.
TEST(QnubakInfo, DamagedFilesAreDescribedAndRefused) {
    // name labels the row in a failure message and image builds the bytes when the row runs. error
    // is a piece of the detail that both commands must print; reason is the start of the sentence
    // that verify leads with. Set reason from one of the three pointers below, since the loop
    // compares addresses.
    struct Case {
        const char* name;
        std::function<std::string()> image;
        const char* error;
        const char* reason;
    };
    const char* notBackup = "This is not a backup file";
    const char* cutShort = "The file is cut short";
    const char* damagedFile = "The file is damaged";
    // Row lambdas hold this one by reference, so it has to live until the loop is done. Each call
    // builds a new string, so a change made in one row does not reach another.
    auto golden = [] { return GoldenV2().Build(); };
    // In the row with the CRC cut off, 120 + 7 * 6 + 2 = 164 bytes remain: header, full table with
    // its end marker, and two of the four CRC bytes.
    const Case cases[] = {
        {"shorter than the header", [&] { return golden().substr(0, 100); },
         "fewer than the 120 of a BAK header", notBackup},
        {"unknown version",
         [&] {
             std::string s = golden();
             // Byte 2 of the header is the format version.
             s[2] = 3;
             return s;
         },
         "the format version is 3", notBackup},
        {"data byte changed",
         [&] {
             std::string s = golden();
             // Byte 175 is the tenth data byte, inside the 14 bytes of block 0. A single flipped
             // bit is enough to change a CRC.
             s[175] ^= 0x01;
             return s;
         },
         "the data area is damaged: its CRC is", damagedFile},
        {"no end marker",
         [&] {
             // A zeroed header with only the version set, then two table entries: kind 1 sub-id 1
             // and kind 4 sub-id 2, each with a little-endian length of 5. The file stops where
             // the next entry or the end marker would begin. The count of 12 is needed because the
             // literal contains zero bytes, at which a plain C string would end.
             std::string s(120, '\0');
             s[2] = 2;
             return s + std::string("\x01\x01\x05\x00\x00\x00\x04\x02\x05\x00\x00\x00", 12);
         },
         "no end marker", cutShort},
        {"CRC cut off", [&] { return golden().substr(0, 120 + 7 * 6 + 2); }, "ends inside the CRC", cutShort},
        {"data offset beyond the end",
         [&] {
             std::string s = golden();
             // The first two bytes are the data offset, low byte first: FF 7F reads as 0x7FFF =
             // 32767, far beyond the 336 bytes of the file.
             s[0] = '\xFF';
             s[1] = '\x7F';
             return s;
         },
         "lies beyond the end of the file", cutShort},
        {"data offset inside the table",
         [&] {
             std::string s = golden();
             // 130 falls between the end of the header at 120 and the end of the CRC at 166. The
             // high byte is already 0, so writing the low byte is enough.
             s[0] = 130;
             return s;
         },
         "the data offset 130 lies inside the content table and its CRC, which ends at 166", damagedFile},
        {"data offset inside the header",
         [] {
             V1File f;
             f.logo = "L";
             std::string s = f.Build();
             // Version 1 data starts at 256, stored as 00 01, so both bytes must be written:
             // changing the low byte alone would give 356.
             s[0] = 100;
             s[1] = 0;
             return s;
         },
         "the data offset 100 lies inside the header", damagedFile},
        {"no blocks at all",
         [] {
             // A file without blocks has no data, and that counts as damage, not as a valid empty
             // backup.
             V2File f;
             return f.Build();
         },
         "the data area is empty", damagedFile},
        {"version 1 with a wrong CRC",
         [] {
             V1File f;
             f.logo = "L";
             f.settings = "S";
             // The data bytes stay as they are; only the stored CRC disagrees with them.
             f.crc = 0x12345678;
             return f.Build();
         },
         "the data area is damaged", damagedFile},
        {"cut short in the data",
         [&] {
             std::string s = golden();
             // 336 - 3 = 333, so the last block, six bytes from 330, loses half its content. The
             // CRC no longer matches either, but the reason must be that the file is cut short:
             // lost bytes take precedence over a wrong CRC.
             return s.substr(0, s.size() - 3);
         },
         "the file is cut short: it ends after 333 bytes, before byte 336", cutShort},
        {"version 1 cut short in the settings",
         [] {
             V1File f;
             f.logo = "L";
             f.settings = "SETTINGS";
             std::string s = f.Build();
             return s.substr(0, s.size() - 2);
         },
         "the file is cut short", cutShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        const std::string bak = files.Put("bad.BAK", c.image());
        ToolResult info = RunQnubak({"info", bak});
        EXPECT_EQ(info.exit, 1);
        // The description, error list included, goes to stdout even though the exit status is 1;
        // stderr gets one short line.
        EXPECT_NE(info.out.find("Errors\n  "), std::string::npos) << info.out;
        EXPECT_NE(info.out.find(c.error), std::string::npos) << info.out;
        EXPECT_EQ(info.err, "qnubak: " + bak + ": the file does not open\n");

        ToolResult json = RunQnubak({"info", "--json", bak});
        EXPECT_EQ(json.exit, 1);
        picojson::object o = ParseObject(json.out);
        EXPECT_FALSE(o["opens"].get<bool>());
        // ok has to be false, not null, even for a file too short to hold a CRC: get<bool> throws
        // on a null value.
        EXPECT_FALSE(o["crc"].get("ok").get<bool>());

        ToolResult verify = RunQnubak({"verify", bak});
        EXPECT_EQ(verify.exit, 1);
        // rfind with position 0 can match at the very start only, which makes it a prefix test.
        EXPECT_EQ(verify.out.rfind(bak + ": does not open: " + c.reason, 0), 0u) << verify.out;
        EXPECT_NE(verify.out.find(c.error), std::string::npos) << verify.out;

        // The same refusal as fields: which, the message that says it, its sentence, the detail.
        ToolResult verifyJson = RunQnubak({"verify", "--json", bak});
        EXPECT_EQ(verifyJson.exit, 1);
        // Copies the object, because ParseObject returns a temporary that is gone after this
        // statement and a reference into it would dangle. at(0) throws if the list is empty.
        picojson::object v =
            ParseObject(verifyJson.out)["files"].get<picojson::array>().at(0).get<picojson::object>();
        EXPECT_EQ(v["result"].get<std::string>(), "does not open");
        const std::string reason = v["reason"].get<std::string>();
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_NE(verify.out.find(reason), std::string::npos);
        // Compares pointers, not texts, which works because each row took its reason from one of
        // the three variables. A row with a literal of its own could end up in the notBackupFile
        // branch. The three pairs must have the same type for the conditional to compile.
        const auto [refusal, message] = c.reason == cutShort      ? std::pair("cutShort", 304)
                                        : c.reason == damagedFile ? std::pair("damaged", 305)
                                                                  : std::pair("notBackupFile", 303);
        EXPECT_EQ(v["refusal"].get<std::string>(), refusal);
        EXPECT_EQ(v["message"].get<double>(), message);
        EXPECT_NE(v["detail"].get<std::string>().find(c.error), std::string::npos);
    }
}

TEST(QnubakInfo, ShowsBothCrcsOfADamagedFile) {
    Files files;
    std::string image = GoldenV2().Build();
    // Taken before the change. The CRC field lies ahead of byte 166, so flipping a bit in byte 200
    // leaves it alone: the old value must show as stored and the new one as computed.
    const std::uint32_t stored = BzipCrc(image.substr(166));
    image[200] ^= 0x40;
    ToolResult r = RunQnubak({"info", "--json", files.Put("bad.BAK", image)});
    EXPECT_EQ(r.exit, 1);
    picojson::object crc = ParseObject(r.out)["crc"].get<picojson::object>();
    EXPECT_EQ(crc["stored"].get<double>(), stored);
    EXPECT_EQ(crc["computed"].get<double>(), BzipCrc(image.substr(166)));
}

TEST(QnubakInfo, AHeaderTextChangeDoesNotDamageTheFile) {
    Files files;
    std::string image = GoldenV2().Build();
    // Byte 4 belongs to the header, while the CRC covers the data from 166 on, so verify still has
    // to exit 0.
    image[4] = 'X';
    EXPECT_EQ(RunQnubak({"verify", files.Put("a.BAK", image)}).exit, 0);
}

TEST(QnubakInfo, TextsFromTheFileAreShownSafely) {
    Files files;
    V2File f = GoldenV2();
    // Holds two control bytes, one of them starting a terminal sequence that clears the screen,
    // and FF, which is not UTF-8. The text form must print these as \x escapes, while the valid
    // two-byte character in firmware passes through unchanged.
    f.model = "QN\x01\x1B[2J\xFF";
    f.firmware = "caf\xC3\xA9";
    ToolResult r = RunQnubak({"info", files.Put("a.BAK", f.Build())});
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.out.find("Model        \"QN\\x01\\x1B[2J\\xFF\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Firmware     \"caf\xC3\xA9\"\n"), std::string::npos) << r.out;
    ToolResult json = RunQnubak({"info", "--json", files.Path("a.BAK")});
    // JSON text is UTF-8, so the FF comes back as the replacement character U+FFFD (EF BF BD). The
    // control bytes survive, since JSON can escape them.
    EXPECT_EQ(ParseObject(json.out)["model"].get<std::string>(), "QN\x01\x1B[2J\xEF\xBF\xBD");
}

TEST(QnubakInfo, WarnsAboutBlocksBeyondTheEndOfAFileThatOpens) {
    Files files;
    V2File f = GoldenV2();
    // Only the length in the table changes. Block 5 starts at 330 and would now end at 1330, but
    // the file still ends at 336.
    f.blocks[5].storedLength = 1000;  // the CRC still covers what is there
    const std::string bak = files.Put("a.BAK", f.Build());
    ToolResult info = RunQnubak({"info", bak});
    EXPECT_EQ(info.exit, 0);
    EXPECT_NE(info.out.find("Warnings\n  the table describes"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("block 5 cannot be read in full"), std::string::npos) << info.out;
    // It opens, but the restore stops at it before sending anything: verify refuses it as the screen does.
    ToolResult verify = RunQnubak({"verify", bak});
    EXPECT_EQ(verify.exit, 1);
    EXPECT_EQ(verify.out.rfind(bak + ": refused: The file could not be read in full; nothing was sent to the "
                                     "printer. Copy the file again, then restore it. (block 5 (",
                               0),
              0u)
        << verify.out;
    EXPECT_NE(verify.out.find(", past the end of the file ("), std::string::npos) << verify.out;
    // verify keeps stdout for its results, so the warning goes to stderr; info prints the same
    // warning inside its report on stdout.
    EXPECT_NE(verify.err.find("warning: the table describes"), std::string::npos);
    ToolResult json = RunQnubak({"verify", "--json", bak});
    EXPECT_EQ(json.exit, 1);
    picojson::object v = ParseObject(json.out)["files"].get<picojson::array>().at(0).get<picojson::object>();
    // "refused" differs from "does not open" although both exit with 1. The file did open, so its
    // version is known and reported.
    EXPECT_EQ(v["result"].get<std::string>(), "refused");
    EXPECT_EQ(v["version"].get<double>(), 2);
    EXPECT_EQ(v["refusal"].get<std::string>(), "notReadInFull");
    EXPECT_EQ(v["message"].get<double>(), 335);
    EXPECT_EQ(v["reason"].get<std::string>().rfind("The file could not be read in full;", 0), 0u);
}

TEST(QnubakInfo, AFileThatCannotBeReadIsAnIoError) {
    Files files;
    ToolResult missing = RunQnubak({"info", files.Path("missing.BAK")});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.BAK: no such file"), std::string::npos) << missing.err;

    // A pipe would keep every command waiting for a writer forever.
    const std::string fifo = files.Path("fifo.BAK");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = files.Put("good.BAK", GoldenV2().Build());
    // diff gets the readable file first, so it is the pipe in second place that has to stop it.
    const std::vector<std::string> commands[] = {
        {"info", fifo}, {"extract", fifo, "--index", "0"}, {"diff", good, fifo}, {"verify", fifo}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        ToolResult r = RunQnubak(args);
        EXPECT_EQ(r.exit, 2);
        // Both streams are searched because verify reports an unreadable file among its results on
        // stdout, while info writes to stderr.
        EXPECT_NE((r.err + r.out).find("is not a regular file"), std::string::npos) << r.err << r.out;
    }
}

TEST(QnubakVerify, OneLinePerFileAndTheWorstStatus) {
    Files files;
    const std::string good = files.Put("good.BAK", GoldenV2().Build());
    V1File v1;
    v1.logo = "L";
    const std::string old = files.Put("old.BAK", v1.Build());
    const std::string bad = files.Put("bad.BAK", GoldenV2().Build().substr(0, 60));
    const std::string missing = files.Path("missing.BAK");

    ToolResult ok = RunQnubak({"verify", good, old});
    EXPECT_EQ(ok.exit, 0);
    // The version 1 file was given a logo only, yet it counts two blocks: the settings block is
    // listed even when empty.
    EXPECT_EQ(ok.out, good + ": ok (version 2, 6 blocks)\n" + old + ": ok (version 1, 2 blocks)\n");

    ToolResult some = RunQnubak({"verify", good, bad});
    EXPECT_EQ(some.exit, 1);
    EXPECT_EQ(some.out,
              good + ": ok (version 2, 6 blocks)\n" + bad +
                  ": does not open: This is not a backup file: it has no header of a format version "
                  "this screen reads. Choose a file made with the Backup button. (the file has 60 bytes, fewer "
                  "than the 120 of a BAK header)\n");

    ToolResult json = RunQnubak({"verify", "--json", good, missing});
    EXPECT_EQ(json.exit, 2);
    // Held by value, since the parsed object is a temporary.
    const picojson::array listed = ParseObject(json.out)["files"].get<picojson::array>();
    ASSERT_EQ(listed.size(), 2u);
    picojson::object fine = listed[0].get<picojson::object>();
    EXPECT_EQ(fine["result"].get<std::string>(), "ok");
    EXPECT_EQ(fine["version"].get<double>(), 2);
    EXPECT_TRUE(fine["refusal"].is<picojson::null>());
    const picojson::array blocks = fine["blocks"].get<picojson::array>();
    ASSERT_EQ(blocks.size(), 6u);
    for (const picojson::value& b : blocks) EXPECT_FALSE(b.get("content").get<std::string>().empty());
    picojson::object gone = listed[1].get<picojson::object>();
    EXPECT_EQ(gone["result"].get<std::string>(), "cannot be read");
    EXPECT_EQ(gone["refusal"].get<std::string>(), "cannotRead");
    EXPECT_EQ(gone["message"].get<double>(), 302);
    EXPECT_EQ(gone["detail"].get<std::string>(), "no such file");

    // The unreadable file comes first and the good one last, so status 2 has to outlast the later
    // results of 1 and 0: the highest status wins, whatever the order.
    ToolResult io = RunQnubak({"verify", missing, bad, good});
    EXPECT_EQ(io.exit, 2);
    EXPECT_EQ(
        io.out.rfind(
            missing +
                ": cannot be read: The file does not exist or cannot be read. Check that the file is there and "
                "that you may read it, or copy it again. (no such file)\n",
            0),
        0u)
        << io.out;
}

}  // namespace
}  // namespace qnu::test
