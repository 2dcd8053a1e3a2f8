// SendBlock and ReceiveReply against the simulated engine, on virtual time.
#include <gtest/gtest.h>

#include <vector>

#include "procedures/restore_base.h"
#include "restore_fixture.h"
#include "support/host_bridge.h"

namespace qnu::test {
namespace {

using namespace qnu::procedures;

// Drives SendBlock and ReceiveReply of one BakFileRestore through a simulated engine, and judges
// them by result code, by the bytes that reach the printer model, by the number of engine calls
// and by elapsed virtual time. SetUp has to bind the engine before either call can work; tests
// that need no engine or a different one build their own object. A script or a FailWrite/FailRead
// entry replaces the outcome of chosen engine calls. The reply tests inherit the same set-up, and
// those that expect an answer from the printer model send a block first.
class SendBlockTest : public RestoreFixture {
protected:
    void SetUp() override { m_restore.Setup(qnu::test::AsModule(&m_engine), nullptr, 0, 0, 0); }
    BakFileRestore m_restore;
};

TEST_F(SendBlockTest, NoEngineOrNoDataSendsNothing) {
    // Setup is not called on this object, so it has no engine; the next check has an engine but an
    // empty block. Both must be refused before the engine is touched.
    BakFileRestore unset;
    EXPECT_EQ(unset.SendBlock(Bytes(10), 1000), kRestoreBadArgument);
    EXPECT_EQ(m_restore.SendBlock(ByteString(), 1000), kRestoreBadArgument);
    EXPECT_EQ(m_engine.Clears(), 0u);
    EXPECT_EQ(m_engine.Writes(), 0u);
}

TEST_F(SendBlockTest, ClearsOnceThenWritesInPiecesOfFourMiB) {
    std::vector<std::uint32_t> lengths;
    // Returning nullopt leaves the write to the simulated engine, so this script just records the
    // length asked for.
    m_engine.ScriptWrites([&](const sim::WriteCall& c) -> std::optional<sim::WriteOutcome> {
        lengths.push_back(c.length);
        return std::nullopt;
    });
    const ByteString data = Bytes(9 * 1024 * 1024 + 5);
    EXPECT_EQ(m_restore.SendBlock(data, 1000), kRestoreOk);
    // 9 MiB + 5 is 9437189 bytes: two pieces of 4194304 leave 1048581, which is 0x100005.
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{0x400000, 0x400000, 0x100005}));
    // The clear belongs to the block, not to the piece; a clear between pieces would show here as
    // a higher count.
    EXPECT_EQ(m_engine.Clears(), 1u);
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == data);
}

// The time-out bounds the time without a successful write.
struct BusyCase {
    const char* name;
    std::uint32_t busyForMs;  // writes answer 0x80000007 until then
    int expected;
};

class SendBlockBusyTest : public SendBlockTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(SendBlockBusyTest, BusyEngineWithinOrBeyondTheTimeOut) {
    m_engine.BusyWritesUntil(GetParam().busyForMs);
    // The limit is inclusive: with a time-out of 1000 ms, an engine that is busy until 1000 still
    // gets its write through, and one busy until 1200 does not.
    EXPECT_EQ(m_restore.SendBlock(Bytes(100), 1000), GetParam().expected);
    // The index is read in the failing row too, so the printer model must hold an entry, with no
    // bytes, for a send that wrote nothing.
    EXPECT_EQ(m_printer.SentBlocks()[0].size(), GetParam().expected == kRestoreOk ? 100u : 0u);
}

// The row's name becomes the test's suffix, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, SendBlockBusyTest,
                         ::testing::Values(BusyCase{"busy900", 900, kRestoreOk},
                                           BusyCase{"busy1000", 1000, kRestoreOk},
                                           BusyCase{"busy1200", 1200, kRestoreCommFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendBlockTest, ProgressRenewsTheTimeOut) {
    // 100 bytes a write, then 800 ms busy after each success: 10 s in all,
    // never 1000 ms without progress.
    std::uint32_t busyUntil = 0;
    // 1500 bytes at 100 a write need 15 successes with 14 busy spells of 800 ms between them,
    // 11200 ms in all. A limit counted from the start of the send would give up after the second
    // piece at the latest.
    m_engine.ScriptWrites([&](const sim::WriteCall& c) -> std::optional<sim::WriteOutcome> {
        // The signed difference keeps the comparison right even if the millisecond counter wraps.
        // At the start busyUntil is 0, so the first write is taken.
        if (static_cast<std::int32_t>(busyUntil - c.nowMs) > 0)
            return sim::WriteOutcome{kEngineWriteBusy, 0u, 0u, 0};
        busyUntil = c.nowMs + 800;
        // The second field is what the engine takes, the third what it reports; the empty one
        // leaves the report to the simulation.
        return sim::WriteOutcome{kEngineOk, 100u, std::nullopt, 0};
    });
    const ByteString data = Bytes(1500);
    EXPECT_EQ(m_restore.SendBlock(data, 1000), kRestoreOk);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == data);
    EXPECT_GT(Elapsed(), 10000u);
}

TEST_F(SendBlockTest, AbortedWriteEndsTheSend) {
    m_engine.FailWrite(0, {kEngineWriteAborted, 0u, 0u, 0});
    // An abort within the time-out has its own result, kRestoreIncomplete, and is not retried,
    // hence the single write.
    EXPECT_EQ(m_restore.SendBlock(Bytes(10), 1000), kRestoreIncomplete);
    EXPECT_EQ(m_engine.Writes(), 1u);
}

TEST_F(SendBlockTest, AbortedWriteAfterTheTimeOutIsAFailure) {
    m_engine.ScriptWrites([](const sim::WriteCall& c) -> std::optional<sim::WriteOutcome> {
        // The abort comes when 1000 ms without progress have already passed, so the time-out
        // decides the result and not the abort status.
        return sim::WriteOutcome{c.nowMs < 1100 ? kEngineWriteBusy : kEngineWriteAborted, 0u, 0u, 0};
    });
    EXPECT_EQ(m_restore.SendBlock(Bytes(10), 1000), kRestoreCommFailed);
}

TEST_F(SendBlockTest, AnyOtherStatusFailsAtOnce) {
    for (std::uint32_t status :
         {std::uint32_t{kEngineNoConnection}, std::uint32_t{kEngineReadTimeout}, 0x80000001u, 1u}) {
        // A new printer and engine for each status start the write index and the write count at
        // zero, so FailWrite(0) hits the first write each time.
        sim::PrinterModel printer;
        sim::SimEngine engine(printer);
        BakFileRestore restore;
        restore.Setup(qnu::test::AsModule(&engine), nullptr, 0, 0, 0);
        engine.FailWrite(0, {status, 0u, 0u, 0});
        // None of these is busy or aborted, so there is nothing to wait for. A read status gets no
        // special treatment when a write returns it.
        EXPECT_EQ(restore.SendBlock(Bytes(10), 1000), kRestoreCommFailed) << std::hex << status;
        EXPECT_EQ(engine.Writes(), 1u);
    }
}

TEST_F(SendBlockTest, PrinterDownFailsAfterOneWrite) {
    m_printer.RestartNow(30000);
    EXPECT_EQ(m_restore.SendBlock(Bytes(10), 1000), kRestoreCommFailed);
}

TEST_F(SendBlockTest, OverReportedWriteNeverMovesPastTheData) {
    // The engine claims 5 MiB for a first piece of 4 MiB: the send must go on
    // from the end of that piece, not beyond it, and end cleanly.
    const ByteString data = Bytes(6 * 1024 * 1024);
    std::vector<std::uint32_t> lengths;
    m_engine.ScriptWrites([&](const sim::WriteCall& c) -> std::optional<sim::WriteOutcome> {
        lengths.push_back(c.length);
        // Taking the report at its word would put the position at 5 MiB and lose the fifth
        // mebibyte. The last piece is over-reported as well, 5 MiB for 2 MiB, so an uncapped count
        // would also run past the end.
        return sim::WriteOutcome{kEngineOk, std::nullopt, 5u * 1024 * 1024, 0};
    });
    EXPECT_EQ(m_restore.SendBlock(data, 1000), kRestoreOk);
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{0x400000, 0x200000}));
    EXPECT_TRUE(m_printer.SentBlocks()[0] == data);
}

TEST_F(SendBlockTest, SuccessThatTakesNothingTimesOutInsteadOfSpinning) {
    m_engine.ScriptWrites([](const sim::WriteCall&) -> std::optional<sim::WriteOutcome> {
        return sim::WriteOutcome{kEngineOk, 0u, 0u, 0};
    });
    EXPECT_EQ(m_restore.SendBlock(Bytes(10), 1000), kRestoreCommFailed);
    // A zero-byte success must count as no progress and be followed by a pause. At most 12 writes
    // in about a second shows that the loop does not spin.
    EXPECT_LE(m_engine.Writes(), 12u);
}

TEST_F(SendBlockTest, SlowEngineTimeIsNotAFailure) {
    sim::EngineConfig config;
    config.bytesPerSecond = 1024 * 1024;  // 4 s per 4 MiB piece
    sim::SimEngine slow(m_printer, config);
    BakFileRestore restore;
    restore.Setup(qnu::test::AsModule(&slow), nullptr, 0, 0, 0);
    // One piece spends 4 s inside the engine, four times the time-out, yet it succeeds. Time taken
    // by a write that works must not be held against the next one.
    EXPECT_EQ(restore.SendBlock(Bytes(9 * 1024 * 1024), 1000), kRestoreOk);
    EXPECT_GE(Elapsed(), 9000u);
}

// --- ReceiveReply -------------------------------------------------------------

class ReceiveReplyTest : public SendBlockTest {
protected:
    // A block sent and answered as the printer is scripted to.
    void SendOne() { ASSERT_EQ(m_restore.SendBlock(Bytes(20), 1000), kRestoreOk); }
};

TEST_F(ReceiveReplyTest, NoEngineGivesNoConnectionStatus) {
    BakFileRestore unset;
    // Both outputs start with values the call has to replace: three stale bytes that must go, and
    // a zero status that would look like success.
    ByteString reply = Bytes(3);
    std::uint32_t status = 0;
    EXPECT_EQ(unset.ReceiveReply(reply, 1000, &status), kRestoreBadArgument);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(status, kEngineNoConnection);
}

TEST_F(ReceiveReplyTest, AnswerArrivesWithStatusZero) {
    // The printer model answers a block it was sent, so the send comes before the wait for the
    // reply.
    SendOne();
    ByteString reply;
    std::uint32_t status = 1;
    EXPECT_EQ(m_restore.ReceiveReply(reply, 15000, &status), kRestoreOk);
    EXPECT_TRUE(reply == sim::ReplyAccepted());
    EXPECT_EQ(status, kEngineOk);
}

TEST_F(ReceiveReplyTest, SlowAnswerIsWaitedForWithinTheTimeOut) {
    m_printer.ReplyTo(sim::BlockClass::Opaque, sim::ReplyKind::Accept, 1, 12000);
    SendOne();
    ByteString reply;
    // The status pointer is optional; this call passes null. The 12000 ms delay stays inside the
    // 15000 ms allowed.
    EXPECT_EQ(m_restore.ReceiveReply(reply, 15000, nullptr), kRestoreOk);
    EXPECT_GE(Elapsed(), 12000u);
}

TEST_F(ReceiveReplyTest, SilentPrinterTimesOut) {
    m_printer.ReplyTo(sim::BlockClass::Opaque, sim::ReplyKind::Silent);
    SendOne();
    ByteString reply;
    std::uint32_t status = 0;
    EXPECT_EQ(m_restore.ReceiveReply(reply, 15000, &status), kRestoreCommFailed);
    EXPECT_EQ(status, kEngineReadTimeout);
    EXPECT_GT(Elapsed(), 15000u);
    // Together with the check above, this lets the wait overrun its limit by less than one second.
    EXPECT_LT(Elapsed(), 16000u);
}

// One read's outcome → the result, the bytes kept and the status reported.
struct ReadCase {
    const char* name;
    std::uint32_t timeoutMs;
    sim::ReadOutcome first;
    int expected;
    std::size_t replyBytes;
};

class ReceiveReplyReadTest : public ReceiveReplyTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReceiveReplyReadTest, FirstReadDecides) {
    const ReadCase& c = GetParam();
    m_engine.FailRead(0, c.first);
    ByteString reply;
    std::uint32_t status = 0;
    EXPECT_EQ(m_restore.ReceiveReply(reply, c.timeoutMs, &status), c.expected);
    EXPECT_EQ(reply.size(), c.replyBytes);
    // The engine's status is handed on unchanged, even where the call's own result is a failure or
    // the bytes were dropped.
    EXPECT_EQ(status, c.first.status);
    EXPECT_EQ(m_engine.Reads(), 1u);
}

// A time-out of 0 still allows one read. Bytes that come with a time-out or pending status are
// kept as an incomplete reply, but those that come with a failed status are dropped. A reply is
// capped at 512 bytes, whether the engine claims too many (100000 for 3 delivered) or delivers too
// many (2000).
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiveReplyReadTest,
    ::testing::Values(
        ReadCase{
            "timeout0ThreeBytes", 0, {kEngineReadTimeout, ByteString{1, 2, 3}, {}, 0}, kRestoreIncomplete, 3},
        ReadCase{"timeout0Nothing", 0, {kEngineReadTimeout, ByteString{}, {}, 0}, kRestoreCommFailed, 0},
        ReadCase{
            "pendingWithBytes", 15000, {kEngineReadPending, ByteString{1, 2}, {}, 0}, kRestoreIncomplete, 2},
        ReadCase{"okButEmpty", 15000, {kEngineOk, ByteString{}, {}, 0}, kRestoreCommFailed, 0},
        ReadCase{
            "failedStatus", 15000, {kEngineNoConnection, ByteString{1, 2, 3}, {}, 0}, kRestoreCommFailed, 0},
        ReadCase{"overReported", 15000, {kEngineOk, ByteString{1, 2, 3}, 100000u, 0}, kRestoreOk, 512},
        ReadCase{"tooLong", 15000, {kEngineOk, Bytes(2000), {}, 0}, kRestoreOk, 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveReplyTest, ReadsAgainOnlyWhileNothingArrived) {
    // Nothing, nothing, two bytes pending: the call stops with what it has.
    m_engine.FailRead(0, {kEngineReadTimeout, ByteString{}, {}, 0});
    m_engine.FailRead(1, {kEngineReadPending, ByteString{}, {}, 0});
    m_engine.FailRead(2, {kEngineReadPending, ByteString{0x37, 0x5C}, {}, 0});
    // This fourth outcome is bait: a call that went on reading after the first bytes would return
    // four bytes and kRestoreOk.
    m_engine.FailRead(3, {kEngineOk, ByteString{0x30, 0x00}, {}, 0});
    ByteString reply;
    std::uint32_t status = 0;
    EXPECT_EQ(m_restore.ReceiveReply(reply, 15000, &status), kRestoreIncomplete);
    EXPECT_TRUE(reply == (ByteString{0x37, 0x5C}));
    EXPECT_EQ(status, kEngineReadPending);
    EXPECT_EQ(m_engine.Reads(), 3u);
    // One pause of 500 ms goes with each read, the last included, which makes 1500 ms for three
    // reads.
    EXPECT_EQ(m_clock.SleptMs(), 3u * 500u);
}

TEST_F(ReceiveReplyTest, PrinterThatKeepsSendingIsReadOnce) {
    m_engine.ScriptReads([](const sim::ReadCall&) -> std::optional<sim::ReadOutcome> {
        return sim::ReadOutcome{kEngineReadPending, Bytes(512), {}, 0};
    });
    ByteString reply;
    // With 200000 ms allowed, a loop that waited for the pending status to end would keep reading.
    // Having bytes ends the call, however much time is left.
    EXPECT_EQ(m_restore.ReceiveReply(reply, 200000, nullptr), kRestoreIncomplete);
    EXPECT_EQ(reply.size(), 512u);
    EXPECT_EQ(m_engine.Reads(), 1u);
}

}  // namespace
}  // namespace qnu::test
