/*
 * Plays the host's side of a printer connection by passing bytes between its caller and a printer
 * model. Each write or read takes a call number under the mutex, looks for a planned outcome, then
 * acts on the printer with the mutex released. Waits and transfer times are spent as sleeps on the
 * platform clock, so what a caller sees depends on when it calls. The plain-function entry points
 * find their engine through one shared atomic pointer and then go through a common handler that
 * counts them and picks their result.
 */
#include "sim_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "sim_host.h"

namespace qnu::sim {
namespace {

constexpr int kEntryFailed = 1;

// Compares clock values across the 32-bit wrap by the sign of their difference: a = 5 and b =
// 0xFFFFFFFB differ by 10, so a is later. Equal times are not later, and the order holds only
// while the two are less than 2^31 ms apart.
bool Later(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) > 0;
}

// Cuts the text to fit and always ends it with a null: with capacity 4, "ABCDE" becomes "ABC". The
// capacity must be at least 1, as capacity - 1 is unsigned.
void CopyText(char16_t* to, std::size_t capacity, const std::u16string& text) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, to);
    to[n] = u'\0';
}

}  // namespace

std::atomic<SimEngine*> SimEngine::s_current{nullptr};

SimEngine::SimEngine(PrinterModel& printer, EngineConfig config)
    : m_printer(printer), m_config(std::move(config)) {
    // The function pointers are set before the exchange below makes the engine reachable through
    // Current(), so no lock is needed here.
    ApplyConfigLocked();
    m_previous = s_current.exchange(this);
}

SimEngine::~SimEngine() {
    // compare_exchange_strong needs a variable it can overwrite on failure, hence the copy of
    // this. If another engine is current by now, the exchange fails and that one stays current.
    SimEngine* self = this;
    s_current.compare_exchange_strong(self, m_previous);
}

SimEngine* SimEngine::Current() noexcept {
    return s_current.load();
}

// An entry point that is configured away becomes a null pointer, which is how the host side sees
// that it is absent.
void SimEngine::ApplyConfigLocked() {
    m_hasEntryPoints = m_config.hasEntryPoints ? 1 : 0;
    m_reconnectStep1 = m_config.reconnectStep1 ? &EntryReconnectStep1 : nullptr;
    m_reconnectStep2 = m_config.reconnectStep2 ? &EntryReconnectStep2 : nullptr;
    m_reconnectStep3 = m_config.reconnectStep3 ? &EntryReconnectStep3 : nullptr;
    m_preRestore = m_config.preRestore ? &EntryPreRestore : nullptr;
    m_probe = m_config.probe ? &EntryProbe : nullptr;
}

// --- ICommEngine -------------------------------------------------------------

std::uint32_t SimEngine::Write(const void* data, std::uint32_t length, std::uint32_t* written,
                               std::int32_t waitMs) {
    if (written) *written = 0;
    std::optional<WriteOutcome> outcome;
    {
        std::unique_lock lock(m_mutex);
        // The call number is used up even when the call then fails, so fault numbers count failed
        // and refused writes too.
        const WriteCall call{m_writes++, length, waitMs, platform::NowMs(),
                             static_cast<const std::uint8_t*>(data)};
        if (auto it = m_writeFaults.find(call.index); it != m_writeFaults.end()) {
            outcome = it->second;
        } else if (m_writeScript) {
            // The script is copied and run without the lock, so it may call this engine's own
            // methods, which lock the same non-recursive mutex.
            WriteScript script = m_writeScript;
            lock.unlock();
            outcome = script(call);
        }
    }
    // Only a write without a planned outcome depends on the printer being up; a planned one is
    // carried out in either state.
    if (!outcome) {
        if (!m_printer.IsUp()) {
            platform::SleepMs(waitMs < 0 ? m_config.defaultWaitMs : static_cast<std::uint32_t>(waitMs));
            return host::kEngineNoConnection;
        }
        outcome = WriteOutcome{};
    }

    // With 100 bytes offered, a plain success takes 100, an error status takes 0, and a planned
    // count of 150 is cut to 100, so the printer never reads past the caller's data.
    const std::uint32_t taken =
        std::min(length, outcome->taken.value_or(outcome->status == host::kEngineOk ? length : 0));
    std::uint32_t delay = outcome->delayMs;
    if (m_config.bytesPerSecond != 0) {
        // The product is formed in 64 bits because 5,000,000 bytes times 1000 no longer fits in
        // 32. At 10,000 bytes per second, 1,500 bytes add 150 ms; the division rounds down, so 5
        // bytes add nothing.
        delay +=
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(taken) * 1000 / m_config.bytesPerSecond);
    }
    // The sleep comes before the hand-over, so the printer gets the bytes at the end of the
    // transfer time.
    if (delay) platform::SleepMs(delay);
    if (taken && data) m_printer.Take(data, taken);
    if (written) *written = outcome->reported.value_or(taken);
    return outcome->status;
}

std::uint32_t SimEngine::Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                              std::int32_t waitMs) {
    if (placed) *placed = 0;
    const std::uint32_t wait = waitMs < 0 ? m_config.defaultWaitMs : static_cast<std::uint32_t>(waitMs);
    std::optional<ReadOutcome> outcome;
    {
        std::unique_lock lock(m_mutex);
        const ReadCall call{m_reads++, length, waitMs, platform::NowMs()};
        if (auto it = m_readFaults.find(call.index); it != m_readFaults.end()) {
            outcome = it->second;
        } else if (m_readScript) {
            ReadScript script = m_readScript;
            lock.unlock();
            outcome = script(call);
        }
    }
    if (!m_printer.IsUp() && !outcome) {
        platform::SleepMs(wait);
        return host::kEngineNoConnection;
    }
    // Reached by planned reads even while the printer is down, and always before any answer is
    // looked at or taken.
    m_printer.Ask();

    if (outcome) {
        if (outcome->delayMs) platform::SleepMs(outcome->delayMs);
        std::uint32_t n = 0;
        // Planned bytes replace the printer's answer, which stays with the printer; they are cut
        // to the caller's length.
        if (outcome->bytes) {
            n = static_cast<std::uint32_t>(std::min<std::size_t>(outcome->bytes->size(), length));
            if (n && buffer) std::memcpy(buffer, outcome->bytes->data(), n);
        } else if (buffer) {
            n = static_cast<std::uint32_t>(m_printer.TakeAnswer(buffer, length));
        }
        if (placed) *placed = outcome->reported.value_or(n);
        return outcome->status;
    }

    // An engine read returns as soon as data is there, or after its wait.
    std::uint32_t readyAt = 0;
    const std::size_t pending = m_printer.AnswerPending(&readyAt);
    const std::uint32_t now = platform::NowMs();
    // With now = 1000 and wait = 200, an answer ready at 1150 is served after 150 ms and one ready
    // at 1200 is still in time, but one ready at 1201 costs the full 200 ms and times out.
    if (pending == 0 || Later(readyAt, now + wait)) {
        if (wait) platform::SleepMs(wait);
        return host::kEngineReadTimeout;
    }
    if (Later(readyAt, now)) platform::SleepMs(readyAt - now);
    // Without a buffer nothing is taken from the printer, and the read ends as a timeout.
    const std::size_t n = buffer ? m_printer.TakeAnswer(buffer, length) : 0;
    if (placed) *placed = static_cast<std::uint32_t>(n);
    return n ? host::kEngineOk : host::kEngineReadTimeout;
}

void SimEngine::Clear() {
    {
        std::lock_guard lock(m_mutex);
        ++m_clears;
    }
    m_printer.BeginBlock();
}

std::uint32_t SimEngine::Claim(int claim) {
    std::lock_guard lock(m_mutex);
    m_claimed = claim != 0;
    return host::kEngineOk;
}

void SimEngine::Reset() {
    m_printer.Flush();
}

// The call itself succeeds even while the printer is down; only the value tells the two states
// apart.
std::uint32_t SimEngine::Status(std::uint32_t* value) {
    if (value) *value = m_printer.IsUp() ? 0 : 1;
    return host::kEngineOk;
}

// --- script ----------------------------------------------------------------------

void SimEngine::FailWrite(std::size_t callIndex, WriteOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_writeFaults[callIndex] = outcome;
}

void SimEngine::FailRead(std::size_t callIndex, ReadOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_readFaults[callIndex] = std::move(outcome);
}

void SimEngine::ScriptWrites(WriteScript script) {
    std::lock_guard lock(m_mutex);
    m_writeScript = std::move(script);
}

void SimEngine::ScriptReads(ReadScript script) {
    std::lock_guard lock(m_mutex);
    m_readScript = std::move(script);
}

// Takes the place of any write script set before. The refusals cost no time, so the clock must
// move on by other means; a write at exactly untilMs goes through to the printer check.
void SimEngine::BusyWritesUntil(std::uint32_t untilMs) {
    ScriptWrites([untilMs](const WriteCall& call) -> std::optional<WriteOutcome> {
        if (Later(untilMs, call.nowMs)) return WriteOutcome{host::kEngineWriteBusy, 0u, 0u, 0};
        return std::nullopt;
    });
}

void SimEngine::SetEntryPointResult(EntryPoint which, std::optional<int> result) {
    std::lock_guard lock(m_mutex);
    if (result) {
        m_entryResults[which] = *result;
    } else {
        m_entryResults.erase(which);
    }
}

void SimEngine::SetConnectionKind(std::u16string kind) {
    std::lock_guard lock(m_mutex);
    m_config.connectionKind = std::move(kind);
}

// --- record ------------------------------------------------------------------------

std::size_t SimEngine::Writes() const {
    std::lock_guard lock(m_mutex);
    return m_writes;
}
std::size_t SimEngine::Reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}
std::size_t SimEngine::Clears() const {
    std::lock_guard lock(m_mutex);
    return m_clears;
}
// An entry point that was never called has no map entry and counts as 0.
std::size_t SimEngine::Calls(EntryPoint which) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entryCalls.find(which);
    return it == m_entryCalls.end() ? 0 : it->second;
}
bool SimEngine::Claimed() const {
    std::lock_guard lock(m_mutex);
    return m_claimed;
}

EngineConfig SimEngine::Config() const {
    std::lock_guard lock(m_mutex);
    return m_config;
}

// Works from a copy of the configuration, so a later SetConnectionKind reaches the
// device-information query but not the connection set here.
void ConnectPrinter(SimHost& host, SimEngine& engine) {
    const EngineConfig config = engine.Config();
    ConnectionSpec connection;
    connection.kind = config.connectionKind;
    connection.port = config.portName;
    connection.interfaceName = config.interfaceName;
    host.Context().SetConnection(connection);
    host.Context().SetEngine(&engine);
    engine.Printer().UseSettingsOf(host.PrinterSettings().Current());
}

// --- entry points --------------------------------------------------------------------

int SimEngine::OnEntry(EntryPoint which, host::DeviceInfoBlock* fill) {
    std::u16string kind, port, name;
    {
        std::lock_guard lock(m_mutex);
        ++m_entryCalls[which];
        // A forced result wins over the printer's state and returns before the block is filled, so
        // even a forced 0 leaves the block as it was. The call is counted either way.
        if (auto it = m_entryResults.find(which); it != m_entryResults.end()) return it->second;
        kind = m_config.connectionKind;
        port = m_config.portName;
        name = m_config.interfaceName;
    }
    if (!m_printer.IsUp()) return kEntryFailed;
    if (fill) {
        CopyText(fill->m_connectionKind, std::size(fill->m_connectionKind), kind);
        CopyText(fill->m_portName, std::size(fill->m_portName), port);
        CopyText(fill->m_interfaceName, std::size(fill->m_interfaceName), name);
    }
    return 0;
}

// The block is ignored here and in the probe; only step 2 passes it on to be filled. With no
// current engine, every entry point answers kEntryFailed.
int QNU_HOST_STDCALL SimEngine::EntryReconnectStep1(host::DeviceInfoBlock*) {
    SimEngine* e = Current();
    return e ? e->OnEntry(EntryPoint::ReconnectStep1, nullptr) : kEntryFailed;
}

int QNU_HOST_STDCALL SimEngine::EntryReconnectStep2(host::DeviceInfoBlock* block) {
    SimEngine* e = Current();
    return e ? e->OnEntry(EntryPoint::ReconnectStep2, block) : kEntryFailed;
}

int QNU_HOST_STDCALL SimEngine::EntryReconnectStep3() {
    SimEngine* e = Current();
    return e ? e->OnEntry(EntryPoint::ReconnectStep3, nullptr) : kEntryFailed;
}

int QNU_HOST_STDCALL SimEngine::EntryPreRestore() {
    SimEngine* e = Current();
    return e ? e->OnEntry(EntryPoint::PreRestore, nullptr) : kEntryFailed;
}

int QNU_HOST_STDCALL SimEngine::EntryProbe(host::DeviceInfoBlock*) {
    SimEngine* e = Current();
    return e ? e->OnEntry(EntryPoint::Probe, nullptr) : kEntryFailed;
}

}  // namespace qnu::sim
