// extract: the raw block exactly, selected as ReadContent and ReadContentAt
// select it, and JSON settings commands as pretty-printed JSON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "bak_images.h"
#include "commands.h"
#include "console.h"
#include "ordered_copy.h"
#include "platform/file.h"
#include "platform/text.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

using namespace std::string_literals;

TEST(QnubakExtract, SelectsBlocksAsTheFileClassesDo) {
    Files files;
    const std::string v2 = files.Put("new.BAK", GoldenV2().Build());
    V1File old;
    // The s suffix keeps the zero byte, making 7 bytes; a plain literal would end before it. The
    // line feed, carriage return and zero would show up any output path that treats the block as
    // text.
    old.logo = "LOGO\n\r\x00"s;
    old.settings = "\x1B@SETTINGS"s;
    const std::string v1 = files.Put("old.BAK", old.Build());
    struct Case {
        std::vector<std::string> args;
        std::string bytes;
    };
    // Each row gives the file, the selection and the exact bytes expected. A sub-id of -1 acts as
    // if none were given, so it finds CERT-ONE just as the kind alone does.
    const Case cases[] = {
        {{v2, "--index", "0"}, std::string(kGoldenLogo)},
        {{v2, "--index", "5"}, "\x1D\x28\x49\x01\x00\x31"s},
        {{v2, "--kind", "5"}, "CERT-ONE"},              // the first of its kind
        {{v2, "--kind", "5", "--sub-id", "2"}, "WEB"},  // the first with that sub-id
        {{v2, "--kind", "5", "--sub-id", "-1"}, "CERT-ONE"},
        {{v2, "--index", "3"}, "CERT-TWO"},
        {{v2, "--kind", "4"}, SettingsCommand(kGoldenJson)},
        {{v1, "--kind", "7"}, old.logo},
        {{v1, "--kind", "8", "--sub-id", "9"}, old.settings},  // version 1 takes no sub-id
        {{v1, "--index", "1"}, old.settings},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"extract"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // args[0] is the command and args[1] the file, so 2 and 3 are the first option and its
        // value.
        SCOPED_TRACE(args[2] + " " + args[3]);
        ToolResult r = RunQnubak(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, c.bytes);
        EXPECT_EQ(r.err, "");
    }
}

TEST(QnubakExtract, MissingBlocksAreANegativeAnswer) {
    Files files;
    const std::string v2 = files.Put("new.BAK", GoldenV2().Build());
    V1File old;
    old.logoPresent = 0;
    old.settings = "S";
    const std::string v1 = files.Put("old.BAK", old.Build());
    V2File longer = GoldenV2();
    // Block 5 really has 6 bytes and is the last one. With a stored length of 100 the file still
    // opens, but the block runs past the end, which is found only when that block is asked for.
    longer.blocks[5].storedLength = 100;
    const std::string cut = files.Put("cut.BAK", longer.Build());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Valid indexes here are 0 to 5, so 6 is the first one outside. The version-1 rows keep two
    // answers apart: a kind the format has but this file marks absent, and a kind the format does
    // not have.
    const Case cases[] = {
        {{v2, "--index", "6"}, "block 6: there is no such block (the file has 6)"},
        {{v2, "--kind", "5", "--sub-id", "3"}, "the block of kind 5 and sub-id 3: there is no such block"},
        {{v2, "--kind", "7"}, "the block of kind 7: there is no such block"},
        {{v1, "--kind", "7"}, "the block of kind 7: the file marks it absent"},
        {{v1, "--kind", "4"}, "a version-1 file takes the public type 7 or 8"},
        {{cut, "--index", "5"}, "block 5: the file ends before the block does"},
    };
    for (const Case& c : cases) {
        // To standard output, and to a file, which the output then never becomes.
        for (bool toFile : {false, true}) {
            std::vector<std::string> args = {"extract"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            if (toFile) args.insert(args.end(), {"-o", files.Path("out.bin")});
            SCOPED_TRACE(c.message + (toFile ? " (-o)" : ""));
            ToolResult r = RunQnubak(args);
            EXPECT_EQ(r.exit, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            // Every case uses the same output name, so a file left by one case would make the
            // later checks fail as well.
            EXPECT_FALSE(platform::FileExists(Utf8ToWide(files.Path("out.bin"))));
        }
    }
}

TEST(QnubakExtract, RefusesAFileThatDoesNotOpen) {
    Files files;
    std::string image = GoldenV2().Build();
    // Changing one bit of the last byte is enough for the open to fail, even though the block
    // asked for is block 0, far from the change.
    image.back() ^= 1;
    ToolResult damaged = RunQnubak({"extract", files.Put("bad.BAK", image), "--index", "0"});
    EXPECT_EQ(damaged.exit, 1);
    EXPECT_EQ(damaged.out, "");
    EXPECT_NE(damaged.err.find("the file does not open: the data area is damaged"), std::string::npos);
    // Written to a file, the block of a damaged file, although read, never replaces it.
    files.Put("earlier.bin", "earlier");
    ToolResult toFile =
        RunQnubak({"extract", files.Path("bad.BAK"), "--index", "0", "-o", files.Path("earlier.bin")});
    EXPECT_EQ(toFile.exit, 1);
    EXPECT_NE(toFile.err.find("the file does not open: the data area is damaged"), std::string::npos);
    EXPECT_EQ(files.Read("earlier.bin"), "earlier");

    // A missing file ends with 2 and a damaged one with 1: the first could not be examined, the
    // second was and got a negative answer.
    ToolResult missing = RunQnubak({"extract", files.Path("none.BAK"), "--index", "0"});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_NE(missing.err.find("none.BAK: no such file"), std::string::npos);
}

TEST(QnubakExtract, WritesToAFileWithOutput) {
    Files files;
    const std::string bak = files.Put("a.BAK", GoldenV2().Build());
    ToolResult r = RunQnubak({"extract", bak, "--index", "0", "-o", files.Path("logo.zkf")});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files.Read("logo.zkf"), kGoldenLogo);

    // The backup itself is good here, so exit code 2 comes from the output side alone.
    ToolResult nowhere = RunQnubak({"extract", bak, "--index", "0", "-o", files.Path("no/such/folder/x")});
    EXPECT_EQ(nowhere.exit, 2);
    EXPECT_NE(nowhere.err.find("cannot create the file"), std::string::npos) << nowhere.err;
}

// Output over a device, a pipe or a link: written through where it can be,
// refused where it cannot, never replaced by a regular file.
TEST(QnubakExtract, AnOutputThatIsNoRegularFileIsWrittenThroughNeverReplaced) {
    Files files;
    const std::string bak = files.Put("a.BAK", GoldenV2().Build());
    const std::filesystem::path null(files.Path("null"));
    // Making a device node needs root, so other users skip this part. Numbers 1 and 3 are those of
    // /dev/null on Linux. Using a node of its own in the test's folder means that a replaced
    // device is never the system's.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        for (const char* kind : {"", "--json"}) {
            std::vector<std::string> args = {"extract", bak, "--index", "0", "-o", null.string()};
            // The JSON form needs a settings command, so it selects another block than the raw
            // form, which takes the logo.
            if (*kind) args = {"extract", bak, "--kind", "4", "--sub-id", "2", "--json", "-o", null.string()};
            ToolResult r = RunQnubak(args);
            EXPECT_EQ(r.exit, 0) << r.err;
            EXPECT_TRUE(std::filesystem::is_character_file(null)) << kind;
        }
    }

    const std::filesystem::path fifo(files.Path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ToolResult unread = RunQnubak({"extract", bak, "--index", "0", "-o", fifo.string()});
    EXPECT_EQ(unread.exit, 2);  // at once: nobody reads the pipe
    EXPECT_NE(unread.err.find("cannot create the file"), std::string::npos) << unread.err;
    // O_NONBLOCK lets the reading end open although nobody writes yet. With it open, the command's
    // own open of the pipe succeeds, and the pipe holds the few bytes until they are read after
    // the command has ended.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(RunQnubak({"extract", bak, "--index", "0", "-o", fifo.string()}).exit, 0);
    std::string got(64, '\0');
    // read returns -1 on failure. Without the clamp to 0, the cast would turn that into an
    // enormous size for resize; with it, the comparison below simply fails on an empty string.
    got.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(reader, got.data(), got.size()))));
    ::close(reader);
    EXPECT_EQ(got, kGoldenLogo);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // create puts the CRC in last, going back into the file: it refuses at once.
    const std::string manifest = files.Put("m.json", R"({"blocks": [{"kind": 6, "subId": 1, "hex": "01"}]})");
    ToolResult created = RunQnubak({"create", manifest, "-o", fifo.string()});
    EXPECT_EQ(created.exit, 2);
    EXPECT_NE(created.err.find("is not a regular file"), std::string::npos) << created.err;
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // A link named as the output is followed, as cp does.
    files.Put("kept.zkf", "old");
    // The link's target is relative, so it is resolved from the link's own folder, where kept.zkf
    // lies. Afterwards the link must still be a link, and the new bytes must be in its target.
    std::filesystem::create_symlink("kept.zkf", files.Path("link.zkf"));
    EXPECT_EQ(RunQnubak({"extract", bak, "--index", "0", "-o", files.Path("link.zkf")}).exit, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(files.Path("link.zkf")));
    EXPECT_EQ(files.Read("kept.zkf"), kGoldenLogo);
}

// A result written over the file it comes from would lose the backup.
TEST(QnubakExtract, AnOutputThatIsTheFileReadIsRefusedAndTheFileKept) {
    Files files;
    const std::string image = GoldenV2().Build();
    const std::string bak = files.Put("a.BAK", image);
    // The second spelling leads to the same file by a different string, so comparing the names as
    // given would not be enough to refuse it.
    for (const std::string& output : {bak, files.Path("./a.BAK")}) {
        for (const char* json : {"", "--json"}) {
            std::vector<std::string> args = {"extract", bak, "--index", "0", "-o", output};
            if (*json) args = {"extract", bak, "--kind", "4", "--sub-id", "2", "--json", "-o", output};
            ToolResult r = RunQnubak(args);
            EXPECT_EQ(r.exit, 2) << output << json;
            EXPECT_NE(r.err.find("is a file this command reads"), std::string::npos) << r.err;
            // The refusal must come before the output is opened for writing, since truncating it
            // would already lose the backup. The next round also reads the same file again.
            EXPECT_EQ(files.Read("a.BAK"), image);
        }
    }
}

TEST(QnubakExtract, BlocksLargerThanAPieceComeOutWhole) {
    Files files;
    std::string big(600 * 1024 + 5, '\0');
    // i * 13 alone repeats every 256 bytes, so swapped pieces could look right. i / 8192 adds one
    // more for each 8 KiB, from 0 up to 75 at this size, which gives every such stretch its own
    // shift and makes a lost, repeated or misplaced piece visible.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 13 + i / 8192);
    V2File f = GoldenV2();
    // Placed at index 1, the big block comes before the golden file's own block of kind 5 and
    // sub-id 2, so selecting by kind and by index both find it.
    f.blocks.insert(f.blocks.begin() + 1, {5, 2, big, {}});
    const std::string bak = files.Put("a.BAK", f.Build());
    ToolResult out = RunQnubak({"extract", bak, "--kind", "5", "--sub-id", "2"});
    EXPECT_EQ(out.exit, 0) << out.err;
    // Comparing inside EXPECT_TRUE keeps a failure from printing 600 KiB of binary data.
    EXPECT_TRUE(out.out == big);
    // An output the system cannot copy a file to directly (appending) gets
    // the same bytes through a buffer.
    ToolResult appended = RunQnubakAppending({"extract", bak, "--kind", "5", "--sub-id", "2"}, "earlier");
    EXPECT_EQ(appended.exit, 0) << appended.err;
    EXPECT_TRUE(appended.out == "earlier" + big);
    ToolResult file = RunQnubak({"extract", bak, "--index", "1", "-o", files.Path("web.bin")});
    EXPECT_EQ(file.exit, 0) << file.err;
    EXPECT_TRUE(files.Read("web.bin") == big);
}

// extract run in this process, so that the core's file fault hook reaches
// its reads, with standard output `output` opened for appending: the system
// cannot copy a file to that, and the block is read on several threads.
ToolResult ExtractAppendingTo(const std::string& output, const qnubak::ExtractOptions& options) {
    // Anything the test program has buffered must leave before descriptor 1 is redirected, or it
    // would end up in the output file. The flush after RunExtract is the counterpart: what the
    // command buffered must go out before the old descriptor is put back.
    std::fflush(stdout);
    const int saved = dup(1);
    const int fd = open(output.c_str(), O_WRONLY | O_APPEND);
    if (saved < 0 || fd < 0 || dup2(fd, 1) < 0) {
        ADD_FAILURE() << "cannot open " << output << " as standard output";
        return {};
    }
    // Descriptor 1 now refers to the same open file, so this one is no longer needed.
    close(fd);
    testing::internal::CaptureStderr();
    const int exit = qnubak::RunExtract(options);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return {exit, {}, testing::internal::GetCapturedStderr()};
}

// Index 1 is where the tests below insert their big block.
qnubak::ExtractOptions Index1(const std::string& file) {
    qnubak::ExtractOptions options;
    options.file = file;
    options.byIndex = true;
    options.index = 1;
    return options;
}

// Larger than the ring of chunks the readers fill, between other blocks.
std::string ManyChunks() {
    // Three chunks more than there are slots means that slots must be used again, so the order of
    // the output depends on readers and writer taking turns correctly. A block that fits in the
    // ring would not test that.
    return Big((qnubak::kCopySlots + 3) * qnubak::kCopyChunk + 12345);
}

TEST(QnubakExtract, ABlockReadOnSeveralThreadsComesOutWholeAndInOrder) {
    Files files;
    const std::string big = ManyChunks();
    V2File f = GoldenV2();
    f.blocks.insert(f.blocks.begin() + 1, {5, 2, big, {}});
    const std::string bak = files.Put("a.BAK", f.Build());
    const std::string out = files.Put("out.bin", "earlier");
    const ToolResult r = ExtractAppendingTo(out, Index1(bak));
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The earlier text must still be there and the block must follow it, each chunk in its place
    // although several threads read them.
    EXPECT_TRUE(files.Read("out.bin") == "earlier" + big);
}

// Wherever the copy stops, it says why as a copy by one reader does, after
// the bytes before that place, in order; every reader ends.
TEST(QnubakExtract, AReadOrWriteFailingOnAnyThreadEndsTheCopy) {
    const std::string big = ManyChunks();
    V2File f = GoldenV2();
    f.blocks.insert(f.blocks.begin() + 1, {5, 2, big, {}});
    const std::string image = f.Build();
    Files files;
    const std::string bak = files.Put("a.BAK", image);
    // The hook is given paths as UTF-16, so the name is converted in the way the command converts
    // its argument; otherwise the comparison would never match.
    const std::u16string path = qnubak::PathArgument(bak);
    const qnubak::ExtractOptions args = Index1(bak);

    // The copy's reads are the last ones, at least one for each chunk, on
    // threads other than the open's.
    int reads = 0;
    std::set<std::thread::id> threads;
    // This first run injects nothing: returning false lets each read go ahead. It only counts the
    // reads of the backup and notes their threads, so that the cases below can aim at a read by
    // its number.
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view at) {
        if (op == platform::FileOp::Read && at == path) {
            ++reads;
            threads.insert(std::this_thread::get_id());
        }
        return false;
    });
    const ToolResult whole = ExtractAppendingTo(files.Put("out.bin", ""), args);
    // The hook refers to local variables, so it is removed as soon as the run it serves is over.
    platform::SetFileFaultHook(nullptr);
    ASSERT_EQ(whole.exit, 0) << whole.err;
    EXPECT_GT(threads.size(), 1u);
    // Division rounded up, as a last partial chunk needs a read too: 10 bytes in chunks of 4 give
    // (10 + 3) / 4 = 3. If there were 20 reads and 17 chunks, the copy would begin at read 20 - 17
    // + 1 = 4. Should a chunk take more than one read, the number falls later, but still within
    // the copy.
    const int chunks = static_cast<int>((big.size() + qnubak::kCopyChunk - 1) / qnubak::kCopyChunk);
    const int firstOfCopy = reads - chunks + 1, last = reads;

    enum class Fault { ReadError, CutShort };
    struct Case {
        const char* name;
        Fault fault;
        int at;
        const char* message;
    } const cases[] = {
        {"a read error early", Fault::ReadError, firstOfCopy, "block 1: the file cannot be read"},
        {"a read error late", Fault::ReadError, last, "block 1: the file cannot be read"},
        {"cut short early", Fault::CutShort, firstOfCopy, "block 1: the file ends before the block does"},
        {"cut short late", Fault::CutShort, last, "block 1: the file ends before the block does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that cuts the file short leaves it at 1000 bytes, so each case starts by writing
        // the whole image again.
        files.Put("a.BAK", image);
        int n = 0;
        platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view at) {
            // The order of these conditions matters: n goes up only for reads of the backup, which
            // is how the first run counted, so c.at means the same read in both.
            if (op != platform::FileOp::Read || at != path || ++n != c.at) return false;
            if (c.fault == Fault::ReadError) return true;
            std::error_code ignored;
            // The file shrinks just before the chosen read, which then goes ahead and finds the
            // end too early. The overload with an error code keeps an exception from leaving the
            // hook on a reader's thread.
            std::filesystem::resize_file(bak, 1000, ignored);
            return false;
        });
        const ToolResult r = ExtractAppendingTo(files.Put("out.bin", "earlier"), args);
        platform::SetFileFaultHook(nullptr);
        // A file found too short when its block is looked up ends with 1, as cut.BAK does above.
        // Here the copy had already begun, so the same message comes with 2.
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(bak + ": " + c.message), std::string::npos) << r.err;
        const std::string out = files.Read("out.bin");
        // 7 is the length of "earlier". Checking it first keeps the unsigned subtractions below
        // from wrapping round to a huge number.
        ASSERT_GE(out.size(), 7u);
        EXPECT_LT(out.size() - 7, big.size());
        // What was written must be an unbroken beginning of the block. A chunk written after the
        // failed one, or ahead of its turn, would break the match.
        EXPECT_TRUE(out == "earlier" + big.substr(0, out.size() - 7));
    }

    files.Put("a.BAK", image);
    // /dev/full opens like any device, but every write to it fails for lack of space, so this time
    // the writing side stops the copy while the readers are at work.
    const ToolResult full = ExtractAppendingTo("/dev/full", args);
    EXPECT_EQ(full.exit, 2);
    EXPECT_NE(full.err.find("cannot write to standard output"), std::string::npos) << full.err;
}

TEST(QnubakExtract, JsonSettingsCommandsArePrettyPrinted) {
    Files files;
    const std::string bak = files.Put("a.BAK", GoldenV2().Build());
    ToolResult r = RunQnubak({"extract", bak, "--kind", "4", "--sub-id", "2", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\n"
              "  \"PrinterSpec\": {\n"
              "    \"Product\": {\n"
              "      \"ProductName\": \"QN-P40VI\"\n"
              "    }\n"
              "  },\n"
              "  \"Setting\": {\n"
              "    \"NwDevInfo\": {\n"
              "      \"AdminId\": \"ab12\",\n"
              "      \"PasswordAuth\": \"Disable\"\n"
              "    }\n"
              "  }\n"
              "}\n");
}

TEST(QnubakExtract, JsonRefusesWhatIsNotASettingsCommand) {
    const std::string json = R"({"a":1})";
    std::string wrongLength = SettingsCommand(json);
    // Byte 3 is the low byte of a four-byte little-endian length. The JSON has 7 bytes and two
    // more precede it inside the command, so the true length is 9 and the other length bytes are
    // zero. Setting this one to 0x7F makes the field claim 127.
    wrongLength[3] = 0x7F;
    struct Case {
        const char* name;
        std::string block;
        const char* message;
    };
    // The rows go from the outside in: first the command's opening bytes, its function and its
    // length, then the JSON itself. 1e999 is well-formed JSON, but lies beyond the largest double,
    // about 1.8e308, so it has a message of its own. The deep nesting rows must end in a message
    // too, not in an exhausted stack.
    const Case cases[] = {
        {"logo data", std::string(kGoldenLogo), "does not begin with a long-form device command"},
        {"another function", "\x1D\x38\x49\x03\x00\x00\x00\x33\x00{"s, "not the JSON settings command"},
        {"a lying length", wrongLength, "its length field says 127 bytes follow it, but 9 do"},
        {"not JSON", SettingsCommand("{\"a\":"), "not valid JSON"},
        {"garbage after the JSON", SettingsCommand("{} {}"), "something follows the value"},
        {"nested too deeply", SettingsCommand(std::string(5000, '[') + std::string(5000, ']')),
         "not valid JSON"},
        {"a number out of range", SettingsCommand("{\"a\":1e999}"), "a number is out of range"},
        {"objects nested a million deep", SettingsCommand(NestedObjects(1'000'000)), "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        V2File f;
        f.blocks = {{4, 2, c.block, {}}};
        ToolResult r = RunQnubak({"extract", files.Put("a.BAK", f.Build()), "--index", "0", "--json"});
        EXPECT_EQ(r.exit, 1);
        // The block is checked in full before anything is printed, so a refusal leaves no partial
        // JSON behind.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("block 0 is not a JSON settings command: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(QnubakExtract, JsonOutputIsValidUtf8AndSaysWhatItReplaced) {
    Files files;
    V2File f;
    // The lone E9 would begin a three-byte sequence, but a quote follows, so only that byte is
    // replaced and the quote still ends the string. C3 A9 is valid and stays as it is. FF and FE
    // can never occur in UTF-8 and are replaced one by one, which makes the 3 bytes reported
    // below.
    f.blocks = {
        {4, 2, SettingsCommand("{\"Name\":\"caf\xE9\",\"Ok\":\"caf\xC3\xA9\",\"Two\":\"\xFF\xFE\"}"), {}}};
    ToolResult r = RunQnubak({"extract", files.Put("a.BAK", f.Build()), "--index", "0", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\n  \"Name\": \"caf\\uFFFD\",\n  \"Ok\": \"caf\xC3\xA9\",\n  \"Two\": \"\\uFFFD\\uFFFD\"\n}\n");
    EXPECT_NE(r.err.find("block 0: 3 bytes that are not UTF-8 are written as \\uFFFD"), std::string::npos)
        << r.err;
}

TEST(QnubakExtract, JsonAllowsTrailingZeroBytesAndWhiteSpace) {
    Files files;
    V2File f;
    // The s suffix is needed for the two zero bytes to reach the block at all. They and the line
    // break are allowed after the value, whereas a second value there, as in "{} {}" above, is
    // refused.
    f.blocks = {{4, 2, SettingsCommand("{\"a\" : [1, 2.5, true, null]}\r\n\0\0"s), {}}};
    ToolResult r = RunQnubak({"extract", files.Put("a.BAK", f.Build()), "--index", "0", "--json"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "{\n  \"a\": [\n    1,\n    2.5,\n    true,\n    null\n  ]\n}\n");
}

}  // namespace
}  // namespace qnu::test
