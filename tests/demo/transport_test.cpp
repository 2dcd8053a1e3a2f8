// The host's TCP engine against the printer process's server over loopback:
// the engine statuses the module acts on (refused, closed, read time-out),
// block boundaries and late answers, the error-log exchange, the reconnect
// entry points and the probe across a restart, the host's queries.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "device/device_bytes.h"
#include "printer_fixture.h"
#include "printer_state.h"
#include "tcp_engine_identity.h"

namespace qnu::demo::test {
namespace {

using sim::TcpEngine;
namespace host = sim::host;

// The server logs a block of these bytes under the class "opaque", so fault rules for that class
// apply to it.
const ByteString kOpaque(std::string_view("\x1b@an opaque block"));

// A listening socket on a free loopback port, for a printer of the test's own.
int ListenOnLoopback(std::uint16_t* port) {
    // The port is left at zero in the address, so bind picks a free one and getsockname reads it
    // back. The caller owns the returned socket and has to close it.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Once the socket listens, the system completes a connection without waiting for accept. That
    // lets one thread claim the engine first and accept afterwards.
    EXPECT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

struct ReadResult {
    std::uint32_t status = 0;
    ByteString bytes;
};

ReadResult ReadOnce(TcpEngine& engine, std::int32_t waitMs) {
    std::uint8_t buffer[512];
    // The odd start value shows a Read that fails to set the count: the result would then hold 99
    // bytes instead of none.
    std::uint32_t placed = 99;
    ReadResult r;
    r.status = engine.Read(buffer, sizeof buffer, &placed, waitMs);
    (void)r.bytes.append(buffer, placed);
    return r;
}

// Clear marks the start of a new block, so what is written next belongs to it and older answers no
// longer count. The written length is checked only on success; callers judge the status.
std::uint32_t SendBlock(TcpEngine& engine, const ByteString& block) {
    engine.Clear();
    std::uint32_t written = 0;
    const std::uint32_t status =
        engine.Write(block.data(), static_cast<std::uint32_t>(block.size()), &written, 100);
    if (status == host::kEngineOk) {
        EXPECT_EQ(written, block.size());
    }
    return status;
}

// Running a real printer and stopping it gives a port that was just in use and now has no
// listener, so connecting to it is refused.
std::uint16_t RefusingPort() {
    RunningPrinter printer;
    const std::uint16_t port = printer.Port();
    printer.Stop();
    return port;  // its listener closes with the printer
}

TEST(Transport, NobodyListeningGivesTheFailureStatuses) {
    sim::TcpEngineConfig config;
    config.port = RefusingPort();
    TcpEngine engine(config);
    EXPECT_EQ(engine.Claim(1), host::kEngineNoConnection);
    // A start value other than zero proves that the failing Write resets the count itself.
    std::uint32_t written = 7;
    EXPECT_EQ(engine.Write(kOpaque.data(), static_cast<std::uint32_t>(kOpaque.size()), &written, 100),
              host::kEngineNoConnection);
    EXPECT_EQ(written, 0u);
    const ReadResult read = ReadOnce(engine, 100);
    EXPECT_EQ(read.status, host::kEngineNoConnection);
    EXPECT_TRUE(read.bytes.empty());
    std::uint32_t value = 0;
    // The status call succeeds even without a connection; the trouble is reported in the value,
    // which is 1 here.
    EXPECT_EQ(engine.Status(&value), host::kEngineOk);
    EXPECT_EQ(value, 1u);
    host::DeviceInfoBlock block{};
    // The entry points return zero for success, so anything else counts as failure.
    EXPECT_NE(engine.m_probe(&block), 0);
    EXPECT_NE(engine.m_reconnectStep3(), 0);
    EXPECT_EQ(engine.Query(sim::wire::kQueryIdentity, 500), std::nullopt);
    EXPECT_GE(engine.GetCounts().refusedConnects, 1u);
}

TEST(Transport, ABlockIsAnsweredAndAReadWithNothingComingTimesOut) {
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    const ReadResult answer = ReadOnce(engine, 2000);
    EXPECT_EQ(answer.status, host::kEngineOk);
    EXPECT_EQ(answer.bytes, sim::ReplyAccepted());
    // The first read used up the only answer. The connection is still open, so the status has to
    // be the time-out and not the lost connection.
    const ReadResult nothing = ReadOnce(engine, 50);
    EXPECT_EQ(nothing.status, host::kEngineReadTimeout);
    EXPECT_TRUE(nothing.bytes.empty());

    // The printer's log holds the block with what it did with it.
    ASSERT_TRUE(Eventually([&] { return printer::PrinterState::ReadRecords(printer.Folder()).size() == 1; }));
    // The server's thread writes the log in its own time, hence the polling before this line; the
    // record is there once the count is 1.
    const printer::BlockRecord record = printer::PrinterState::ReadRecords(printer.Folder()).at(0);
    EXPECT_EQ(record.cls, "opaque");
    EXPECT_TRUE(record.framed);
    EXPECT_EQ(record.index, 1u);
    EXPECT_EQ(record.length, kOpaque.size());
    // The log holds the reply as hex text: the bytes 37 5c 30 00.
    EXPECT_EQ(record.reply, "375c3000");
    EXPECT_TRUE(record.applied);
}

TEST(Transport, AnAnswerNobodyReadIsDroppedWhenTheNextBlockBegins) {
    printer::ServerOptions options;
    std::string error;
    // One refusal, sent 300 ms after the block; the rule is then used up and the second block gets
    // the normal answer.
    options.replyRules.push_back(*printer::ParseReplyRule("refuse:opaque:1:300", &error));
    RunningPrinter printer(std::move(options));
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    // 50 ms is well short of the 300 ms delay, so this read has to give up before the refusal
    // comes.
    EXPECT_EQ(ReadOnce(engine, 50).status, host::kEngineReadTimeout);
    // The refusal arrives at the host while nobody reads; then the next block begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The 500 ms pause has let the refusal arrive. The Clear in SendBlock has to discard it, or
    // the read below would return it as the answer to this block.
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    const ReadResult answer = ReadOnce(engine, 2000);
    EXPECT_EQ(answer.status, host::kEngineOk);
    EXPECT_EQ(answer.bytes, sim::ReplyAccepted());
}

// A printer of the test's own on a raw socket: it answers with whatever
// epochs the test gives.
class RawPrinter {
public:
    RawPrinter() { m_listener = ListenOnLoopback(&m_port); }
    ~RawPrinter() {
        // The peer stays at -1 until Accept has run, so a printer that was never connected to
        // closes only its listener.
        if (m_peer >= 0) close(m_peer);
        close(m_listener);
    }
    std::uint16_t Port() const { return m_port; }
    // This blocks until a connection is there, so a test on a single thread has to call Claim
    // first.
    void Accept() { m_peer = accept(m_listener, nullptr, nullptr); }
    // The next `count` packets from the engine.
    std::vector<sim::wire::Packet> Take(std::size_t count) {
        // Packets already held by the reader are taken before the socket is polled, since one recv
        // can bring several. The result is shorter than `count` if nothing comes for two seconds
        // or the connection ends, so callers check its size.
        std::vector<sim::wire::Packet> packets;
        char buffer[4096];
        while (packets.size() < count) {
            while (auto p = m_reader.Next()) packets.push_back(std::move(*p));
            if (packets.size() >= count) break;
            pollfd p{m_peer, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            const ssize_t n = recv(m_peer, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            m_reader.Feed(buffer, static_cast<std::size_t>(n));
        }
        return packets;
    }
    // The epoch is the caller's choice, which makes it possible to answer a block that is already
    // over.
    void Answer(std::uint32_t epoch, const ByteString& bytes) {
        const ByteString packet = sim::wire::EncodeAnswer(epoch, bytes.data(), bytes.size());
        EXPECT_EQ(send(m_peer, packet.data(), packet.size(), 0), static_cast<ssize_t>(packet.size()));
    }

private:
    int m_listener = -1;
    int m_peer = -1;
    std::uint16_t m_port = 0;
    sim::wire::PacketReader m_reader;
};

TEST(Transport, AnAnswerOfAnEarlierBlockIsNeverReadAsTheCurrentOne) {
    RawPrinter printer;
    sim::TcpEngineConfig config;
    config.port = printer.Port();
    TcpEngine engine(config);
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    printer.Accept();
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    // Each SendBlock puts two packets on the wire, a clear and a data packet, so two blocks make
    // four.
    const auto packets = printer.Take(4);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0].type, sim::wire::kPacketClear);
    EXPECT_EQ(packets[1].type, sim::wire::kPacketData);
    EXPECT_EQ(packets[1].payload, kOpaque);
    // The answer to the first block comes only after the second has begun.
    printer.Answer(1, sim::ReplyRefused());
    // Epochs count the Clears from 1. Both answers now wait in the stream, the refusal first, and
    // the read has to skip epoch 1 and return epoch 2.
    printer.Answer(2, sim::ReplyAccepted());
    const ReadResult answer = ReadOnce(engine, 2000);
    EXPECT_EQ(answer.status, host::kEngineOk);
    EXPECT_EQ(answer.bytes, sim::ReplyAccepted());
    // The read itself sends a packet that asks for the answer. at() throws if none came, which
    // also fails the test.
    EXPECT_EQ(printer.Take(1).at(0).type, sim::wire::kPacketAsk);
}

TEST(Transport, TheErrorLogExchangeUsesBareWrites) {
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    std::uint32_t written = 0;
    const ByteString preamble = device::ErrorLogPreamble();
    const ByteString request = device::ErrorLogRequest();
    // Neither write is preceded by a Clear, and both pass -1 as the wait. Nothing is read until
    // the request has followed the preamble.
    ASSERT_EQ(engine.Write(preamble.data(), static_cast<std::uint32_t>(preamble.size()), &written, -1),
              host::kEngineOk);
    ASSERT_EQ(engine.Write(request.data(), static_cast<std::uint32_t>(request.size()), &written, -1),
              host::kEngineOk);
    // The log needs more room than the 512 bytes of ReadOnce, so the test reads into 64 KiB of its
    // own and trims it to the count placed.
    std::string log(65536, '\0');
    std::uint32_t placed = 0;
    ASSERT_EQ(engine.Read(log.data(), static_cast<std::uint32_t>(log.size()), &placed, 2000),
              host::kEngineOk);
    log.resize(placed);
    EXPECT_EQ(log, sim::DefaultErrorLog());
}

TEST(Transport, ASettingsBlockNestedAMillionDeepIsRefusedAndThePrinterStaysUp) {
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    constexpr std::size_t kLevels = 1'000'000;
    std::string json;
    // A level takes five characters to open and one to close, and the innermost value adds one:
    // 6,000,001 in all.
    json.reserve(kLevels * 6 + 1);
    for (std::size_t i = 0; i < kLevels; ++i) json += R"({"a":)";
    json += "1" + std::string(kLevels, '}');
    ByteString block;
    ASSERT_TRUE(device::AddJsonSettingsHeader(json, block));
    ASSERT_EQ(SendBlock(engine, block), host::kEngineOk);
    // The long wait leaves time for some six million bytes to travel and be examined.
    EXPECT_EQ(ReadOnce(engine, 10000).bytes, sim::ReplyRefused());
    // The server runs on a thread of this process, so a stack overflow in it would end the whole
    // test program. The answer shows that it still serves requests.
    EXPECT_EQ(printer.Control("get Setting/Product/ModelName"), "ok QN-P40VI");
}

TEST(Transport, APrinterThatDropsTheConnectionFailsTheReadAndTheClaimReconnects) {
    printer::ServerOptions options;
    // The first block is answered as usual and the connection is dropped at the second.
    options.dropAtBlock = 2;
    RunningPrinter printer(std::move(options));
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    ASSERT_EQ(ReadOnce(engine, 2000).status, host::kEngineOk);
    (void)SendBlock(engine, kOpaque);  // the printer closes as this block begins
    // The write's status is ignored, as it may finish before the close is noticed. The read is
    // where the loss has to show, at the latest.
    const ReadResult lost = ReadOnce(engine, 2000);
    EXPECT_EQ(lost.status, host::kEngineNoConnection);
    EXPECT_TRUE(lost.bytes.empty());
    EXPECT_FALSE(engine.Connected());
    EXPECT_EQ(engine.GetCounts().lostConnections, 1u);

    // After a loss the engine does not need replacing: the next Claim opens a new connection, and
    // the third block is answered normally.
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    EXPECT_EQ(ReadOnce(engine, 2000).bytes, sim::ReplyAccepted());
}

TEST(Transport, ARestartRefusesConnectionsThenThePrinterComesBackWithItsSettings) {
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(printer.Control("set Setting/Print/Speed Low"), "ok ");
    ASSERT_EQ(printer.Control("restart 400"), "ok ");

    // The restart takes effect on the server's thread, so the test polls until the port refuses.
    // The checks up to the status request then have to finish within the 400 ms down time.
    ASSERT_TRUE(Eventually([&] { return !engine.Probe(); }));
    // The count is optional: a null pointer is passed for it.
    EXPECT_EQ(engine.Write(kOpaque.data(), static_cast<std::uint32_t>(kOpaque.size()), nullptr, 100),
              host::kEngineNoConnection);
    EXPECT_EQ(engine.Claim(1), host::kEngineNoConnection);
    // The control port keeps answering while the printer's own port is down. rfind with position 0
    // tests only the start of the text.
    EXPECT_EQ(printer.Control("status").rfind("ok restarting", 0), 0u);

    ASSERT_TRUE(Eventually([&] { return engine.Probe(); }));
    // The module's reconnect: step 1 forgets the old connection, the claims
    // open a new one, step 3 confirms it.
    host::DeviceInfoBlock block{};
    EXPECT_EQ(engine.m_reconnectStep1(&block), 0);
    EXPECT_EQ(engine.Claim(1), host::kEngineOk);
    EXPECT_EQ(engine.m_reconnectStep3(), 0);
    EXPECT_EQ(printer.Control("get Setting/Print/Speed"), "ok Low");
}

TEST(Transport, AClaimAfterThePrinterRestartedOpensANewConnection) {
    // Nothing touched the connection while the printer restarted: the first
    // block afterwards must not go into the connection the printer dropped.
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    ASSERT_EQ(engine.Claim(1), host::kEngineOk);
    ASSERT_EQ(printer.Control("restart 300"), "ok ");
    // Seeing the printer go and come back proves that the restart is over. The probes leave the
    // engine's stale connection as it is, which is the state the test needs.
    ASSERT_TRUE(Eventually([&] { return !engine.Probe(); }));
    ASSERT_TRUE(Eventually([&] { return engine.Probe(); }));

    EXPECT_EQ(engine.Claim(1), host::kEngineOk);
    // One connect for the first claim and one for this; the probes are not counted.
    EXPECT_EQ(engine.GetCounts().connects, 2u);
    ASSERT_EQ(SendBlock(engine, kOpaque), host::kEngineOk);
    EXPECT_EQ(ReadOnce(engine, 2000).bytes, sim::ReplyAccepted());
    // A live connection is kept.
    EXPECT_EQ(engine.Claim(1), host::kEngineOk);
    EXPECT_EQ(engine.GetCounts().connects, 2u);
}

TEST(Transport, TheDeviceInformationQueryReportsANetworkConnection) {
    sim::TcpEngineConfig config;
    config.port = 9100;
    TcpEngine engine(config);
    ASSERT_NE(engine.m_hasEntryPoints, 0u);
    host::DeviceInfoBlock block{};
    ASSERT_EQ(engine.m_reconnectStep2(&block), 0);
    EXPECT_EQ(std::u16string(block.m_connectionKind), u"NET");
    EXPECT_EQ(std::u16string(block.m_portName), u"tcp:127.0.0.1:9100");
    EXPECT_EQ(std::u16string(block.m_interfaceName), u"Ethernet");
    // A block that names a connection already is left as it is.
    block.m_portName[0] = u'x';
    ASSERT_EQ(engine.m_reconnectStep2(&block), 0);
    // Had the call filled the block again, the name would begin with the "t" of "tcp".
    EXPECT_EQ(block.m_portName[0], u'x');
}

TEST(Transport, TheHostAsksThePrinterWhoItIs) {
    RunningPrinter printer;
    TcpEngine engine(printer.EngineConfig());
    // A changed setting shows that the identity describes the printer's present state and not its
    // starting profile.
    ASSERT_EQ(printer.Control("set Setting/Print/Speed Low"), "ok ");
    // No Claim comes before this; the query makes a connection of its own, as the last check
    // confirms.
    const auto text = engine.Query(sim::wire::kQueryIdentity);
    ASSERT_TRUE(text);
    std::string error;
    const auto identity = sim::IdentityFromJson(*text, &error);
    ASSERT_TRUE(identity) << error;
    EXPECT_EQ(identity->model, "QN-P40VI");
    EXPECT_EQ(identity->logos.size(), 1u);
    EXPECT_EQ(identity->capabilities.at("Support/RebootCheck"), "1");
    EXPECT_NE(identity->settingsJson.find("\"Speed\":\"Low\""), std::string::npos);
    EXPECT_EQ(identity->hostData.size(), 1u);
    const auto status = engine.Query(sim::wire::kQueryStatus);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("\"up\":true"), std::string::npos);
    // Queries leave the engine's own connection alone.
    EXPECT_FALSE(engine.Connected());
}

}  // namespace
}  // namespace qnu::demo::test

namespace qnu::demo::test {
namespace {

// A printer that never stops sending: answer packets of `epoch`, as fast as
// the connection takes them, while it reads and drops whatever comes in.
class FloodingPrinter {
public:
    explicit FloodingPrinter(std::uint32_t epoch)
        : m_packet(sim::wire::EncodeAnswer(epoch, kFill, sizeof kFill)) {
        // The socket listens and the port is known before the thread starts, so a test can claim
        // an engine as soon as the constructor returns.
        m_listener = ListenOnLoopback(&m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FloodingPrinter() {
        // The flag comes first so that the loops end, then the shutdown wakes an accept that is
        // still waiting. Without both, the join could wait forever.
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        if (m_thread.joinable()) m_thread.join();
    }
    sim::TcpEngineConfig Config() const {
        sim::TcpEngineConfig config;
        config.port = m_port;
        return config;
    }

private:
    static constexpr char kFill[1024] = {};

    void Serve() {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) return;
        // Reading has its own thread so that the flood never holds it up. If nobody took the
        // engine's packets, the socket buffers would fill and its writes would stall for a reason
        // the test is not about.
        std::thread drain([&] {
            char sink[4096];
            while (!m_stop && recv(client, sink, sizeof sink, 0) > 0) {
            }
        });
        while (!m_stop) {
            // The 50 ms limit brings the loop back to the stop flag even when the engine takes no
            // more bytes.
            pollfd p{client, POLLOUT, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            // MSG_NOSIGNAL turns a connection closed by the engine into an error return; otherwise
            // the signal would end the test program.
            if (send(client, m_packet.data(), m_packet.size(), MSG_NOSIGNAL) < 0) break;
        }
        // The shutdown wakes the drain thread's recv so that the join returns. The socket is
        // closed only afterwards, so its number cannot be reused while that thread still reads
        // from it.
        shutdown(client, SHUT_RDWR);
        drain.join();
        close(client);
    }

    ByteString m_packet;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Real time: the engine's waits are the machine's (each 100 ms here).
template <typename F>
std::int64_t MillisecondsOf(F&& operation) {
    // The steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

constexpr std::int32_t kWait = 100;
// Slack for a busy machine: a call with a 100 ms wait may take up to 500 ms.
constexpr std::int64_t kMargin = 400;
// 1 MiB plus 64 KiB, or 1,114,112 bytes, is the most the engine may hold however much is sent.
constexpr std::size_t kBufferBound = 1024 * 1024 + 64 * 1024;

TEST(Transport, APrinterThatNeverStopsSendingKeepsEveryOperationWithinItsWait) {
    struct Case {
        const char* name;
        std::uint32_t epoch;  // 0: answers of the block being read; 7: answers nobody waits for
    };
    for (const Case& c : {Case{"answers of the current block", 0}, Case{"answers of no block", 7}}) {
        SCOPED_TRACE(c.name);
        FloodingPrinter printer(c.epoch);
        TcpEngine engine(printer.Config());
        ASSERT_EQ(engine.Claim(1), host::kEngineOk);
        // The rounds write without a Clear, so the engine stays at epoch 0 and the first case's
        // answers keep matching. The second case has fewer rounds because each of its reads uses
        // up the full wait.
        for (int round = 0; round < (c.epoch == 0 ? 20 : 5); ++round) {
            std::uint32_t written = 0;
            EXPECT_LE(MillisecondsOf([&] {
                          EXPECT_EQ(engine.Write(kOpaque.data(), static_cast<std::uint32_t>(kOpaque.size()),
                                                 &written, kWait),
                                    host::kEngineOk);
                      }),
                      kWait + kMargin);
            ReadResult read;
            EXPECT_LE(MillisecondsOf([&] { read = ReadOnce(engine, kWait); }), kWait + kMargin);
            // Answers of epoch 7 have to be dropped without extending the wait: a steady stream of
            // them must still end in a time-out.
            EXPECT_EQ(read.status, c.epoch == 0 ? host::kEngineOk : host::kEngineReadTimeout);
            EXPECT_LE(engine.BufferedBytes(), kBufferBound);
        }
        // Clear takes no wait, so only the margin is allowed. It comes after the rounds because it
        // starts a new block, after which answers of epoch 0 would no longer match.
        EXPECT_LE(MillisecondsOf([&] { engine.Clear(); }), kMargin);
        EXPECT_LE(engine.BufferedBytes(), kBufferBound);
    }
}

}  // namespace
}  // namespace qnu::demo::test
