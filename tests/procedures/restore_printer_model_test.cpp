// The printer model and the simulated engine on their own: how bytes become
// blocks, answers, scripts, settings, restarts and the entry points.
#include <gtest/gtest.h>

#include "device/device_bytes.h"
#include "restore_fixture.h"
#include "sim_documents.h"
#include "sim_host.h"

namespace qnu::test {
namespace {

using sim::BlockClass;
using sim::ReplyKind;

// Drives the simulated engine by hand and checks what the printer model made of the bytes. Clear
// opens a framed block, writes add to it, and a read, a Flush or the next Clear closes it, which
// is when the model applies it. The helpers return the engine's status, while content is checked
// through the reply or the printer's own record and settings. Time is virtual, so waits and
// restarts can be checked to the millisecond.
class PrinterModelTest : public RestoreFixture {
protected:
    // The count of bytes written is dropped; a test that cares about content looks at the
    // printer's record.
    std::uint32_t Write(const ByteString& b) {
        std::uint32_t written = 0;
        return m_engine.Write(b.data(), static_cast<std::uint32_t>(b.size()), &written, 100);
    }
    // `out` serves as the buffer at full capacity and is then cut to what arrived, so it is empty
    // after a time-out. A small capacity takes part of an answer and leaves the rest waiting.
    std::uint32_t Read(ByteString& out, std::uint32_t capacity = 512, std::int32_t wait = 100) {
        (void)out.resize(capacity);
        // Starts at 0 so that a read which places nothing leaves `out` empty.
        std::uint32_t placed = 0;
        const std::uint32_t status = m_engine.Read(out.data(), capacity, &placed, wait);
        (void)out.resize(placed);
        return status;
    }
};

TEST_F(PrinterModelTest, ClearBeginsABlockAndBareWritesStandAlone) {
    m_engine.Clear();
    ASSERT_EQ(Write(ByteString{0x01, 0x02}), kEngineOk);
    ASSERT_EQ(Write(ByteString{0x03}), kEngineOk);
    ByteString reply;
    EXPECT_EQ(Read(reply), kEngineOk);  // the read completes the block and brings its answer
    EXPECT_TRUE(reply == sim::ReplyAccepted());
    // No Clear comes first, so this write and the next each form a block of their own, recognised
    // by content.
    ASSERT_EQ(Write(device::ErrorLogPreamble()), kEngineOk);
    ASSERT_EQ(Write(device::AcknowledgeByte()), kEngineOk);

    const auto record = m_printer.Received();
    // Four writes make three blocks, as the first two were joined into one.
    ASSERT_EQ(record.size(), 3u);
    EXPECT_TRUE(record[0].framed && record[0].complete && record[0].answered);
    EXPECT_TRUE(record[0].bytes == (ByteString{0x01, 0x02, 0x03}));
    EXPECT_EQ(record[1].cls, BlockClass::ErrorLogPreamble);
    EXPECT_FALSE(record[1].framed);
    EXPECT_EQ(record[2].cls, BlockClass::Acknowledge);
}

TEST_F(PrinterModelTest, ClearThrowsAwayAnswersNobodyRead) {
    m_engine.Clear();
    ASSERT_EQ(Write(Bytes(10, 0x50)), kEngineOk);
    ByteString part;
    // The unread rest of this answer is what the next Clear has to discard. Since the bytes are
    // ready, this read takes no time and the 100 ms below belong to the second read alone.
    EXPECT_EQ(Read(part, 2), kEngineOk);  // half of the answer
    EXPECT_EQ(part.size(), 2u);
    m_engine.Clear();
    ByteString rest;
    EXPECT_EQ(Read(rest), kEngineReadTimeout);
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(Elapsed(), 100u);  // the read waited its wait
}

// Rounds 1 and 2 use up the busy rule and round 3 the refusal. Round 4 finds no rule left and gets
// the default acceptance.
TEST_F(PrinterModelTest, RulesAnswerInOrderAndOnlyBlocksThatAreAsked) {
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Busy, 2);
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Refuse, 1);
    std::vector<ByteString> answers;
    for (int i = 0; i < 5; ++i) {
        m_engine.Clear();
        ASSERT_EQ(Write(Bytes(10, 0x50)), kEngineOk);
        if (i == 0) continue;  // not asked: consumes no rule, and is applied
        ByteString reply;
        (void)Read(reply);
        answers.push_back(reply);
    }
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers[0] == sim::ReplyBusy());
    EXPECT_TRUE(answers[1] == sim::ReplyBusy());
    EXPECT_TRUE(answers[2] == sim::ReplyRefused());
    EXPECT_TRUE(answers[3] == sim::ReplyAccepted());
    m_printer.Flush();
    // Blocks answered with busy or a refusal are not applied, so of five rounds only 0 and 4 are
    // stored.
    EXPECT_EQ(m_printer.StoredBlocks().size(), 2u);  // the unasked one and the accepted one
}

// The three reads wait 100, 100 and 50 ms. The last returns as soon as the answer is due, so the
// clock stands at 250 and not at 300.
TEST_F(PrinterModelTest, SlowAnswerArrivesAfterItsDelay) {
    m_printer.ReplyTo(BlockClass::Opaque, ReplyKind::Accept, 1, 250);
    m_engine.Clear();
    ASSERT_EQ(Write(Bytes(10, 0x50)), kEngineOk);
    ByteString reply;
    EXPECT_EQ(Read(reply, 512, 100), kEngineReadTimeout);
    EXPECT_EQ(Read(reply, 512, 100), kEngineReadTimeout);
    EXPECT_EQ(Read(reply, 512, 100), kEngineOk);  // within this read's wait
    EXPECT_EQ(Elapsed(), 250u);
    EXPECT_TRUE(reply == sim::ReplyAccepted());
}

TEST_F(PrinterModelTest, SettingsImageReplacesSettingsButNotTheIdentity) {
    const std::string before = m_printer.SettingsJson();
    m_engine.Clear();
    ASSERT_EQ(
        Write(sim::SimPrinterSettingsDocument::FrameCurrentSettings(
            R"({"PrinterSpec":{"Product":{"ProductName":"Other"}},"Setting":{"Print":{"Density":"70"}}})")),
        kEngineOk);
    // Nobody reads an answer here, so the block has to be closed before its effect can be checked.
    m_printer.Flush();
    EXPECT_EQ(m_printer.Received()[0].cls, BlockClass::SettingsImage);
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "70");
    // An image replaces the whole settings part, so a member it does not mention is gone. The
    // product name it carries is ignored.
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), std::nullopt);
    EXPECT_EQ(m_printer.SettingValue("PrinterSpec/Product/ProductName"), "QN-T20VI");
    // Its own image brings the settings back.
    sim::PrinterModel other;
    // A second model turns the saved text back into an image; the text must come out identical
    // after the round trip.
    ASSERT_TRUE(other.SetSettingsJson(before));
    m_engine.Clear();
    ASSERT_EQ(Write(other.SettingsImage()), kEngineOk);
    EXPECT_EQ(m_printer.SettingsJson(), before);
}

// Once a password is required, a command without it or with a wrong one is refused. All cases run
// on the same printer, so a refused one must leave earlier changes alone.
TEST_F(PrinterModelTest, JsonSettingsMergeWithoutTheAuthentication) {
    m_printer.RequireAdminPassword("secret-container");
    struct Case {
        std::string json;
        bool accepted;
    } cases[] = {
        {R"({"Setting":{"NwTcpip":{"IpAddress":"10.0.0.1"}}})", false},
        {R"({"Setting":{"NwCSAuth":{"Password":"wrong"},"NwTcpip":{"IpAddress":"10.0.0.2"}}})", false},
        {R"({"Setting":{"NwCSAuth":{"Password":"secret-container"},"NwTcpip":{"IpAddress":"10.0.0.3"}}})",
         true},
        {R"({"Setting":{"NwCSAuth":{"Password":"secret-container"},)", false},  // does not parse
    };
    for (const Case& c : cases) {
        m_engine.Clear();
        ASSERT_EQ(Write(JsonCommand(c.json)), kEngineOk);
        ByteString reply;
        // A refusal is an ordinary answer, so the read itself succeeds.
        ASSERT_EQ(Read(reply), kEngineOk);
        EXPECT_TRUE(reply == (c.accepted ? sim::ReplyAccepted() : sim::ReplyRefused())) << c.json;
    }
    // Only the third case was accepted, and the broken one after it changed nothing. The password
    // is used for the check and does not become a setting.
    EXPECT_EQ(m_printer.SettingValue("Setting/NwTcpip/IpAddress"), "10.0.0.3");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwCSAuth/Password"), std::nullopt);
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "100");  // untouched members stay
}

// A printer that accepts settings and does not apply all of them: accepted
// all the same, the ignored path keeps its value (or stays absent), the
// clamped one takes the printer's value, the rest goes in as sent.
TEST_F(PrinterModelTest, IgnoredAndClampedSettingsAreAcceptedButNotTakenAsSent) {
    const std::string sent =
        R"({"Setting":{"Print":{"Density":"70","Speed":"Level2"},"NwTcpip":{"IpAddress":"10.0.0.9"},)"
        R"("New":{"Value":"x"}}})";
    struct Case {
        const char* name;
        ByteString block;
    } cases[] = {
        {"json settings", JsonCommand(sent)},
        {"settings image", sim::SimPrinterSettingsDocument::FrameCurrentSettings(sent)},
    };
    for (const Case& c : cases) {
        sim::PrinterModel printer;
        printer.IgnoreSetting("Setting/Print/Density");
        printer.IgnoreSetting("Setting/New/Value");
        printer.IgnoreSetting("Setting/Absent/Everywhere");
        printer.ClampSetting("Setting/NwTcpip/IpAddress", "10.0.0.1");
        printer.ClampSetting("Setting/Print/Missing", "7");
        sim::SimEngine engine(printer);
        engine.Clear();
        std::uint32_t written = 0;
        ASSERT_EQ(engine.Write(c.block.data(), static_cast<std::uint32_t>(c.block.size()), &written, 100),
                  kEngineOk);
        ByteString reply;
        ASSERT_TRUE(reply.resize(4));
        std::uint32_t placed = 0;
        ASSERT_EQ(engine.Read(reply.data(), 4, &placed, 100), kEngineOk) << c.name;
        EXPECT_TRUE(reply == sim::ReplyAccepted()) << c.name;
        EXPECT_TRUE(printer.Received()[0].applied) << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/Print/Density"), "100") << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/New/Value"), std::nullopt) << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/NwTcpip/IpAddress"), "10.0.0.1") << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/Print/Missing"), std::nullopt) << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/Print/Speed"), "Level2") << c.name;
    }
}

// The second block holds the clear command followed by a new logo. The clear acts first, so the
// old logo goes and the new one stays, stored without the command in front of it.
TEST_F(PrinterModelTest, LogoClearCommandEmptiesTheLogoStore) {
    m_engine.Clear();
    ASSERT_EQ(Write(Logo(20)), kEngineOk);
    m_engine.Clear();
    ByteString withClear = device::LogoClearCommand();
    (void)withClear.append(ByteString{0x1D, 0x28, 0x4C, 0x01, 0x00, 0x30});
    ASSERT_EQ(Write(withClear), kEngineOk);
    const auto logos = m_printer.StoredLogos();
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_TRUE(logos[0] == (ByteString{0x1D, 0x28, 0x4C, 0x01, 0x00, 0x30}));
}

// The printer answers at 0 ms, goes down at 2000 and is back at 32000. The delay lets the answer
// to the triggering block out before the restart.
TEST_F(PrinterModelTest, RestartTakesThePrinterDownForItsTime) {
    m_printer.RestartAfterBlock(sim::OfClass(BlockClass::JsonSettings), 2000, 30000);
    m_engine.Clear();
    ASSERT_EQ(Write(JsonCommand("{}")), kEngineOk);
    ByteString reply;
    ASSERT_EQ(Read(reply), kEngineOk);
    EXPECT_TRUE(m_printer.IsUp());
    m_clock.Advance(2000);
    EXPECT_FALSE(m_printer.IsUp());
    EXPECT_EQ(Write(Bytes(3)), kEngineNoConnection);
    sim::host::DeviceInfoBlock block{};
    EXPECT_NE(m_engine.m_reconnectStep2(&block), 0);
    std::uint32_t down = 0;
    // Asking for the status succeeds even while the printer is down; the outage is reported
    // through the value and not through the return code.
    EXPECT_EQ(m_engine.Status(&down), kEngineOk);
    EXPECT_EQ(down, 1u);
    m_clock.Advance(30000);
    EXPECT_TRUE(m_printer.IsUp());
    EXPECT_EQ(m_engine.m_reconnectStep2(&block), 0);
    EXPECT_EQ(m_printer.Restarts(), 1u);
}

// The newest engine becomes the current one, although the fixture's own still exists. Leaving out
// the probe clears that entry point alone and the reconnect step stays usable.
TEST_F(PrinterModelTest, EntryPointsExistByConfigurationAndReportTheConnection) {
    sim::EngineConfig config;
    config.connectionKind = u"BT";
    config.portName = u"BT:00-11-22";
    config.probe = false;
    sim::SimEngine engine(m_printer, config);
    EXPECT_EQ(sim::SimEngine::Current(), &engine);
    ASSERT_NE(engine.m_reconnectStep2, nullptr);
    EXPECT_EQ(engine.m_probe, nullptr);
    sim::host::DeviceInfoBlock block{};
    EXPECT_EQ(engine.m_reconnectStep2(&block), 0);
    EXPECT_EQ(std::u16string(block.m_connectionKind), u"BT");
    EXPECT_EQ(std::u16string(block.m_portName), u"BT:00-11-22");
    EXPECT_EQ(engine.Calls(sim::EntryPoint::ReconnectStep2), 1u);
    // A scripted result replaces what the entry point returns, so failures can be staged without a
    // printer fault.
    engine.SetEntryPointResult(sim::EntryPoint::PreRestore, 5);
    EXPECT_EQ(engine.m_preRestore(), 5);

    sim::EngineConfig none;
    none.hasEntryPoints = false;
    sim::SimEngine bare(m_printer, none);
    EXPECT_EQ(bare.m_hasEntryPoints, 0u);
}

// After connecting, printer and host work on one set of settings, so a change made on either side
// shows on the other.
TEST_F(PrinterModelTest, ConnectedPrinterKeepsItsSettingsInTheHostDocument) {
    sim::SimHost host;
    sim::ConnectPrinter(host, m_engine);
    EXPECT_EQ(host.ContextRecord()->m_engine, &m_engine);
    EXPECT_EQ(std::u16string(host.ContextRecord()->m_device.m_connectionKind), u"NET");
    EXPECT_EQ(m_printer.SettingsJson(), host.PrinterSettings().Current().Text());

    host.PrinterSettings().Current().Put("Setting/Print/Density", "55");  // changed through the host
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "55");
    m_engine.Clear();
    ASSERT_EQ(Write(JsonCommand(R"({"Setting":{"Print":{"Density":"65"}}})")), kEngineOk);
    // The command was written but not read, so it takes effect when the block is closed here.
    m_printer.Flush();
    EXPECT_EQ(host.PrinterSettings().Current().Value("Setting/Print/Density"),
              "65");  // changed by the printer
}

}  // namespace
}  // namespace qnu::test
