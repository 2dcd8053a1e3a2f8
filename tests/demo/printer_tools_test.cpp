// The printer process's pieces: the fault options, the packet reader, the
// loopback rule, the identity text, and the state folder that a restore
// survives a restart of the process with.
#include <gtest/gtest.h>

#include "printer_faults.h"
#include "printer_fixture.h"
#include "printer_profile.h"
#include "tcp_engine_identity.h"
#include "tcp_engine_protocol.h"
#include "tcp_engine_socket.h"

namespace qnu::demo::test {
namespace {

// An option text is an answer and a class, then an optional count and an optional delay in
// milliseconds, split by colons. So "silent:any:0:250" gives times 0 and delayMs 250, while
// "refuse:json-settings" gets a count of 1 and no delay.
TEST(PrinterFaults, ReplyRulesFromTheirOptionText) {
    struct Case {
        const char* spec;
        bool valid;
        // The defaults let the invalid rows give only a text and a verdict; they are never
        // compared, because the loop moves on before it reaches them.
        sim::ReplyKind reply = sim::ReplyKind::Accept;
        int times = 0;
        std::uint32_t delayMs = 0;
    };
    const Case cases[] = {
        {"busy:settings-image:3", true, sim::ReplyKind::Busy, 3, 0},
        {"refuse:json-settings", true, sim::ReplyKind::Refuse, 1, 0},
        {"silent:any:0:250", true, sim::ReplyKind::Silent, 0, 250},
        {"accept-short:logo:2", true, sim::ReplyKind::AcceptShort, 2, 0},
        {"maybe:logo", false},
        {"accept", false},
        {"accept:unknown-class", false},
        {"accept:logo:x", false},
        {"accept:logo:1:2:3", false},
        {"accept:logo:-1", false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto rule = printer::ParseReplyRule(c.spec, &error);
        // This must be an assertion that ends the test: the checks below dereference the rule.
        ASSERT_EQ(rule.has_value(), c.valid) << c.spec;
        if (!c.valid) {
            EXPECT_FALSE(error.empty()) << c.spec;
            continue;
        }
        EXPECT_EQ(rule->reply, c.reply) << c.spec;
        EXPECT_EQ(rule->times, c.times) << c.spec;
        EXPECT_EQ(rule->delayMs, c.delayMs) << c.spec;
    }
}

// A restart needs all three fields: the class, the delay before it and the time down, both in
// milliseconds. The parsed rule carries a predicate that picks blocks by their class.
TEST(PrinterFaults, RestartsFromTheirOptionText) {
    std::string error;
    const auto restart = printer::ParseRestart("json-settings:3000:10000", &error);
    ASSERT_TRUE(restart) << error;
    EXPECT_EQ(restart->delayMs, 3000u);
    EXPECT_EQ(restart->downMs, 10000u);
    sim::ReceivedBlock json;
    json.cls = sim::BlockClass::JsonSettings;
    sim::ReceivedBlock logo;
    logo.cls = sim::BlockClass::LogoData;
    EXPECT_TRUE(restart->match(json));
    EXPECT_FALSE(restart->match(logo));
    // In turn: the down time is absent, the class is unknown, the delay is not a number, there is
    // one field too many.
    for (const char* bad : {"json-settings:3000", "nothing:1:2", "logo:a:2", "logo:1:2:3"})
        EXPECT_FALSE(printer::ParseRestart(bad, &error)) << bad;
}

// --help lists exactly the words the options take: each one it names parses.
TEST(PrinterFaults, TheHelpNamesEveryAnswerAndClassTheOptionsTake) {
    // `listed` finds a heading, then takes the first word of each following line that is indented
    // by four spaces. A line "    busy  text" would give "busy"; the first line without that
    // indent ends the list.
    const std::string help = printer::FaultHelp();
    auto listed = [&](const std::string& heading) {
        std::vector<std::string> words;
        std::size_t at = help.find(heading + " is one of:\n");
        // A heading that is not found gives an empty list, so the comparisons below fail.
        if (at == std::string::npos) return words;
        for (at = help.find('\n', at) + 1; help.compare(at, 4, "    ") == 0; at = help.find('\n', at) + 1) {
            const std::size_t from = at + 4;
            words.push_back(help.substr(from, help.find(' ', from) - from));
        }
        return words;
    };
    const std::vector<std::string> answers = listed("ANSWER"), classes = listed("CLASS");
    // The comparison covers the order as well as the words, so a new answer or class has to be
    // entered here too.
    EXPECT_EQ(answers, (std::vector<std::string>{"accept", "accept-short", "busy", "refuse", "silent"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"json-settings", "settings-image", "logo", "opaque", "any"}));
    std::string error;
    // Each answer is tried with each class. A restart takes no answer, so there the class is tried
    // alone with two small numbers.
    for (const std::string& cls : classes) {
        for (const std::string& answer : answers)
            EXPECT_TRUE(printer::ParseReplyRule(answer + ":" + cls, &error)) << error;
        EXPECT_TRUE(printer::ParseRestart(cls + ":1:2", &error)) << error;
    }
}

TEST(Packets, ArriveWholeHoweverTheBytesAreSplit) {
    // Three packets back to back in one stream, the first with no payload at all, which the reader
    // must still hand out.
    ByteString stream = sim::wire::EncodePacket(sim::wire::kPacketClear, nullptr, 0);
    (void)stream.append(sim::wire::EncodePacket(sim::wire::kPacketData, "abc", 3));
    (void)stream.append(sim::wire::EncodeAnswer(7, "\x37\x5c\x30\x00", 4));
    sim::wire::PacketReader reader;
    std::vector<sim::wire::Packet> packets;
    // Feeding single bytes puts a split at each position, inside headers as well as payloads. The
    // reader is drained after each byte, so a packet comes out as soon as its last byte is in.
    for (std::uint8_t byte : stream) {
        reader.Feed(&byte, 1);
        while (auto p = reader.Next()) packets.push_back(std::move(*p));
    }
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].type, sim::wire::kPacketClear);
    EXPECT_TRUE(packets[0].payload.empty());
    EXPECT_EQ(packets[1].payload, ByteString(std::string_view("abc")));
    EXPECT_EQ(packets[2].type, sim::wire::kPacketAnswer);
    // An answer's payload begins with its epoch in four bytes, lowest first, so 7 becomes 7, 0, 0,
    // 0. The reply follows with its closing zero byte, which is why its length is passed to
    // EncodeAnswer.
    EXPECT_EQ(packets[2].payload, (ByteString{7, 0, 0, 0, 0x37, 0x5c, 0x30, 0x00}));
    EXPECT_FALSE(reader.Broken());
}

TEST(Packets, ALengthAboveTheLimitBreaksTheReader) {
    // The type byte is followed by the length, lowest byte first: 0x05000001 is 83,886,081. No
    // payload is fed, so the reader has to judge by the header alone.
    const std::uint8_t header[] = {sim::wire::kPacketData, 0x01, 0x00, 0x00, 0x05};  // 80 MiB + 1
    sim::wire::PacketReader reader;
    reader.Feed(header, sizeof header);
    // Next also gives nothing for a packet that is merely incomplete; Broken is what tells the two
    // apart.
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken());
}

// The text has to match exactly: four numbers in range beginning with 127, or "localhost". A
// missing or extra part, an empty one, or a trailing space turns it down.
TEST(Loopback, OnlyAddressesOfThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"127.1.2.3", true},    {"localhost", true},    {"10.0.0.1", false},
        {"127.0.0", false},  {"127.0.0.256", false}, {"127.0.0.1.5", false}, {"", false},
        {"0.0.0.0", false},  {"127..0.1", false},    {"127.0.0.1 ", false},  {"192.168.10.20", false},
    };
    for (const auto& [host, loopback] : cases) EXPECT_EQ(sim::net::IsLoopbackHost(host), loopback) << host;

    // The server applies the same rule to its own host option: Start fails and names the reason,
    // so Run is never reached.
    qnu::test::TempDir folder;
    printer::ServerOptions options;
    options.host = "0.0.0.0";
    options.stateFolder = WideToUtf8(folder.Path());
    printer::PrinterServer server(std::move(options));
    std::string error;
    EXPECT_FALSE(server.Start(&error));
    EXPECT_NE(error.find("loopback"), std::string::npos);
}

TEST(Identity, RoundTripsAndRefusesNonsense) {
    sim::PrinterIdentity identity;
    identity.model = "QN-P40VI";
    identity.settingsJson = R"({"PrinterSpec":{},"Setting":{"Print":{"Speed":"High"}}})";
    identity.capabilities = {{"Support/RebootCheck", "1"}};
    // The zero byte at the end would be lost if the bytes were handled as a C string anywhere on
    // the way.
    identity.logos = {ByteString{0x1D, 0x28, 0x4C, 0x00}};
    identity.hostData = {ByteString(std::string_view("host"))};
    const auto back = sim::IdentityFromJson(sim::IdentityToJson(identity));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->model, identity.model);
    EXPECT_EQ(back->settingsJson, identity.settingsJson);
    EXPECT_EQ(back->capabilities, identity.capabilities);
    EXPECT_EQ(back->logos, identity.logos);
    EXPECT_EQ(back->hostData, identity.hostData);
    // Settings nested 50,000 objects deep: the stack would overflow parsing them.
    std::string deep = R"({"model":"X","settings":)";
    for (int i = 0; i < 50000; ++i) deep += R"({"a":)";
    // The extra brace closes the outer object, so the text is balanced and only its depth can be
    // the reason for refusing it.
    deep += "1" + std::string(50000, '}') + "}";
    // In turn: empty text, an array at the top, an empty model, no settings, a logo that is not
    // hex, capabilities as an array, and the deep nesting.
    for (const std::string& bad :
         {std::string(), std::string("[]"), std::string(R"({"model":""})"), std::string(R"({"model":"X"})"),
          std::string(R"({"model":"X","settings":{},"logos":["zz"]})"),
          std::string(R"({"model":"X","settings":{},"capabilities":[]})"), deep}) {
        std::string error;
        // The message is cut to 40 characters because the deep text runs to over 300,000.
        EXPECT_FALSE(sim::IdentityFromJson(bad, &error)) << bad.substr(0, 40);
        EXPECT_FALSE(error.empty()) << bad.substr(0, 40);
    }
}

TEST(PrinterState, ANewRunOnTheSameFolderKeepsWhatTheLastOneHeld) {
    qnu::test::TempDir temp;
    // The test owns the folder, so it outlives the first printer.
    const std::string folder = WideToUtf8(temp.Path()) + "/printer";
    {
        // The inner scope ends the first run before the second opens the folder: the destructor
        // stops the server and joins its thread.
        RunningPrinter first({}, folder);
        ASSERT_EQ(first.Control("set Setting/Print/Speed Low"), "ok ");
    }
    // Another model's profile: the state folder wins over it.
    printer::ServerOptions options;
    options.profile = printer::BuiltInProfile("QN-J4100");
    RunningPrinter second(std::move(options), folder);
    EXPECT_EQ(second.Control("get Setting/Print/Speed"), "ok Low");
    EXPECT_EQ(second.Control("get Setting/Product/ModelName"), "ok QN-P40VI");
    EXPECT_NE(second.Control("status").find("logos=1"), std::string::npos);
}

TEST(PrinterState, ControlLinesAnswerClearly) {
    RunningPrinter printer;
    EXPECT_EQ(printer.Control("get Setting/Nothing/Here"), "error no value at Setting/Nothing/Here");
    EXPECT_EQ(printer.Control("set Setting/Print"), "error set takes PATH VALUE");
    EXPECT_EQ(printer.Control("set Setting//Speed x"), "error cannot set Setting//Speed");
    EXPECT_EQ(printer.Control("restart soon"), "error restart takes MS (at most 3600000)");
    EXPECT_EQ(printer.Control("jump"), "error unknown request jump");
    // A set creates the path if it is not there, and everything after the space behind the path is
    // the value, so "with spaces" comes back whole.
    EXPECT_EQ(printer.Control("set Setting/New/Value with spaces"), "ok ");
    EXPECT_EQ(printer.Control("get Setting/New/Value"), "ok with spaces");
}

}  // namespace
}  // namespace qnu::demo::test
