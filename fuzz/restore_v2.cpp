// A version-2 restore (CBakFileV2Restore::Run, the password step, the verdict
// wait, the error-log fetch, the dumps) against a communication engine whose
// every status, reply, read size and write size comes from the input, on a
// virtual clock. Besides not crashing, the restore must end within a bounded
// virtual time and number of engine calls, and may report success (0) only
// when every reply that decides the result was an acceptance.
//
// Input: a few bytes that shape the table, the blocks, the password and the
// host, then the engine's answers, drawn as the restore asks. Once the input
// is used up the engine reports a lost connection to everything.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/device_bytes.h"
#include "diag/debug_log.h"
#include "host_interface/host_interface.h"
#include "platform/clock.h"
#include "procedures/restore_v2.h"
#include "sim_documents.h"
#include "sim_profiles.h"
#include "support/host_bridge.h"

// The module reaches the simulated host's document through its own
// declarations (tests/support/ubsan.supp says why the vptr check is off there).
extern "C" const char* __ubsan_default_options() {
    return "suppressions=" QNU_SOURCE_DIR "/tests/support/ubsan.supp";
}

namespace {

using namespace qnu;


void Check(bool condition) {
    if (!condition) std::abort();
}

// Far beyond what a restore of a few small blocks may take: the longest waits
// are 3 x 200 s per network-settings block, 20 s of busy retries with up to
// 5 x 15 s of reply waits each, and the 45 s settle phase.
constexpr std::uint64_t kVirtualLimitMs = 6ull * 3600 * 1000;
constexpr std::uint64_t kCallLimit = 200000;

// The virtual clock, with the bound that tells a hang.
class FuzzClock final : public platform::Clock {
public:
    std::uint32_t NowMs() override {
        Check(++m_readings < 10 * kCallLimit);
        return m_clock.NowMs();
    }
    void SleepMs(std::uint32_t ms) override {
        m_clock.SleepMs(ms);
        Check(m_clock.ElapsedMs() < kVirtualLimitMs);
    }
    platform::LocalTime Now() override { return m_clock.Now(); }
    std::int64_t CalendarSeconds() override { return m_clock.CalendarSeconds(); }

private:
    platform::VirtualClock m_clock;
    std::uint64_t m_readings = 0;
};

struct ReadEvent {
    std::size_t entry;  // the table entry being sent when it happened
    std::uint32_t status;
    std::string bytes;  // what the restore could see of it
};

class FuzzEngine;
FuzzEngine* g_engine = nullptr;

class FuzzEngine final : public host::ICommEngine {
public:
    FuzzEngine(FuzzedDataProvider& input, std::u16string connection, bool entryPoints)
        : m_input(input), m_connection(std::move(connection)) {
        g_engine = this;
        m_hasEntryPoints = entryPoints ? 1 : 0;
        if (entryPoints) m_reconnectStep2 = &DeviceInfo;
    }
    ~FuzzEngine() { g_engine = nullptr; }

    void Reserved0() override {}
    std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                       std::int32_t waitMs) override {
        Count();
        *placed = 0;
        if (m_input.remaining_bytes() == 0) {
            m_reads.push_back({m_entry, host::kEngineNoConnection, {}});
            return host::kEngineNoConnection;
        }
        Take(waitMs);
        static constexpr std::uint32_t kStatuses[] = {
            host::kEngineOk,          host::kEngineOk,           host::kEngineReadTimeout,
            host::kEngineReadPending, host::kEngineNoConnection, host::kEngineStatusUnset,
            host::kEngineWriteBusy,
        };
        const std::uint8_t which = m_input.ConsumeIntegral<std::uint8_t>();
        const std::uint32_t status =
            which < 240 ? kStatuses[which % std::size(kStatuses)] : m_input.ConsumeIntegral<std::uint32_t>();
        std::string bytes;
        switch (m_input.ConsumeIntegralInRange<int>(0, 6)) {
            case 0:
            case 1:
                bytes = std::string("\x37\x5C\x30\x00", 4);  // accepted
                break;
            case 2:
                bytes = std::string("\x37\x20\x00", 3);  // accepted, short form
                break;
            case 3:
                bytes = std::string("\x37\x5C\x31\x00", 4);  // busy, or refused
                break;
            case 4:
                break;  // nothing
            default:
                bytes = m_input.ConsumeRandomLengthString(600);
                break;
        }
        // A size as the engine reports it, at times more than it placed or than
        // the buffer holds; the restore may look at no more than the buffer.
        std::uint32_t reported = static_cast<std::uint32_t>(bytes.size());
        if (m_input.ConsumeIntegralInRange<int>(0, 15) == 0)
            reported = m_input.ConsumeIntegral<std::uint32_t>();
        const std::uint32_t filled = std::min(reported, length);
        bytes.resize(filled, '\0');
        if (filled) std::memcpy(buffer, bytes.data(), filled);
        *placed = reported;
        m_reads.push_back({m_entry, status, bytes});
        return status;
    }
    std::uint32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                        std::int32_t waitMs) override {
        Count();
        *written = 0;
        // Every byte handed in must be there to read.
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + p[i]);
        m_sink += sum;
        if (m_input.remaining_bytes() == 0) return host::kEngineNoConnection;
        Take(waitMs);
        static constexpr std::uint32_t kStatuses[] = {
            host::kEngineOk, host::kEngineOk,           host::kEngineOk,           host::kEngineWriteBusy,
            host::kEngineOk, host::kEngineWriteAborted, host::kEngineNoConnection,
        };
        const std::uint32_t status =
            kStatuses[m_input.ConsumeIntegralInRange<std::size_t>(0, std::size(kStatuses) - 1)];
        switch (m_input.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
                *written = m_input.ConsumeIntegralInRange<std::uint32_t>(0, length);  // part of it
                break;
            case 1:
                *written = m_input.ConsumeIntegral<std::uint32_t>();  // more than was given, at times
                break;
            default:
                *written = length;
                break;
        }
        return status;
    }
    void Clear() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    std::uint32_t Claim(int) override { return host::kEngineOk; }
    void Reset() override {}
    std::uint32_t Status(std::uint32_t* value) override {
        if (value) *value = 1;
        return host::kEngineOk;
    }

    void NextEntry() { ++m_entry; }
    const std::vector<ReadEvent>& Reads() const { return m_reads; }

private:
    static int QNU_STDCALL DeviceInfo(host::DeviceInfoBlock* block) {
        if (!g_engine || !block) return 1;
        const std::u16string& kind = g_engine->m_connection;
        std::copy(kind.begin(), kind.end(), block->m_connectionKind);
        return 0;
    }
    void Count() { Check(++m_calls < kCallLimit); }
    // The engine's own time for the call: up to its wait.
    void Take(std::int32_t waitMs) {
        const std::uint32_t most = waitMs < 0 ? 1000u : static_cast<std::uint32_t>(waitMs);
        platform::SleepMs(m_input.ConsumeIntegralInRange<std::uint32_t>(0, most));
    }

    FuzzedDataProvider& m_input;
    std::u16string m_connection;
    std::size_t m_entry = 0;
    std::uint64_t m_calls = 0;
    std::uint8_t m_sink = 0;
    std::vector<ReadEvent> m_reads;
};

void QNU_BAKAPI OnProgress(int, std::intptr_t user) {
    reinterpret_cast<FuzzEngine*>(user)->NextEntry();
}

// The last read while entry `i` was being sent, when it delivered a whole
// reply (status 0): what decided that entry.
std::optional<std::string> DecidingReply(const std::vector<ReadEvent>& reads, std::size_t i) {
    const ReadEvent* last = nullptr;
    for (const ReadEvent& r : reads) {
        if (r.entry == i) last = &r;
    }
    if (!last || last->status != host::kEngineOk) return std::nullopt;
    return last->bytes;
}

ByteString JsonBlock(FuzzedDataProvider& input) {
    std::string json;
    if (input.ConsumeBool()) {
        json = input.ConsumeRandomLengthString(200);
    } else {
        json = "{\"Setting\":{\"NwTcpip\":{\"IpAddress\":\"10.0.0.1\"}";
        if (input.ConsumeBool())
            json += ",\"NwDevInfo\":{\"NewPassword\":\"" + input.ConsumeRandomLengthString(140) + "\"}";
        if (input.ConsumeBool())
            json += ",\"CertCfg\":{\"SelfSignedCertUpdate\":{\"CommonName\":\"p.local\"}}";
        json += "}}";
    }
    ByteString block;
    (void)device::AddJsonSettingsHeader(json, block);
    return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI");
    static const bool quiet = [] {
        // Dumps are made but never written: no such folder.
        diag::CDebugLog::SetSharedFolderForTesting(u"/nonexistent/qnu-fuzz");
        return true;
    }();
    (void)quiet;

    FuzzedDataProvider input(data, size);
    const std::size_t n = input.ConsumeIntegralInRange<std::size_t>(1, 6);
    std::vector<ContentEntry> table;
    std::vector<ByteString> blocks;
    bool commonName = false;
    for (std::size_t i = 0; i < n; ++i) {
        ContentEntry e;
        e.m_kind = input.ConsumeIntegralInRange<std::uint8_t>(1, 7);
        e.m_subId = e.m_kind == bak::kKindPrinterSettings && input.ConsumeBool()
                      ? bak::kSubIdNetworkSettings
                      : input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
        ByteString block;
        if (e.m_kind == bak::kKindPrinterSettings) {
            block = JsonBlock(input);
        } else {
            (void)block.append(input.ConsumeRandomLengthString(64));
        }
        if (e.m_kind == bak::kKindPrinterSettings && e.m_subId == bak::kSubIdNetworkSettings &&
            procedures::CommonNameFlag(block)) {
            commonName = true;
        }
        e.m_length = static_cast<std::uint32_t>(block.size());
        table.push_back(e);
        blocks.push_back(std::move(block));
    }
    table.push_back({0, 0, 0});
    const std::string password = input.ConsumeBool() ? input.ConsumeRandomLengthString(60) : std::string();
    const bool withDocument = input.ConsumeBool();
    const bool workAccessor = input.ConsumeBool();
    const bool entryPoints = input.ConsumeBool();
    static const std::u16string kConnections[] = {u"NET", u"BT", u"USB", u""};
    const std::u16string connection = kConnections[input.ConsumeIntegralInRange<int>(0, 3)];

    FuzzClock clock;
    platform::ScopedClock scoped(clock);
    sim::SimPrinterSettingsDocument document(profile);
    if (!workAccessor) document.SetAccessorResult(sim::host::kAccessorWork, 0);
    FuzzEngine engine(input, connection, entryPoints);

    procedures::CBakFileV2Restore restore;
    restore.Setup(&engine, &OnProgress, reinterpret_cast<std::intptr_t>(&engine), 10, 60);
    restore.Configure(withDocument ? test::AsModule(&document) : nullptr, password, commonName);
    const int r = restore.Run(table, blocks);

    Check(r == procedures::kRestoreOk || r == procedures::kRestoreBadArgument ||
          r == procedures::kRestoreUnsupported || r == procedures::kRestoreCommFailed ||
          r == procedures::kRestoreNoVerdict || r == procedures::kRestoreBusy ||
          r == procedures::kRestoreStatusFailed || r == procedures::kRestoreIncomplete);
    if (r != procedures::kRestoreOk) return 0;

    // Success: every settings block was acknowledged, and every entry after the
    // last one that could make up for an earlier failure (kind 1 or 2) passed.
    const auto& reads = engine.Reads();
    std::size_t resets = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i].m_kind == bak::kKindLogo || table[i].m_kind == bak::kKindSettingsData)
            resets = i + 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const ContentEntry& e = table[i];
        const auto reply = DecidingReply(reads, i);
        if (e.m_kind == bak::kKindSettingsData) {
            Check(reply &&
                  (*reply == std::string("\x37\x5C\x30\x00", 4) || *reply == std::string("\x37\x20\x00", 3)));
        }
        if (i < resets) continue;
        Check(e.m_kind <= bak::kKindSiblingData);
        if (e.m_kind == bak::kKindPrinterSettings && e.m_subId == bak::kSubIdNetworkSettings) {
            Check(reply && reply->size() == 4 && (*reply)[2] == 0x30);
        }
        if (e.m_kind == bak::kKindCertificate) {
            Check(reply && (reply->size() < 3 || (*reply)[2] == 0x30));
        }
    }
    return 0;
}
