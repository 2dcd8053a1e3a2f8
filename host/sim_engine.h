// The simulated communication engine: the host's printer connection
// (host::ICommEngine) to a PrinterModel, on the platform clock. Reads and
// writes wait as an engine does (a read with nothing to give waits its wait
// value and answers kEngineReadTimeout), the printer being down (restarting)
// answers kEngineNoConnection, and every call can be scripted to fail.
//
// Scripting, checked in this order for each call:
//   1. a fault for that call number (FailWrite / FailRead, 0-based, counting
//      every write or read made through this engine);
//   2. the script function (ScriptWrites / ScriptReads), which may answer
//      std::nullopt to let the call through;
//   3. the printer: down → kEngineNoConnection; else the call is served.
// A write outcome says what the printer takes (`taken`, default: all for
// status 0, nothing otherwise), what the engine reports (`reported`, default:
// taken; larger than offered is allowed, to test that callers clamp) and how
// long the call takes. A read outcome says the status, the bytes it places
// (default: what the printer has ready) and the count it reports.
//
// Entry points after the table pointer (+0x14 … +0x48) are plain functions
// with no context argument: they act on the current engine (Current(): the
// last one constructed or made current; destroying it makes the one current
// before it current again). Which of them exist is the
// configuration's; the device-information query (+0x18) fills a zeroed block
// with the configured connection kind, port name and interface name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "host_side.h"
#include "printer_model.h"
#include "qnu/byte_string.h"

namespace qnu::sim {

struct EngineConfig {
    // +0x04 and the entry points it announces.
    bool hasEntryPoints = true;
    bool reconnectStep1 = true;              // +0x14
    bool reconnectStep2 = true;              // +0x18, the device-information query
    bool reconnectStep3 = true;              // +0x34
    bool preRestore = true;                  // +0x44
    bool probe = true;                       // +0x48
    std::u16string connectionKind = u"NET";  // "NET", "BT", "USB", …
    std::u16string portName = u"tcp:192.168.192.168";
    std::u16string interfaceName = u"";
    // Transfer rate of writes (0: instant). A write of n bytes takes
    // n * 1000 / bytesPerSecond ms of the clock.
    std::uint32_t bytesPerSecond = 0;
    // What a negative wait means to this engine: wait this long.
    std::uint32_t defaultWaitMs = 1000;
};

struct WriteCall {
    std::size_t index;     // 0-based write number
    std::uint32_t length;  // bytes offered
    std::int32_t waitMs;
    std::uint32_t nowMs;
    const std::uint8_t* data;
};
struct WriteOutcome {
    std::uint32_t status = host::kEngineOk;
    std::optional<std::uint32_t> taken;     // bytes the printer takes (≤ offered)
    std::optional<std::uint32_t> reported;  // bytes reported written
    std::uint32_t delayMs = 0;              // time the call takes
};
using WriteScript = std::function<std::optional<WriteOutcome>(const WriteCall&)>;

struct ReadCall {
    std::size_t index;  // 0-based read number
    std::uint32_t capacity;
    std::int32_t waitMs;
    std::uint32_t nowMs;
};
struct ReadOutcome {
    std::uint32_t status = host::kEngineOk;
    std::optional<ByteString> bytes;        // nullopt: what the printer has ready
    std::optional<std::uint32_t> reported;  // count reported placed
    std::uint32_t delayMs = 0;
};
using ReadScript = std::function<std::optional<ReadOutcome>(const ReadCall&)>;

// Entry points of the engine, by their offsets.
enum class EntryPoint { ReconnectStep1, ReconnectStep2, ReconnectStep3, PreRestore, Probe };

class SimHost;

class SimEngine final : public host::ICommEngine {
public:
    explicit SimEngine(PrinterModel& printer, EngineConfig config = {});
    ~SimEngine();
    SimEngine(const SimEngine&) = delete;
    SimEngine& operator=(const SimEngine&) = delete;

    // The engine the entry points act on.
    static SimEngine* Current() noexcept;
    void MakeCurrent() noexcept { s_current.store(this); }

    // --- ICommEngine ---
    void Reserved0() override {}
    std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                       std::int32_t waitMs) override;
    std::uint32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                        std::int32_t waitMs) override;
    void Clear() override;
    void Reserved4() override {}
    void Reserved5() override {}
    std::uint32_t Claim(int claim) override;
    void Reset() override;
    // 0, with value 0 while the printer is up and 1 while it is down.
    std::uint32_t Status(std::uint32_t* value) override;

    // --- script ---
    void FailWrite(std::size_t callIndex, WriteOutcome outcome);
    void FailRead(std::size_t callIndex, ReadOutcome outcome);
    void ScriptWrites(WriteScript script);
    void ScriptReads(ReadScript script);
    // Writes answer kEngineWriteBusy (taking nothing) until the clock reaches `untilMs`.
    void BusyWritesUntil(std::uint32_t untilMs);
    // Forces an entry point's result (nullopt: back to the printer's state).
    void SetEntryPointResult(EntryPoint which, std::optional<int> result);
    void SetConnectionKind(std::u16string kind);

    // --- record ---
    std::size_t Writes() const;
    std::size_t Reads() const;
    std::size_t Clears() const;
    std::size_t Calls(EntryPoint which) const;
    bool Claimed() const;
    PrinterModel& Printer() noexcept { return m_printer; }
    EngineConfig Config() const;

private:
    static int QNU_HOST_STDCALL EntryReconnectStep1(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL EntryReconnectStep2(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL EntryReconnectStep3();
    static int QNU_HOST_STDCALL EntryPreRestore();
    static int QNU_HOST_STDCALL EntryProbe(host::DeviceInfoBlock* block);
    int OnEntry(EntryPoint which, host::DeviceInfoBlock* fill);
    void ApplyConfigLocked();

    PrinterModel& m_printer;
    mutable std::mutex m_mutex;
    EngineConfig m_config;
    std::map<std::size_t, WriteOutcome> m_writeFaults;
    std::map<std::size_t, ReadOutcome> m_readFaults;
    WriteScript m_writeScript;
    ReadScript m_readScript;
    std::map<EntryPoint, int> m_entryResults;
    std::map<EntryPoint, std::size_t> m_entryCalls;
    std::size_t m_writes = 0;
    std::size_t m_reads = 0;
    std::size_t m_clears = 0;
    bool m_claimed = false;
    SimEngine* m_previous = nullptr;

    static std::atomic<SimEngine*> s_current;
};

// Plugs `engine` and its printer into `host`: the context's engine, the
// context's connection (kind, port and interface name as the engine reports
// them), and the printer's current settings in the host's printer-settings
// document (accessor 0), so the host shows what the printer holds.
void ConnectPrinter(SimHost& host, SimEngine& engine);

}  // namespace qnu::sim
