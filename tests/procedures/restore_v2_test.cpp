// CBakFileV2Restore against the printer model, on virtual time: the per-kind
// rules, the busy retry, the verdict wait, the password step, the error log,
// the dumps and the settle phase.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/json_parser.h"
#include "diag/debug_log.h"
#include "platform/file.h"
#include "procedures/restore_v2.h"
#include "restore_document.h"
#include "restore_fixture.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

using namespace qnu::procedures;
using sim::BlockClass;
using sim::ReplyKind;

constexpr std::string_view kNetworkJson =
    R"({"Setting":{"NwDevInfo":{"AdminId":"a1","NewPassword":"TmV3UGFzc0NvbnRhaW5lcg==","OldPassword":""},)"
    R"("NwTcpip":{"IpAddress":"10.1.2.3"}}})";
constexpr std::string_view kPlainJson = R"({"Setting":{"NwTcpip":{"IpAddress":"10.9.9.9"}}})";
constexpr std::string_view kCommonNameJson =
    R"({"Setting":{"CertCfg":{"SelfSignedCertUpdate":{"CommonName":"printer.local"}}}})";
constexpr std::string_view kPassword = "QWRtaW5Db250YWluZXI=";

class RestoreV2Test : public RestoreFixture {
protected:
    void SetUp() override {
        // The dump folder is redirected through a static setter, so the setting outlives this
        // object and TearDown has to undo it.
        diag::CDebugLog::SetSharedFolderForTesting(m_dumpRoot.Path());
        // Only the NORDA level is made here; the dumps are looked for one level deeper, in
        // devicecontrollog.
        ASSERT_TRUE(platform::CreateDirectoryOne(m_dumpRoot.File(u"NORDA")));
    }
    void TearDown() override { diag::CDebugLog::SetSharedFolderForTesting(std::nullopt); }

    int Restore(const std::vector<Content>& contents, std::string password = {},
                sim::SimEngine* engine = nullptr) {
        m_table.clear();
        m_blocks.clear();
        for (const Content& c : contents) {
            m_table.push_back({c.kind, c.subId, static_cast<std::uint32_t>(c.bytes.size())});
            m_blocks.push_back(c.bytes);
        }
        m_table.push_back({0, 0, 0});
        bool commonName = false;
        for (const Content& c : contents) {
            if (c.kind == 4 && c.subId == 2) commonName = CommonNameFlag(c.bytes);
        }
        m_restore.Setup(qnu::test::AsModule(engine ? engine : &m_engine), &ProgressLog::Record, m_progress.User(), 10, 60);
        m_restore.Configure(qnu::test::AsModule(&m_document), std::move(password), commonName);
        return m_restore.Run(m_table, m_blocks);
    }

    // The name of the one dump whose name begins with `prefix`, or empty.
    std::u16string DumpName(std::u16string_view prefix) const {
        std::error_code ec;
        const std::filesystem::path folder(m_dumpRoot.Path() + u"/NORDA/devicecontrollog");
        // With an error_code the iterator does not throw on a missing folder but equals the end
        // iterator, so the loop is skipped and the name is empty.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().filename().u16string().starts_with(prefix))
                return entry.path().filename().u16string();
        }
        return {};
    }

    // The one dump whose name begins with `prefix`, or "<absent>".
    std::string Dump(std::u16string_view prefix) const {
        std::error_code ec;
        const std::filesystem::path folder(m_dumpRoot.Path() + u"/NORDA/devicecontrollog");
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.path().filename().u16string().starts_with(prefix)) found.push_back(entry.path());
        }
        // A missing folder and a folder without a match both end here. The marker text differs
        // from an empty string, so a dump that exists but is empty can be told from none.
        if (found.empty()) return "<absent>";
        EXPECT_EQ(found.size(), 1u);
        std::string text;
        EXPECT_TRUE(platform::ReadWholeFile(found[0].u16string(), &text));
        return text;
    }

    TempDir m_dumpRoot;
    RestoreDocument m_document;
    CBakFileV2Restore m_restore;
    std::vector<ContentEntry> m_table;
    std::vector<ByteString> m_blocks;
};

TEST_F(RestoreV2Test, LogoOnlyPausesThenSettles) {
    const ByteString logo = Logo(5 * 1024);
    EXPECT_EQ(Restore({{1, 2, logo}}), kRestoreOk);
    std::vector<int> expected{10, 35};
    // Two entries, the logo and the end marker, split the span of 50 into steps of 25: 10 and 35.
    // The settle phase then makes 50 reports that start again at the last value, 35 to 84.
    for (int k = 0; k < 50; ++k) expected.push_back(35 + k);
    EXPECT_EQ(m_progress.values, expected);
    // The logo of 5 KiB costs a pause of 1000 ms, and the 50 settle steps of 900 ms add 45000 ms,
    // 46000 ms in total.
    EXPECT_EQ(m_clock.SleptMs(), 1000u + 50u * 900u);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == logo);
    EXPECT_EQ(Dump(u"JSONDATA"), "<absent>");  // no network settings, no dump
}

// One row of the pause table. A bytesPerSecond of 0 makes the send itself take no virtual time, so
// the expected sleep is then the pause alone.
struct LogoPauseCase {
    const char* name;
    std::u16string connection;
    bool entryPoints;
    std::size_t size;
    std::uint32_t bytesPerSecond;
    std::uint32_t expectedSleptMs;  // the send's own time included
};

class LogoPauseTest : public RestoreV2Test, public ::testing::WithParamInterface<LogoPauseCase> {};

TEST_P(LogoPauseTest, PauseFollowsTheConnection) {
    const LogoPauseCase& c = GetParam();
    sim::EngineConfig config;
    config.connectionKind = c.connection;
    config.hasEntryPoints = c.entryPoints;
    config.bytesPerSecond = c.bytesPerSecond;
    sim::SimEngine engine(m_printer, config);
    // SendContentBlock is called directly, without Run, so no settle phase adds to the time slept.
    // The engine is a local one because each row needs its own connection settings.
    m_restore.Setup(qnu::test::AsModule(&engine), nullptr, 0, 0, 0);
    EXPECT_EQ(m_restore.SendContentBlock({1, 1, 0}, Logo(c.size)), kRestoreOk);
    EXPECT_EQ(m_clock.SleptMs(), c.expectedSleptMs);
    // The reconnect step depends on the entry points being there and not on the connection kind:
    // the USB and BT rows expect it once as well.
    EXPECT_EQ(engine.Calls(sim::EntryPoint::ReconnectStep2), c.entryPoints ? 1u : 0u);
}

// The rows show a floor of 1000 ms. On NET, 10240 bytes stay at the floor, one byte more gives
// 2000 ms, and 102400 bytes give 20000 ms, one second per 5 KiB. A slow BT send of 500000 / 100000
// = 5 s adds half its time, 2500 ms. USB takes a second per whole MiB, and so do NET without entry
// points and the lower-case "net", which does not match NET: 100 KiB falls to the floor.
INSTANTIATE_TEST_SUITE_P(
    Table, LogoPauseTest,
    ::testing::Values(LogoPauseCase{"net5K", u"NET", true, 5120, 0, 1000},
                      LogoPauseCase{"net10K", u"NET", true, 10240, 0, 1000},
                      LogoPauseCase{"netJustOver10K", u"NET", true, 10241, 0, 2000},
                      LogoPauseCase{"net100K", u"NET", true, 102400, 0, 20000},
                      LogoPauseCase{"btSlowSend", u"BT", true, 500000, 100000, 5000 + 2500},
                      LogoPauseCase{"btFastSend", u"BT", true, 500000, 0, 1000},
                      LogoPauseCase{"usb1MiB", u"USB", true, 1048576, 0, 1000},
                      LogoPauseCase{"usb3MiB", u"USB", true, 3 * 1048576 + 5, 0, 3000},
                      LogoPauseCase{"noEntryPointsNet3MiB", u"NET", false, 3 * 1048576, 0, 3000},
                      LogoPauseCase{"netLowerCase", u"net", true, 102400, 0, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreV2Test, BusyThreeTimesThenAccepted) {
    // The rule answers busy three times; the fourth send meets the model's normal acceptance.
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Busy, 3);
    const ByteString settings = Bytes(64, 0x50);
    EXPECT_EQ(Restore({{2, 2, settings}}), kRestoreOk);
    const auto sent = m_printer.SentBlocks();
    ASSERT_EQ(sent.size(), 4u);  // sent again after each busy answer
    for (const auto& b : sent) EXPECT_TRUE(b == settings);
    EXPECT_EQ(m_printer.StoredBlocks().size(), 1u);  // applied once, when accepted
    // Retries are not reported: the entry and the end marker give one value each, then the 50
    // settle steps follow.
    EXPECT_EQ(m_progress.values.size(), 2u + 50u);
}

TEST_F(RestoreV2Test, BusyForTwentySecondsEndsTheRestore) {
    // A count of -1 never runs out, so only the restore's own time limit can end the retries.
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Busy, -1);
    EXPECT_EQ(Restore({{2, 2, Bytes(64, 0x50)}, {5, 1, Bytes(30, 0x60)}}), kRestoreBusy);
    EXPECT_TRUE(m_progress.values.empty());  // ended inside the entry: no report, no settle phase
    // The limit is checked as a window around 20 s, since the last retry may start or end somewhat
    // off the exact mark.
    EXPECT_GE(Elapsed(), 19000u);
    EXPECT_LT(Elapsed(), 22000u);
    for (const auto& b : m_printer.SentBlocks()) EXPECT_EQ(b.size(), 64u);  // the kind-5 block never went
}

TEST_F(RestoreV2Test, SettingsAnswerOfFiveBytesEndsWithoutSettling) {
    sim::ReplyRule rule;
    rule.reply = ReplyKind::Custom;
    // This is one byte longer than the four-byte busy answer, so it matches no known reply. For a
    // kind-2 block that ends the run at once, and the kind-3 block behind it is never sent.
    rule.bytes = ByteString{0x37, 0x5C, 0x30, 0x00, 0x00};
    m_printer.AddReplyRule(rule);
    EXPECT_EQ(Restore({{2, 1, Bytes(64, 0x50)}, {3, 1, Bytes(10, 0x70)}}), kRestoreCommFailed);
    EXPECT_TRUE(m_progress.values.empty());
    EXPECT_EQ(m_printer.SentBlocks().size(), 1u);
}

TEST_F(RestoreV2Test, AcceptedShortAcknowledgement) {
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::AcceptShort);
    EXPECT_EQ(Restore({{2, 1, Bytes(64, 0x50)}}), kRestoreOk);
}

TEST_F(RestoreV2Test, FailedLogoSkipsKindSixUntilSettingsSucceed) {
    // Write 0 is the logo, the first block of the table.
    m_engine.FailWrite(0, {host::kEngineNoConnection, 0u, 0u, 0});
    const ByteString settings = Bytes(64, 0x50), printer = Bytes(80, 0x51), cert = Bytes(90, 0x52);
    EXPECT_EQ(
        Restore(
            {{1, 1, Logo(100)}, {6, 1, Bytes(40, 0x53)}, {2, 2, settings}, {4, 1, printer}, {5, 1, cert}}),
        kRestoreOk);
    const auto sent = m_printer.SentBlocks();
    // Five blocks were given and four writes are recorded: the failed logo appears as an empty
    // record, and the kind-6 block is missing because it stood between the failed logo and the
    // settings. The successful blocks after it also turn the result back to kRestoreOk.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[0].empty());  // the logo that failed
    EXPECT_TRUE(sent[1] == settings);
    EXPECT_TRUE(sent[2] == printer);
    EXPECT_TRUE(sent[3] == cert);
    // Six entries, end marker included: every one reported, skipped or not.
    std::vector<int> expected{10, 18, 26, 34, 42, 50};
    // The span is divided before it is multiplied: 50 / 6 is 8 in whole numbers, so the reports go
    // up by 8 and end at 50, not at 51. The settle phase counts on from there, 50 to 99.
    for (int k = 0; k < 50; ++k) expected.push_back(50 + k);
    EXPECT_EQ(m_progress.values, expected);
}

TEST_F(RestoreV2Test, RefusedCertificateGivesMinusEightAndSkipsTheRest) {
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Refuse);
    const ByteString further = Bytes(10, 0x70);
    // The failure of the certificate is kept as the result: the kind-3 block that follows is sent,
    // but its success does not replace kRestoreNoVerdict.
    EXPECT_EQ(Restore({{5, 1, Bytes(90, 0x52)}, {4, 2, JsonCommand(kPlainJson)}, {3, 1, further}}),
              kRestoreNoVerdict);
    const auto sent = m_printer.SentBlocks();
    ASSERT_EQ(sent.size(), 2u);  // kind 3 still goes, the network settings do not
    EXPECT_TRUE(sent[1] == further);
    // Three contents and the end marker are reported, the skipped one too; a failed result leaves
    // out the 50 settle steps.
    EXPECT_EQ(m_progress.values.size(), 4u);
}

TEST_F(RestoreV2Test, KindAboveSixIsRefusedButLaterEntriesGo) {
    const ByteString further = Bytes(10, 0x70);
    // Nothing is sent for the unknown kind, and the success of the kind-3 block does not clear the
    // error.
    EXPECT_EQ(Restore({{7, 1, Bytes(10, 0x71)}, {3, 1, further}}), kRestoreUnsupported);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == further);

    // A later logo success replaces the result.
    m_progress.values.clear();
    EXPECT_EQ(Restore({{9, 1, Bytes(10, 0x71)}, {1, 1, Logo(10)}}), kRestoreOk);
    // The log was cleared before this second run, so it holds two entries, the end marker and the
    // settle phase that a good result brings.
    EXPECT_EQ(m_progress.values.size(), 3u + 50u);
}

TEST_F(RestoreV2Test, TableWithoutBlocksSendsNothing) {
    m_restore.Setup(qnu::test::AsModule(&m_engine), &ProgressLog::Record, m_progress.User(), 10, 60);
    // An empty list on either side is refused up front: the engine is not even cleared and no
    // progress is reported.
    EXPECT_EQ(m_restore.Run({{2, 2, 5}, {0, 0, 0}}, {}), kRestoreBadArgument);
    EXPECT_EQ(m_restore.Run({}, {Bytes(5)}), kRestoreBadArgument);
    EXPECT_EQ(m_engine.Clears(), 0u);
    EXPECT_TRUE(m_progress.values.empty());
}

TEST_F(RestoreV2Test, TableLongerThanTheBlocksSendsNothingForTheMissingOnes) {
    m_restore.Setup(qnu::test::AsModule(&m_engine), nullptr, 0, 10, 60);
    // The check for a missing block comes entry by entry: the first block has already gone when
    // the second entry is found to have none.
    EXPECT_EQ(m_restore.Run({{3, 1, 5}, {1, 1, 7}, {0, 0, 0}}, {Bytes(5, 0x70)}), kRestoreBadArgument);
    EXPECT_EQ(m_printer.SentBlocks().size(), 1u);
}

// --- network settings ---------------------------------------------------------

TEST_F(RestoreV2Test, AcceptedNetworkSettingsAreDumpedWithoutPasswords) {
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kNetworkJson)}}, std::string(kPassword)), kRestoreOk);
    const std::string dump = Dump(u"JSONDATA");
    EXPECT_NE(dump.find("10.1.2.3"), std::string::npos) << dump;
    // Both secrets are looked for, the one given to the restore and, below, the NewPassword that
    // was already in the block.
    EXPECT_EQ(dump.find(kPassword), std::string::npos);
    EXPECT_EQ(dump.find("TmV3UGFzc0NvbnRhaW5lcg=="), std::string::npos);
    EXPECT_EQ(Dump(u"JSONERROR"), "<absent>");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), "10.1.2.3");
}

TEST_F(RestoreV2Test, TheDataDumpIsThatOfTheBlockSent) {
    // Sent as stored (no password, no NewPassword) the dump comes from the
    // block's one parse; changed by the password step, from the bytes sent.
    const std::string stored =
        R"({"Setting":{"NwDevInfo":{"AdminId":"d1g3st","Name":"a\/b"},"X":[1,2.5,"\u0001"]}})";
    struct Case {
        const char* name;
        std::string json;
        std::string password;
    } const cases[] = {
        {"AsStored", stored, ""},
        {"WithThePassword", std::string(kNetworkJson), std::string(kPassword)},
    };
    for (const Case& c : cases) {
        // A dump of the same minute replaces the one before.
        EXPECT_EQ(Restore({{4, 2, JsonCommand(c.json)}}, c.password), kRestoreOk) << c.name;
        // The blocks of both cases pile up in the same printer model, so the newest one is at the
        // back.
        const ByteString sent = m_printer.SentBlocks().back();
        // Two truth values are compared: the block must be unchanged when no password was given,
        // and must differ when one was.
        EXPECT_EQ(sent == JsonCommand(c.json), c.password.empty()) << c.name;
        // The expected text is built afresh from the bytes the printer received. The stored block
        // holds an escaped slash, a fraction and a control character, which would show a
        // difference between the two ways of making the dump.
        EXPECT_EQ(Dump(u"JSONDATA"), std::string(diag::CDebugLog::DataDumpContent(sent).view())) << c.name;
        // The AdminId value must stay out of the dump just as the passwords do.
        EXPECT_EQ(Dump(u"JSONDATA").find("d1g3st"), std::string::npos) << c.name;
    }
}

TEST_F(RestoreV2Test, PasswordGoesIntoTheBlockAndNewPasswordIsRecorded) {
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kNetworkJson)}}, std::string(kPassword)), kRestoreOk);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    const ByteString sent = m_printer.SentBlocks()[0];
    device::CJSONParser json;
    // The block starts with a command header that is not JSON, so it is stripped before the parser
    // sees the text.
    ASSERT_EQ(json.Parse(device::StripCommandHeader(sent)), 1);
    std::string value;
    // The block as stored has no NwCSAuth object; the password step adds it. OldPassword, by
    // contrast, was there as an empty string and is filled in.
    EXPECT_EQ(json.GetString("Setting/NwCSAuth/Password", value), 1);
    EXPECT_EQ(value, kPassword);
    EXPECT_EQ(json.GetString("Setting/NwDevInfo/OldPassword", value), 1);
    EXPECT_EQ(value, kPassword);
    EXPECT_EQ(json.GetString("Setting/NwTcpip/IpAddress", value), 1);
    // ResultText() hands back the NewPassword found in the block, not the password used to
    // authenticate.
    EXPECT_EQ(m_restore.ResultText(), "TmV3UGFzc0NvbnRhaW5lcg==");
}

TEST_F(RestoreV2Test, NetworkSettingsThatAreNotUtf8StillTakeThePasswordAndTheCommonNameWait) {
    // A Latin-1 host name: the block is JSON all the same.
    const std::string json =
        "{\"Setting\":{\"CertCfg\":{\"SelfSignedCertUpdate\":{\"CommonName\":"
        "\"caf\xE9.local\"}},\"NwDevInfo\":{\"NewPassword\":\"TmV3\"}}}";
    m_printer.RequireAdminPassword(std::string(kPassword));
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Silent, -1);
    // A silent printer gives kRestoreStatusFailed only when the common name was noticed; without
    // it the result is kRestoreNoVerdict. The result thus shows that the byte 0xE9, invalid as
    // UTF-8 here, did not stop the block from being read.
    EXPECT_EQ(Restore({{4, 2, JsonCommand(json)}}, std::string(kPassword)), kRestoreStatusFailed);
    EXPECT_GE(Elapsed(), 3u * kVerdictLimitCommonNameMs);
    // Three waits but one block: an attempt without a verdict waits again and does not send again.
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_NE(m_printer.SentBlocks()[0].view().find(kPassword), std::string::npos);
    EXPECT_EQ(m_restore.ResultText(), "TmV3");
}

TEST_F(RestoreV2Test, PasswordWithoutNewPasswordStillAuthenticates) {
    m_printer.RequireAdminPassword(std::string(kPassword));
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kPlainJson)}}, std::string(kPassword)), kRestoreOk);
    // The block has no NewPassword, so there is none to hand back, although the password itself
    // was added for the printer to check.
    EXPECT_EQ(m_restore.ResultText(), "");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), "10.9.9.9");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwCSAuth/Password"), std::nullopt);  // never kept
}

TEST_F(RestoreV2Test, NoPasswordAndNoNewPasswordSendsTheBlockAsStored) {
    // The spaces after the colons are deliberate: a block that was parsed and written out again
    // could lose them, and the comparison of bytes below would fail.
    const ByteString block = JsonCommand(R"({"Setting": {"NwTcpip": {"IpAddress": "10.9.9.9"}}})");
    EXPECT_EQ(Restore({{4, 2, block}, {4, 1, JsonCommand("{}")}}), kRestoreOk);
    ASSERT_EQ(m_printer.SentBlocks().size(), 2u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == block);
    // No command was built, neither for the network settings nor for the kind-4 block with sub-id
    // 1.
    EXPECT_EQ(m_document.makeCommands, 0);
}

TEST_F(RestoreV2Test, PrinterSettingsBlockThatIsNoJsonGoesUnchanged) {
    // A sibling's own settings data (kind 4, sub-id 1) keeps its bytes, password or not.
    const ByteString sibling = Bytes(200, 0x44);
    EXPECT_EQ(Restore({{4, 1, sibling}}, std::string(kPassword)), kRestoreOk);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == sibling);
}

TEST_F(RestoreV2Test, NoWorkAccessorSendsTheBlockAsStored) {
    // Without the accessor the password step cannot rewrite the text, so the restore goes on with
    // the stored bytes and no NewPassword is recorded.
    m_document.workAvailable = false;
    const ByteString block = JsonCommand(kNetworkJson);
    EXPECT_EQ(Restore({{4, 2, block}}, std::string(kPassword)), kRestoreOk);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == block);
    EXPECT_EQ(m_restore.ResultText(), "");
}

TEST_F(RestoreV2Test, BlockTheWorkAccessorRefusesGoesAsStoredNeverTheEarlierText) {
    // The accessor still holds the text of an earlier restore when it refuses this block.
    ASSERT_EQ(m_document.work.Load(kPlainJson.data(), static_cast<std::uint32_t>(kPlainJson.size())), 1);
    m_document.work.refuseLoadsAbove = static_cast<std::uint32_t>(kPlainJson.size());
    const ByteString block = JsonCommand(kNetworkJson);
    EXPECT_EQ(Restore({{4, 2, block}}, std::string(kPassword)), kRestoreOk);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == block);
    EXPECT_EQ(m_restore.ResultText(), "");
    EXPECT_EQ(m_document.makeCommands, 0);

    // A block that holds an empty object is no refusal: it goes through the accessor.
    m_document.work.refuseLoadsAbove = UINT32_MAX;
    (void)Restore({{4, 2, JsonCommand("{}")}}, std::string(kPassword));
    // The count was 0 up to here, so this restore raised it. Its result is discarded because only
    // the path taken matters.
    EXPECT_GT(m_document.makeCommands, 0);
}

TEST_F(RestoreV2Test, NewPasswordTooLongForItsBufferCountsAsNotFound) {
    // The limit lies between 127 and 128 characters, which fits a buffer of 128 with one place for
    // the terminating null.
    const std::string longValue(128, 'A');
    const std::string json = R"({"Setting":{"NwDevInfo":{"NewPassword":")" + longValue + R"("}}})";
    const ByteString block = JsonCommand(json);
    EXPECT_EQ(Restore({{4, 2, block}}), kRestoreOk);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == block);  // not found, no password: unchanged
    EXPECT_EQ(m_restore.ResultText(), "");

    const std::string fits(127, 'B');
    EXPECT_EQ(
        Restore({{4, 2, JsonCommand(R"({"Setting":{"NwDevInfo":{"NewPassword":")" + fits + R"("}}})")}}),
        kRestoreOk);
    EXPECT_EQ(m_restore.ResultText(), fits);
}

TEST_F(RestoreV2Test, RefusedNetworkSettingsFetchTheErrorLog) {
    // For network settings the busy answer counts as a refusal and is not retried as it is for a
    // kind-2 block.
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Busy);  // 0x37 0x5C 0x31 0x00
    m_printer.SetErrorLog(R"({"ErrorLog":[{"Code":"0x0203"}]})");
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kNetworkJson)}}, std::string(kPassword)), kRestoreCommFailed);

    const auto record = m_printer.Received();
    // The order is fixed: the refused block, then the preamble, the request and, after the log has
    // been read, the acknowledgement.
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[0].cls, BlockClass::JsonSettings);
    EXPECT_FALSE(record[0].applied);
    EXPECT_EQ(record[1].cls, BlockClass::ErrorLogPreamble);
    EXPECT_EQ(record[2].cls, BlockClass::ErrorLogRequest);
    EXPECT_EQ(record[3].cls, BlockClass::Acknowledge);
    EXPECT_EQ(Dump(u"JSONERROR"), R"({"ErrorLog":[{"Code":"0x0203"}]})");
    // The prefixes are 9 and 8 characters long; what remains is the time part of each name, so the
    // two dumps can be matched to each other.
    EXPECT_EQ(DumpName(u"JSONERROR").substr(9), DumpName(u"JSONDATA").substr(8));  // the same minute
    const std::string data = Dump(u"JSONDATA");
    EXPECT_NE(data.find("10.1.2.3"), std::string::npos);
    EXPECT_EQ(data.find(kPassword), std::string::npos);
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), "192.168.192.168");
    EXPECT_EQ(m_progress.values.size(), 2u);  // no settle phase
}

TEST_F(RestoreV2Test, ErrorLogRequestThatFailsStopsTheFetch) {
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Refuse);
    // Writes: 0 the block, 1 the preamble, 2 the request.
    m_engine.FailWrite(2, {host::kEngineNoConnection, 0u, 0u, 0});
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kPlainJson)}}), kRestoreCommFailed);
    // Writes are counted from 0, so three writes mean that the failed request was the last one.
    // The settings are dumped all the same, since that does not depend on the log.
    EXPECT_EQ(m_engine.Writes(), 3u);  // no read, no acknowledge
    EXPECT_EQ(Dump(u"JSONERROR"), "<absent>");
    EXPECT_NE(Dump(u"JSONDATA"), "<absent>");
}

TEST_F(RestoreV2Test, ErrorLogThatCannotBeReadIsAcknowledgedButNotDumped) {
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Refuse);
    m_printer.ReplyTo(BlockClass::ErrorLogRequest, ReplyKind::Silent);
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kPlainJson)}}), kRestoreCommFailed);
    // The acknowledgement closes the exchange even when no log arrived; only the dump depends on
    // having data.
    EXPECT_EQ(m_printer.Received().back().cls, BlockClass::Acknowledge);
    EXPECT_EQ(Dump(u"JSONERROR"), "<absent>");
}

TEST_F(RestoreV2Test, ErrorLogLargerThanTheBufferIsCutAtItsSize) {
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Refuse);
    m_printer.SetErrorLog(std::string(100000, 'L'));
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kPlainJson)}}), kRestoreCommFailed);
    // The log of 100000 bytes is cut to 64 KiB, and the part that fits is still dumped.
    EXPECT_EQ(Dump(u"JSONERROR").size(), 65536u);
}

// One printer reply and what the restore must make of it. minElapsedMs is a lower bound in virtual
// time, and dumped tells whether a JSONDATA file must exist afterwards.
struct VerdictCase {
    const char* name;
    bool commonName;
    sim::ReplyRule rule;
    int expected;
    std::uint32_t minElapsedMs;
    bool dumped;
};

class VerdictTest : public RestoreV2Test, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(VerdictTest, ReplyDecides) {
    const VerdictCase& c = GetParam();
    m_printer.AddReplyRule(c.rule);
    // The choice of JSON is what sets the common-name flag, because Restore() derives it from the
    // block.
    EXPECT_EQ(Restore({{4, 2, JsonCommand(c.commonName ? kCommonNameJson : kPlainJson)}}), c.expected);
    EXPECT_GE(Elapsed(), c.minElapsedMs);
    EXPECT_EQ(Dump(u"JSONDATA") != "<absent>", c.dumped);
}

sim::ReplyRule Rule(ReplyKind kind, std::uint32_t delayMs = 0, ByteString bytes = {}) {
    sim::ReplyRule r;
    r.match = sim::OfClass(BlockClass::JsonSettings);
    // The reply holds for each settings block the printer gets, so no later attempt can fall back
    // to the normal acceptance.
    r.times = -1;
    r.reply = kind;
    r.delayMs = delayMs;
    r.bytes = std::move(bytes);
    return r;
}

// The wait is 50 s per attempt, or 200 s with a common name, and there are three attempts: silence
// takes 150 s or 600 s. An answer of the wrong length uses up one attempt quickly, which leaves at
// least two full waits. Accepted rows add the 45 s settle phase, for example 40000 + 45000. A
// clear yes or no is dumped, a missing verdict is not, and the short acknowledgement that suffices
// for kind 2 is no verdict here.
INSTANTIATE_TEST_SUITE_P(
    Table, VerdictTest,
    ::testing::Values(
        VerdictCase{"acceptedAfter40s", false, Rule(ReplyKind::Accept, 40000), kRestoreOk, 40000 + 45000,
                    true},
        VerdictCase{"silent", false, Rule(ReplyKind::Silent), kRestoreNoVerdict, 3 * 50000, false},
        VerdictCase{"silentWithCommonName", true, Rule(ReplyKind::Silent), kRestoreStatusFailed, 3 * 200000,
                    false},
        VerdictCase{"acceptedAfter150sWithCommonName", true, Rule(ReplyKind::Accept, 150000), kRestoreOk,
                    150000 + 45000, true},
        VerdictCase{"fiveBytes", false, Rule(ReplyKind::Custom, 0, ByteString{0x37, 0x5C, 0x30, 0x00, 0x00}),
                    kRestoreNoVerdict, 2 * 50000, false},
        VerdictCase{"fiveBytesWithCommonName", true,
                    Rule(ReplyKind::Custom, 0, ByteString{0x37, 0x5C, 0x30, 0x00, 0x00}),
                    kRestoreStatusFailed, 2 * 200000, false},
        VerdictCase{"threeBytes", false, Rule(ReplyKind::AcceptShort), kRestoreNoVerdict, 2 * 50000, false},
        VerdictCase{"refusedWithCommonName", true, Rule(ReplyKind::Refuse), kRestoreCommFailed, 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreV2Test, PartialVerdictThenWholeOneOnTheSecondAttempt) {
    // The first read brings 2 bytes without a final status; the second
    // attempt gets the whole answer.
    m_printer.ReplyTo(BlockClass::JsonSettings, ReplyKind::Accept, 1, 5000);
    // Read 0 is replaced by a pending status with two bytes. They must not be taken as a refusal:
    // the restore reads again and finds the full answer, which the printer gives after 5000 ms,
    // well within the 50 s limit.
    m_engine.FailRead(0, {host::kEngineReadPending, ByteString{0x37, 0x5C}, {}, 0});
    EXPECT_EQ(Restore({{4, 2, JsonCommand(kPlainJson)}}), kRestoreOk);
}

}  // namespace
}  // namespace qnu::test
