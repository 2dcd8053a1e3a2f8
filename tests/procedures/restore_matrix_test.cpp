// The fault matrix: every engine status and reply fault at every step of a
// version-1 and a version-2 restore, through the file objects, against the
// printer model. Each cell gives the code returned and the blocks the printer
// received whole, in order (table indices, repeats folded); a cell returns 0
// only when the printer took every block that must have gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "procedures/file_procedures.h"
#include "procedures/restore.h"
#include "procedures/restore_v2.h"
#include "restore_document.h"
#include "restore_fixture.h"
#include "sim_documents.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

using namespace qnu::procedures;
using sim::ReplyKind;

using Script = std::function<void(sim::PrinterModel&, sim::SimEngine&)>;

// Runs a restore once per cell, each with one scripted fault, and compares the code and the blocks
// received with the cell's expectation. The builders below return a Script that arms the printer
// model or the engine; RunV1 and RunV2 apply it to new objects before the restore starts.
// SentWhole then turns the printer's record into a string of table indices, so "012" means blocks
// 0, 1 and 2 arrived whole. The last two tests check the result record beside the code, and the
// part name given to each kind of block.
struct Cell {
    std::string name;
    Script script;
    int expected;
    std::string sent;  // table indices of the blocks received whole
    // The engine claims more than it took: the module can only believe it
    // (and must not run past its data); the printer then lacks that block.
    bool lyingEngine = false;
};

// Which blocks the printer received whole, in order.
std::string SentWhole(const sim::PrinterModel& printer, const std::vector<ByteString>& blocks) {
    std::string out;
    for (const auto& r : printer.Received()) {
        // A block that broke off part way is not framed and leaves no digit; neither does one
        // whose bytes match nothing in the file.
        if (!r.framed) continue;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (r.bytes == blocks[i]) {
                const char c = static_cast<char>('0' + i);
                // Folds neighbouring repeats, so a block sent again after a fault still reads as
                // one: 0, 0, 1 gives "01". One digit per block limits this to ten blocks; the
                // standard file has nine.
                if (out.empty() || out.back() != c) out.push_back(c);
                break;
            }
        }
    }
    return out;
}

// Writes from call `index` on answer `status` for `ms` (0: that call only).
Script WriteFault(std::size_t index, std::uint32_t status, std::uint32_t ms = 0) {
    // Captured by value, because the script runs long after this function has returned.
    return [=](sim::PrinterModel&, sim::SimEngine& engine) {
        if (ms == 0) {
            engine.FailWrite(index, {status, 0u, 0u, 0});
            return;
        }
        // The end of the window is shared state on the heap: the engine keeps a copy of the
        // callback, and the value has to survive from call to call. It is made when the script
        // runs, so each run starts with no window.
        auto until = std::make_shared<std::optional<std::uint32_t>>();
        engine.ScriptWrites([=](const sim::WriteCall& c) -> std::optional<sim::WriteOutcome> {
            if (c.index == index) *until = c.nowMs + ms;
            // The signed difference keeps the comparison right when the 32-bit clock wraps. With a
            // fault of 6000 ms starting at 1000, a call at 6999 still gets the status and one at
            // 7000 does not. Until the chosen call comes, the window is empty and writes are left
            // alone.
            if (*until && static_cast<std::int32_t>(**until - c.nowMs) > 0)
                return sim::WriteOutcome{status, 0u, 0u, 0};
            return std::nullopt;
        });
    };
}

// Write `index` takes `taken` bytes and reports `reported`, with status 0.
Script PartialWrite(std::size_t index, std::uint32_t taken, std::uint32_t reported) {
    return [=](sim::PrinterModel&, sim::SimEngine& engine) {
        // With taken equal to reported this is an honest short write, and the sender has to go on
        // from there. With reported larger, the engine claims bytes the printer did not get.
        engine.FailWrite(index, {kEngineOk, taken, reported, 0});
    };
}

Script ReadFault(std::size_t index, std::uint32_t status, ByteString bytes = {}) {
    return [=](sim::PrinterModel&, sim::SimEngine& engine) {
        engine.FailRead(index, {status, bytes, {}, 0});
    };
}

Script ReplyFault(const ByteString& block, ReplyKind kind, ByteString bytes = {}) {
    return [=](sim::PrinterModel& printer, sim::SimEngine&) {
        sim::ReplyRule rule;
        // Matches on the whole content and not on position, so the rule stays with its block when
        // earlier blocks are skipped or sent again.
        rule.match = [block](const sim::ReceivedBlock& r) { return r.bytes == block; };
        rule.times = -1;
        rule.reply = kind;
        rule.bytes = bytes;
        printer.AddReplyRule(rule);
    };
}

Script RestartAfter(const ByteString& block) {
    return [=](sim::PrinterModel& printer, sim::SimEngine&) {
        printer.RestartAfterBlock([block](const sim::ReceivedBlock& r) { return r.bytes == block; }, 0,
                                  60000);
    };
}

// Does not build on RestoreFixture: clock, printer and engine are made anew inside each run, so
// that a fault or elapsed time from one cell cannot reach the next. Only the two files on disk and
// the lists of their blocks are shared, and the runs just read them.
class RestoreMatrixTest : public ::testing::Test {
protected:
    struct Outcome {
        int code;
        std::string sent;
        // A copy of the printer's record, since the printer itself is gone once the run returns.
        std::vector<sim::ReceivedBlock> record;
        RestoreResult result;
    };

    Outcome RunV2(const Script& script) {
        platform::VirtualClock clock;
        platform::ScopedClock scope(clock);
        sim::PrinterModel printer;
        sim::SimEngine engine(printer);
        RestoreDocument document;
        // The faults have to be in place before the restore, because write and read indices are
        // counted from its first call.
        script(printer, engine);
        CBakFileV2 file(&procedures::FileProcedures());
        // EXPECT and not ASSERT, as a fatal assertion needs a function that returns void.
        EXPECT_EQ(file.Open(m_v2), 0);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(qnu::test::AsModule(&document)));
        file.SetProperty(bak::kPropProgressEnd, 100);
        RestoreResult result;
        const int code = RestoreV2(file, &result);
        return {code, SentWhole(printer, m_v2Blocks), printer.Received(), result};
    }

    Outcome RunV1(const Script& script) {
        platform::VirtualClock clock;
        platform::ScopedClock scope(clock);
        sim::PrinterModel printer;
        sim::SimEngine engine(printer);
        script(printer, engine);
        CBakFileV1 file(&procedures::FileProcedures());
        EXPECT_EQ(file.Open(m_v1), 0);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        RestoreResult result;
        const int code = RestoreV1(file, &result);
        return {code, SentWhole(printer, m_v1Blocks), printer.Received(), result};
    }

    void SetUp() override {
        // Kept in table order, which is what makes a digit from SentWhole a table index.
        for (const Content& c : StandardFile()) m_v2Blocks.push_back(c.bytes);
        WriteV2File(m_v2, StandardFile());
        m_v1Blocks = {Logo(300), Bytes(500, 0x60)};
        WriteV1File(m_v1, 1, m_v1Blocks[0], 1, m_v1Blocks[1]);
    }

    // Has to stay ahead of the two paths: members are initialised in order of declaration, and
    // both paths are built from the directory.
    TempDir m_dir;
    std::u16string m_v2 = m_dir.File(u"standard.bak");
    std::u16string m_v1 = m_dir.File(u"version1.bak");
    std::vector<ByteString> m_v2Blocks;
    std::vector<ByteString> m_v1Blocks;
};

// Every block whose send decides the result went whole and was answered
// with an acceptance, when the code is 0.
void ExpectZeroMeansTaken(const std::string& name, int code, const std::string& sent,
                          const std::vector<sim::ReceivedBlock>& record) {
    if (code != kRestoreOk) return;
    // Blocks 0, 1 and 8 are left out because a restore may lose them and still return 0, as the
    // write faults in Version2 show.
    for (char required : std::string("234567")) {
        EXPECT_NE(sent.find(required), std::string::npos) << name << ": block " << required << " missing";
    }
    for (const auto& r : record) {
        // Opaque blocks and blocks without an answer are passed over; of the rest, any reply other
        // than the two acceptances contradicts a code of 0.
        if (r.framed && r.complete && r.answered && r.cls != sim::BlockClass::Opaque) {
            EXPECT_TRUE(r.reply == sim::ReplyAccepted() || r.reply == sim::ReplyAcceptedShort()) << name;
        }
    }
}

TEST_F(RestoreMatrixTest, Version2) {
    const auto& b = m_v2Blocks;
    std::vector<Cell> cells = {{"clean", [](auto&, auto&) {}, kRestoreOk, "012345678"}};

    // A write that fails at each block: once, aborted, busy beyond the time-out, an unknown status.
    const std::string sentAfterWriteFault[] = {"2345678", "02345678", "01",       "012",     "01238",
                                               "012348",  "0123458",  "01234568", "01234567"};
    // Read together with the strings above. Losing the logo (0) also drops the sibling data (1),
    // but the rest goes on and the code stays 0. Losing 2 or 3 ends the restore at once. Losing
    // one of 4 to 7 skips the others up to 7, yet 8 is still sent: a failure at 4 gives "01238".
    const int codeAfterWriteFault[] = {kRestoreOk,         kRestoreOk,         kRestoreCommFailed,
                                       kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed,
                                       kRestoreCommFailed, kRestoreCommFailed, kRestoreOk};
    // In a clean run each block goes out in one write, so write k is block k.
    for (std::size_t k = 0; k < b.size(); ++k) {
        const std::string at = std::to_string(k);
        const int c = codeAfterWriteFault[k];
        cells.push_back(
            {"write" + at + "NoConnection", WriteFault(k, kEngineNoConnection), c, sentAfterWriteFault[k]});
        cells.push_back(
            {"write" + at + "ReadStatus", WriteFault(k, kEngineReadTimeout), c, sentAfterWriteFault[k]});
        // 6000 ms of busy outlasts the version-2 write time-out and 800 ms does not; if that
        // time-out moves beyond either value, these cells change their meaning.
        cells.push_back({"write" + at + "BusyBeyondTimeOut", WriteFault(k, kEngineWriteBusy, 6000), c,
                         sentAfterWriteFault[k]});
        // An aborted write ends the send with 0x7FFFFFFF, which kind 2 turns into -7.
        const int aborted =
            (k == 2 || k == 3) ? kRestoreCommFailed : (c == kRestoreOk ? kRestoreOk : kRestoreIncomplete);
        cells.push_back(
            {"write" + at + "Aborted", WriteFault(k, kEngineWriteAborted), aborted, sentAfterWriteFault[k]});
        cells.push_back({"write" + at + "BusyWithinTimeOut", WriteFault(k, kEngineWriteBusy, 800), kRestoreOk,
                         "012345678"});
        // Five bytes are taken and five reported, so the sender has to continue at byte 5 for the
        // block to arrive whole.
        cells.push_back({"write" + at + "Partial", PartialWrite(k, 5, 5), kRestoreOk, "012345678"});
        std::string allButK = "012345678";
        // Position and digit agree in this string, so erasing at k removes block k: for 4 it
        // leaves "01235678". The code is still 0, which is why the cell is marked as a lying
        // engine.
        allButK.erase(k, 1);
        cells.push_back(
            {"write" + at + "OverReported", PartialWrite(k, 5, 0x7FFFFFF0u), kRestoreOk, allButK, true});
    }

    // Reads in a clean run: 0 and 1 the settings acknowledgements, 2 and 3
    // the kind-5 replies, 4 the verdict on the network settings.
    for (std::size_t j = 0; j < 5; ++j) {
        const std::string at = std::to_string(j);
        // Just the kind-5 replies are spoiled by one bad read: read 2 answers block 4 and read 3
        // block 5. At the other reads a single fault is overcome and the whole file goes through.
        const bool kind5 = j == 2 || j == 3;
        const std::string failed = j == 2 ? "012348" : "0123458";
        cells.push_back({"read" + at + "NoConnection", ReadFault(j, kEngineNoConnection),
                         kind5 ? kRestoreCommFailed : kRestoreOk, kind5 ? failed : "012345678"});
        // Two bytes with a pending status are an unfinished reply, reported for kind 5 as
        // kRestoreIncomplete, whereas a lost connection gives kRestoreCommFailed.
        cells.push_back({"read" + at + "PendingTwoBytes",
                         ReadFault(j, kEngineReadPending, ByteString{0x37, 0x5C}),
                         kind5 ? kRestoreIncomplete : kRestoreOk, kind5 ? failed : "012345678"});
        cells.push_back(
            {"read" + at + "NothingYet", ReadFault(j, kEngineReadTimeout), kRestoreOk, "012345678"});
    }

    // Replies to each block that is answered.
    const ByteString garbage{0x01, 0x02, 0x03, 0x04, 0x05};
    const ByteString shortReply{0x37, 0x20};
    ByteString longGarbage = Bytes(2000, 0xEE);
    // Bytes steps its values by 7, so they are overwritten to make each byte the same.
    for (std::size_t i = 0; i < longGarbage.size(); ++i) longGarbage[i] = 0xEE;
    // Begins with a valid acceptance and runs on for 2000 bytes. Blocks 4 and 5 accept it; 2, 3
    // and 6 do not.
    ByteString longAccept = sim::ReplyAccepted();
    (void)longAccept.append(Bytes(2000, 0x11));
    // The reply comes after the block has arrived, so the failing block is itself part of
    // failedSent: a refused block 2 leaves "012", where a failed write of it leaves "01". The
    // codes are filled in by position and have to keep the order of the column comment.
    struct Row {
        std::size_t block;
        std::string failedSent;
        int busy, refuse, silent, garbage, shortOne, tooLongGarbage, tooLongAccept;
    } rows[] = {
        // clang-format off
        // block, sent on failure, then busy, refuse, silent, garbage, short, too long garbage, too long accept
        {2, "012",
         kRestoreBusy, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed},
        {3, "0123",
         kRestoreBusy, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed, kRestoreCommFailed},
        {4, "012348",
         kRestoreNoVerdict, kRestoreNoVerdict, kRestoreCommFailed, kRestoreNoVerdict, kRestoreOk, kRestoreNoVerdict, kRestoreOk},
        {5, "0123458",
         kRestoreNoVerdict, kRestoreNoVerdict, kRestoreCommFailed, kRestoreNoVerdict, kRestoreOk, kRestoreNoVerdict, kRestoreOk},
        {6, "01234568",
         kRestoreCommFailed, kRestoreCommFailed, kRestoreNoVerdict, kRestoreNoVerdict, kRestoreNoVerdict, kRestoreNoVerdict, kRestoreNoVerdict},
        // clang-format on
    };
    for (const Row& r : rows) {
        const std::string at = "reply" + std::to_string(r.block);
        // A code of 0 means the restore went on to the end, so the row's failure string applies to
        // the other codes. For block 4, Short gives "012345678" and Busy gives "012348".
        auto sent = [&](int code) { return code == kRestoreOk ? std::string("012345678") : r.failedSent; };
        cells.push_back({at + "Busy", ReplyFault(b[r.block], ReplyKind::Busy), r.busy, sent(r.busy)});
        cells.push_back(
            {at + "Refused", ReplyFault(b[r.block], ReplyKind::Refuse), r.refuse, sent(r.refuse)});
        cells.push_back({at + "Silent", ReplyFault(b[r.block], ReplyKind::Silent), r.silent, sent(r.silent)});
        cells.push_back(
            {at + "Garbage", ReplyFault(b[r.block], ReplyKind::Custom, garbage), r.garbage, sent(r.garbage)});
        cells.push_back({at + "Short", ReplyFault(b[r.block], ReplyKind::Custom, shortReply), r.shortOne,
                         sent(r.shortOne)});
        cells.push_back({at + "TooLongGarbage", ReplyFault(b[r.block], ReplyKind::Custom, longGarbage),
                         r.tooLongGarbage, sent(r.tooLongGarbage)});
        cells.push_back({at + "TooLongAccept", ReplyFault(b[r.block], ReplyKind::Custom, longAccept),
                         r.tooLongAccept, sent(r.tooLongAccept)});
    }

    // The printer restarting in the middle of the restore.
    cells.push_back({"restartAfterSettingsData", RestartAfter(b[3]), kRestoreCommFailed, "0123"});
    // Unlike a single failed write of block 7, after which 8 still arrives, the restart costs both
    // 7 and 8.
    cells.push_back({"restartAfterNetworkSettings", RestartAfter(b[6]), kRestoreCommFailed, "0123456"});

    for (const Cell& cell : cells) {
        const Outcome o = RunV2(cell.script);
        EXPECT_EQ(o.code, cell.expected) << cell.name;
        // Setting this variable prints what each cell really gave, which helps when the expected
        // tables have to be worked out again after a change in behaviour.
        if (std::getenv("QNU_MATRIX_PRINT"))
            std::printf("%-32s %11d %s\n", cell.name.c_str(), o.code, o.sent.c_str());
        EXPECT_EQ(o.sent, cell.sent) << cell.name;
        // Checks the rule behind the table independently of the expected values, so a wrong entry
        // in a cell cannot hide a false success. A lying engine is exempt, since its block is
        // missing although the code is 0.
        if (!cell.lyingEngine) ExpectZeroMeansTaken(cell.name, o.code, o.sent, o.record);
    }
}

TEST_F(RestoreMatrixTest, Version1) {
    std::vector<Cell> cells = {{"clean", [](auto&, auto&) {}, kRestoreOk, "01"}};
    // Version 1 stops at the first failure, the logo included: a fault at write 0 leaves nothing
    // received, one at write 1 just the logo.
    const std::string sentAfterFault[] = {"", "0"};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string at = std::to_string(k);
        cells.push_back({"write" + at + "NoConnection", WriteFault(k, kEngineNoConnection),
                         kRestoreCommFailed, sentAfterFault[k]});
        cells.push_back({"write" + at + "ReadStatus", WriteFault(k, kEngineReadPending), kRestoreCommFailed,
                         sentAfterFault[k]});
        cells.push_back({"write" + at + "Aborted", WriteFault(k, kEngineWriteAborted), kRestoreIncomplete,
                         sentAfterFault[k]});
        // The version-1 time-out is shorter than that of version 2: 1200 ms of busy already fails,
        // while 900 ms is still waited out.
        cells.push_back({"write" + at + "BusyBeyondTimeOut", WriteFault(k, kEngineWriteBusy, 1200),
                         kRestoreCommFailed, sentAfterFault[k]});
        cells.push_back(
            {"write" + at + "BusyWithinTimeOut", WriteFault(k, kEngineWriteBusy, 900), kRestoreOk, "01"});
        cells.push_back({"write" + at + "Partial", PartialWrite(k, 5, 5), kRestoreOk, "01"});
        // The falsely reported block is missing and the other arrives, so a lie about block 0
        // leaves "1".
        cells.push_back({"write" + at + "OverReported", PartialWrite(k, 5, 0x7FFFFFF0u), kRestoreOk,
                         k == 0 ? "1" : "0", true});
    }
    for (const Cell& cell : cells) {
        const Outcome o = RunV1(cell.script);
        EXPECT_EQ(o.code, cell.expected) << cell.name;
        if (std::getenv("QNU_MATRIX_PRINT"))
            std::printf("%-32s %11d %s\n", cell.name.c_str(), o.code, o.sent.c_str());
        EXPECT_EQ(o.sent, cell.sent) << cell.name;
        // Both blocks are required in version 1, so a plain comparison takes the place of
        // ExpectZeroMeansTaken.
        if (o.code == kRestoreOk && !cell.lyingEngine) {
            EXPECT_EQ(o.sent, "01") << cell.name;
        }
    }
}

// The result record beside the code: the part whose failure decided it, how
// the printer failed, and how many of the file's parts it took all the same.
TEST_F(RestoreMatrixTest, TheResultRecordNamesThePartThatFailedAndHow) {
    using P = RestorePart;
    using F = RestoreFault;
    const auto& b = m_v2Blocks;
    // The index is the table position of the block that decided the result, or -1 when none did.
    // Taken counts the blocks accepted and not those received, so a refused block is left out
    // although it arrived whole.
    struct Row {
        std::string name;
        bool version1;
        Script script;
        P part;
        F fault;
        int index, taken, total;
    };
    // A lost network write fails block 6 and skips 7, which leaves 9 - 2 = 7 taken. A refused
    // certificate fails 5 and skips 6 and 7, leaving 6. An engine that stays busy past the
    // time-out counts as NoAnswer; Busy stands for a printer that replies so.
    const Row rows[] = {
        {"clean", false, [](auto&, auto&) {}, P::None, F::None, -1, 9, 9},
        {"networkWriteLost", false, WriteFault(6, kEngineNoConnection), P::NetworkSettings, F::ConnectionLost,
         6, 7, 9},
        {"networkWriteBusy", false, WriteFault(6, kEngineWriteBusy, 6000), P::NetworkSettings, F::NoAnswer, 6,
         7, 9},
        {"networkRefused", false, ReplyFault(b[6], ReplyKind::Refuse), P::NetworkSettings, F::Refused, 6, 7,
         9},
        {"networkSilent", false, ReplyFault(b[6], ReplyKind::Silent), P::NetworkSettings, F::NoAnswer, 6, 7,
         9},
        {"certificateRefused", false, ReplyFault(b[5], ReplyKind::Refuse), P::Certificates, F::Refused, 5, 6,
         9},
        {"webContentsSilent", false, ReplyFault(b[4], ReplyKind::Silent), P::WebContents, F::NoAnswer, 4, 5,
         9},
        {"webContentsReplyLost", false, ReadFault(2, kEngineNoConnection), P::WebContents, F::ConnectionLost,
         4, 5, 9},
        {"settingsImageBusy", false, ReplyFault(b[2], ReplyKind::Busy), P::PrinterSettings, F::Busy, 2, 2, 9},
        {"settingsDataRefused", false, ReplyFault(b[3], ReplyKind::Refuse), P::PrinterSettings, F::Refused, 3,
         3, 9},
        // The printer restarts after the network settings: the next write finds no connection.
        {"restartAfterNetworkSettings", false, RestartAfter(b[6]), P::PrinterSettings, F::ConnectionLost, 7,
         7, 9},
        // A logo that failed is forgotten once settings data is taken, as the code is (the
        // sibling data between them was skipped).
        {"logoLostThenTaken", false, WriteFault(0, kEngineNoConnection), P::None, F::None, -1, 7, 9},
        {"v1SettingsLost", true, WriteFault(1, kEngineNoConnection), P::PrinterSettings, F::ConnectionLost, 1,
         1, 2},
        {"v1LogoBusy", true, WriteFault(0, kEngineWriteBusy, 1200), P::Logo, F::NoAnswer, 0, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome o = row.version1 ? RunV1(row.script) : RunV2(row.script);
        // Ties the record to the code in both directions: a part is named exactly when the code is
        // not kRestoreOk.
        EXPECT_EQ(o.code == kRestoreOk, row.part == P::None);
        EXPECT_EQ(o.result.failedPart, row.part);
        EXPECT_EQ(o.result.fault, row.fault);
        EXPECT_EQ(o.result.failedIndex, row.index);
        EXPECT_EQ(o.result.partsTaken, row.taken);
        EXPECT_EQ(o.result.partsTotal, row.total);
    }
}

// The name a failure message gives each kind of block: the host's further
// data (kind 5, sub-id 3) sits beside certificates and web contents in the
// file but is neither.
TEST(RestorePartOfKind, EachBlockIsNamedAsTheTechnicianKnowsIt) {
    using P = RestorePart;
    // Sub-ids matter for kinds 4 and 5, where one kind covers different parts. Kind 7, which the
    // files here do not use, has no part and gives None.
    const struct {
        std::uint8_t kind, subId;
        P part;
    } rows[] = {
        {1, 1, P::Logo},
        {2, 2, P::PrinterSettings},
        {3, 1, P::PrinterSettings},
        {4, 1, P::PrinterSettings},
        {4, 2, P::NetworkSettings},
        {5, 1, P::Certificates},
        {5, 2, P::WebContents},
        {5, 3, P::PrinterSettings},
        {6, 1, P::PrinterSettings},
        {7, 1, P::None},
    };
    for (const auto& row : rows) {
        // The casts to int make a failure print numbers; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(PartOfKind(row.kind, row.subId), row.part)
            << "kind " << int(row.kind) << " sub-id " << int(row.subId);
    }
}

}  // namespace
}  // namespace qnu::test
