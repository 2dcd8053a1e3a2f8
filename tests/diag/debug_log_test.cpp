// The diagnostic dumps: content, folder, names and silent failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "diag/debug_log.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "support/temp_dir.h"

using namespace std::string_literals;

namespace qnu::diag {
namespace {

using qnu::test::TempDir;

// Puts a nine-byte header before the JSON text. The count n is the text's length plus 2, stored
// low byte first: a text of 300 characters gives 302, or 0x012E, and so the bytes 0x2E and 0x01.
ByteString Command(std::string_view json) {
    const auto n = static_cast<std::uint32_t>(json.size() + 2);
    ByteString b{0x1D, 0x38, 0x49, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0,
                 0,    0x32, 0x00};
    (void)b.append(json);
    return b;
}

// Holds three passwords and an AdminId, which the dump must empty, next to an IpAddress that must
// survive.
constexpr std::string_view kNetwork =
    R"({"Setting":{"NwCSAuth":{"Password":"U2VjcmV0Q29udGFpbmVy"},"NwDevInfo":{"AdminId":"ab12",)"
    R"("NewPassword":"TmV3UGFzc3dvcmQ=","OldPassword":"T2xkUGFzc3dvcmQ="},"NwTcpip":{"IpAddress":"10.0.0.7"}}})";

TEST(DataDumpContent, PasswordsAndTheirDigestEmptiedEverythingElseKept) {
    // The result is the JSON text alone, without the command's header. An emptied member keeps its
    // name, so a reader of the dump still sees that it was sent.
    const ByteString out = CDebugLog::DataDumpContent(Command(kNetwork));
    EXPECT_EQ(out.view(),
              R"({"Setting":{"NwCSAuth":{"Password":""},"NwDevInfo":{"AdminId":"","NewPassword":"",)"
              R"("OldPassword":""},"NwTcpip":{"IpAddress":"10.0.0.7"}}})");
}

TEST(DataDumpContent, EverySecretMemberIsEmptiedWhereverItStands) {
    // Secret names are found at any depth, inside arrays and whatever their case, as PRIVATEKEY
    // shows. The word Key alone is not enough: KeyLength keeps its 2048. The expected text lists
    // Smtp before Snmp, Tls and Wlan because the dump writes members in byte order.
    const ByteString out = CDebugLog::DataDumpContent(Command(
        R"({"Setting":{"NwDevInfo":{"PasswordAuth":"Enable"},)"
        R"("Wlan":{"Profiles":[{"Ssid":"shop","WpaPsk":"k1"},{"PassPhrase":"p2","WepKey":["a","b"]}]},)"
        R"("Snmp":{"ReadCommunity":"public"},"Tls":{"PRIVATEKEY":{"Pem":"-----BEGIN"},"KeyLength":2048},)"
        R"("Smtp":{"ClientSecret":"s","Passwd":"x","PasswordHash":"h"}}})"));
    // PasswordAuth goes too: the rule is the one that hides secrets from the
    // restore's change list, and it errs on the safe side.
    EXPECT_EQ(out.view(),
              R"({"Setting":{"NwDevInfo":{"PasswordAuth":""},)"
              R"("Smtp":{"ClientSecret":"","Passwd":"","PasswordHash":""},"Snmp":{"ReadCommunity":""},)"
              R"("Tls":{"KeyLength":2048,"PRIVATEKEY":""},)"
              R"("Wlan":{"Profiles":[{"Ssid":"shop","WpaPsk":""},{"PassPhrase":"","WepKey":""}]}}})");
}

// The value's type does not matter. An object and a number both become an empty string, so a
// secret in an unexpected form does not reach the dump.
TEST(DataDumpContent, PasswordOfAnotherTypeIsEmptiedToo) {
    const ByteString out = CDebugLog::DataDumpContent(Command(
        R"({"Setting":{"NwCSAuth":{"Password":{"Text":"U2VjcmV0"}},"NwDevInfo":{"NewPassword":12345}}})"));
    EXPECT_EQ(out.view(), R"({"Setting":{"NwCSAuth":{"Password":""},"NwDevInfo":{"NewPassword":""}}})");
}

TEST(DataDumpContent, TextThatDoesNotParseGivesAnEmptyDump) {
    EXPECT_TRUE(CDebugLog::DataDumpContent(Command("{\"Setting\":")).empty());
    EXPECT_TRUE(CDebugLog::DataDumpContent(Command("[1,2]")).empty());
    // A block shorter than the nine-byte header holds no text at all and must give an empty dump
    // as well.
    EXPECT_TRUE(CDebugLog::DataDumpContent(ByteString{0x1D, 0x38, 0x49}).empty());
    EXPECT_TRUE(CDebugLog::DataDumpContent(ByteString()).empty());
}

class DumpFolderTest : public ::testing::Test {
protected:
    // Creates only the NORDA folder. The folder below it is left to the dump, which makes it when
    // it is missing.
    void SetUp() override {
        CDebugLog::SetSharedFolderForTesting(m_root.Path());
        ASSERT_TRUE(platform::CreateDirectoryOne(m_root.File(u"NORDA")));
    }
    // The folder override and the fault hook outlive a test object, so both are reset here even
    // when a test stops at a failed ASSERT.
    void TearDown() override {
        CDebugLog::SetSharedFolderForTesting(std::nullopt);
        platform::SetFileFaultHook(nullptr);
    }
    std::u16string Dump(std::u16string_view name) const {
        return m_root.Path() + u"/NORDA/devicecontrollog/" + std::u16string(name);
    }
    // A file that cannot be read fails the test here and gives an empty text, so a check for an
    // empty dump cannot pass by way of a missing file.
    std::string Read(std::u16string_view name) const {
        std::string text;
        EXPECT_TRUE(platform::ReadWholeFile(Dump(name), &text));
        return text;
    }

    TempDir m_root;
    // Starts one second before a full minute. Dump names go down to the minute, so a step of 1000
    // milliseconds is enough to change the name.
    platform::VirtualClock m_clock{{2026, 3, 4, 7, 5, 59}};
    // Declared after the clock it refers to, so that it is destroyed first.
    platform::ScopedClock m_scope{m_clock};
};

TEST_F(DumpFolderTest, DataDumpNamedByLocalTimeWithoutPasswords) {
    CDebugLog::WriteDataDump(Command(kNetwork));
    const std::string text = Read(u"JSONDATA_202603040705.json");
    // Finding the address first proves that the dump has content; an empty file would pass the
    // checks for missing passwords too.
    EXPECT_NE(text.find("10.0.0.7"), std::string::npos);
    for (const char* secret : {"U2IzslG4K69tmISjylLh", "TmL7XLDen4bfooM=", "T2wsIEWwt4vdmmM="}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}

TEST_F(DumpFolderTest, ErrorDumpKeepsTheBytesAndSameMinuteReplaces) {
    // The s suffix keeps the zero byte and the x after it; a plain literal would end at the zero.
    // The log has 19 bytes and the first dump 21, so a file that was overwritten but not cut would
    // keep two old bytes.
    const std::string log = "{\"ErrorLog\":[]}\r\n\0x"s;
    CDebugLog::WriteErrorDump(ByteString(std::string_view("first, longer content")));
    CDebugLog::WriteErrorDump(ByteString(std::string_view(log)));
    EXPECT_EQ(Read(u"JSONERROR_202603040705.json"), log);
    m_clock.Advance(1000);  // 07:06
    CDebugLog::WriteErrorDump(ByteString(std::string_view("next")));
    EXPECT_EQ(Read(u"JSONERROR_202603040706.json"), "next");
    EXPECT_EQ(Read(u"JSONERROR_202603040705.json"), log);
}

// The dump creates its own folder but not the NORDA folder above it. Where that one is missing,
// nothing is created.
TEST_F(DumpFolderTest, MissingParentFolderWritesNothing) {
    TempDir bare;
    CDebugLog::SetSharedFolderForTesting(bare.Path());
    CDebugLog::WriteDataDump(Command(kNetwork));
    EXPECT_FALSE(platform::DirectoryExists(bare.Path() + u"/NORDA"));
}

TEST_F(DumpFolderTest, NoFolderWritesNothing) {
    CDebugLog::SetSharedFolderForTesting(u"");
    // There is no path to look at afterwards; the test passes if the call returns without a crash
    // or an exception.
    CDebugLog::WriteErrorDump(ByteString{1, 2, 3});
    SUCCEED();
}

TEST_F(DumpFolderTest, PathBeyond259CharactersWritesNothing) {
    // A folder that exists, whose dump path would be 260 characters or more.
    std::u16string deep = m_root.Path();
    // 51 is the length of what follows the root: 6 for /NORDA, 18 for /devicecontrollog/ and 27
    // for the file name. Each step adds two characters, so a short root ends at 209 or 210 and the
    // dump's path at 260 or 261.
    while (deep.size() + 51 < 260) {
        deep += u"/d";
        ASSERT_TRUE(platform::CreateDirectoryOne(deep));
    }
    ASSERT_TRUE(platform::CreateDirectoryOne(deep + u"/NORDA"));
    CDebugLog::SetSharedFolderForTesting(deep);
    CDebugLog::WriteErrorDump(ByteString{1, 2, 3});
    const std::u16string dump = deep + u"/NORDA/devicecontrollog/JSONERROR_202603040705.json";
    EXPECT_GE(dump.size(), 260u);
    EXPECT_FALSE(platform::FileExists(dump));
}

TEST_F(DumpFolderTest, FileThatCannotBeCreatedIsLeftOutSilently) {
    // Only creating files fails, so the folders are in order and the missing dump comes from this
    // one step. The call gives no sign of it to the caller.
    platform::SetFileFaultHook(
        [](platform::FileOp op, std::u16string_view) { return op == platform::FileOp::Create; });
    CDebugLog::WriteDataDump(Command(kNetwork));
    platform::SetFileFaultHook(nullptr);
    EXPECT_FALSE(platform::FileExists(Dump(u"JSONDATA_202603040705.json")));
}

// A block whose dump takes several of the writer's pieces.
ByteString LargeBlock(std::string_view name) {
    // The slash in the names used here is written as two bytes, so each list entry comes to 25
    // bytes or more once its Psk is emptied. With 40000 entries the dump is about a million bytes,
    // well over the 786,432 the test asks for.
    std::string json = R"({"Setting":{"NwDevInfo":{"AdminId":"ab12","NewPassword":"TmV3"},"List":[)";
    for (int i = 0; i < 40000; ++i) {
        json +=
            (i ? ",{\"Name\":\"" : "{\"Name\":\"") + std::string(name) + std::to_string(i) + R"(","Psk":1})";
    }
    json += "]}}";
    return Command(json);
}

TEST_F(DumpFolderTest, ADumpOfManyPiecesIsTheWholeContentAndAFailedWriteKeepsTheEarlierDump) {
    const ByteString content = CDebugLog::DataDumpContent(LargeBlock("n/"));
    ASSERT_GT(content.size(), 3 * 256 * 1024u);
    CDebugLog::WriteDataDump(LargeBlock("n/"));
    // The file must equal the content built in memory, so no piece may be lost, repeated or cut
    // where two of them meet.
    EXPECT_TRUE(Read(u"JSONDATA_202603040705.json") == content.view());

    // The third piece of the next one cannot be written: the dump before stays.
    int writes = 0;
    platform::SetFileFaultHook([&](platform::FileOp op, std::u16string_view) {
        // The count goes up for writes only, because the operation is tested first. Just the third
        // write fails.
        return op == platform::FileOp::Write && ++writes == 3;
    });
    CDebugLog::WriteDataDump(LargeBlock("m/"));
    platform::SetFileFaultHook(nullptr);
    // Exactly 3 shows that the dump gave up at the failed write and did not try the pieces after
    // it.
    EXPECT_EQ(writes, 3);
    // The second block uses other names, so even one of its pieces in this file would show. New
    // content must not take the dump's name before it is complete.
    EXPECT_TRUE(Read(u"JSONDATA_202603040705.json") == content.view());
}

TEST_F(DumpFolderTest, TextThatDoesNotParseIsDumpedEmpty) {
    ASSERT_TRUE(platform::CreateDirectoryOne(m_root.File(u"NORDA/devicecontrollog")));
    // The text {} does parse, but an object without members counts as an empty document and ends
    // the same way.
    for (const char* text : {"[1,2]", "{}", "{\"a\":"}) {
        ASSERT_TRUE(platform::WriteWholeFile(Dump(u"JSONDATA_202603040705.json"), "earlier"));
        CDebugLog::WriteDataDump(Command(text));
        // The earlier dump is replaced by an empty file. This differs from a failed write, which
        // leaves the earlier dump in place.
        EXPECT_EQ(Read(u"JSONDATA_202603040705.json"), "") << text;
    }
}

#if !defined(_WIN32)
TEST_F(DumpFolderTest, ALinkPlantedUnderTheDumpsNameIsReplacedNotFollowed) {
    ASSERT_TRUE(platform::CreateDirectoryOne(m_root.File(u"NORDA/devicecontrollog")));
    ASSERT_TRUE(platform::WriteWholeFile(m_root.File(u"victim.txt"), "victim"));
    const std::filesystem::path dump(Dump(u"JSONDATA_202603040705.json"));
    std::filesystem::create_symlink(std::filesystem::path(m_root.File(u"victim.txt")), dump);
    CDebugLog::WriteDataDump(Command(kNetwork));
    // The link itself must be gone and an ordinary file must stand under its name. Writing through
    // the link would have put the dump into victim.txt.
    EXPECT_FALSE(std::filesystem::is_symlink(dump));
    EXPECT_NE(Read(u"JSONDATA_202603040705.json").find("10.0.0.7"), std::string::npos);
    std::string victim;
    ASSERT_TRUE(platform::ReadWholeFile(m_root.File(u"victim.txt"), &victim));
    EXPECT_EQ(victim, "victim");
}
#endif

TEST(SharedDataFolder, IsThePlatformsFolderForAllUsers) {
#if defined(_WIN32)
    const std::u16string folder = SharedDataFolder();  // the common application data folder
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(platform::DirectoryExists(folder));
#else
    const char* saved = std::getenv("QNU_DUMP_ROOT");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv. The
    // pointer is later used only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    ::setenv("QNU_DUMP_ROOT", "/srv/dumps", 1);
    EXPECT_EQ(SharedDataFolder(), u"/srv/dumps");
    ::setenv("QNU_DUMP_ROOT", "", 1);
    // A variable that is set but empty counts as not set, so the folder falls back to the default
    // and does not become an empty path.
    EXPECT_EQ(SharedDataFolder(), u"/var/tmp");
    ::unsetenv("QNU_DUMP_ROOT");
    EXPECT_EQ(SharedDataFolder(), u"/var/tmp");
    // Puts an earlier value back for the tests that follow; without one, the variable stays unset
    // as it was found.
    if (saved) ::setenv("QNU_DUMP_ROOT", keep.c_str(), 1);
#endif
}

}  // namespace
}  // namespace qnu::diag
