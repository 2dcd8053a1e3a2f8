#include "tcp_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace qnu::sim {
namespace {

constexpr std::size_t kReceiveChunk = 64 * 1024;
// Answer bytes kept for the caller's reads; the printer's replies are a few bytes to a few KiB.
constexpr std::size_t kMaxBufferedAnswer = 1024 * 1024;

// A negative wait becomes the fallback, while 0 stays 0 and means no waiting: with the default
// configuration -1 gives 1000.
std::uint32_t WaitOf(std::int32_t waitMs, std::uint32_t fallback) {
    return waitMs < 0 ? fallback : static_cast<std::uint32_t>(waitMs);
}

// Looks at the first character of two text fields, so a block with just other fields set still
// counts as zeroed.
bool IsZeroed(const host::DeviceInfoBlock& block) {
    return block.m_connectionKind[0] == u'\0' && block.m_portName[0] == u'\0';
}

void CopyText(std::u16string_view text, char16_t* out, std::size_t capacity) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = u'\0';
}

}  // namespace

std::atomic<TcpEngine*> TcpEngine::s_current{nullptr};

TcpEngine::TcpEngine(TcpEngineConfig config) : m_config(std::move(config)) {
    (void)net::Startup();
    // The entry points are plain functions that receive no engine pointer; they find theirs
    // through s_current.
    m_hasEntryPoints = 1;
    m_reconnectStep1 = &TcpEngine::EntryReconnectStep1;
    m_reconnectStep2 = &TcpEngine::EntryReconnectStep2;
    m_reconnectStep3 = &TcpEngine::EntryReconnectStep3;
    m_preRestore = &TcpEngine::EntryPreRestore;
    m_probe = &TcpEngine::EntryProbe;
    // Remembers the engine it displaces so that the destructor can put it back; nested engines
    // therefore have to end newest first.
    m_previous = s_current.exchange(this);
}

TcpEngine::~TcpEngine() {
    // compare_exchange_strong overwrites its first argument on a mismatch, so it gets a local copy
    // of this. An engine that is no longer current leaves s_current as it is.
    TcpEngine* self = this;
    s_current.compare_exchange_strong(self, m_previous);
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

TcpEngine* TcpEngine::Current() noexcept {
    return s_current.load();
}

// --- ICommEngine -----------------------------------------------------------

std::uint32_t TcpEngine::Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                              std::int32_t waitMs) {
    if (placed) *placed = 0;
    std::string note;
    std::uint32_t status = host::kEngineOk;
    {
        std::lock_guard lock(m_mutex);
        ++m_counts.reads;
        if (!buffer && length) return host::kEngineNoConnection;
        // Bytes already held are served without touching the socket, even after the connection is
        // gone. An empty buffer leads to asking and waiting.
        if (m_answer.empty()) {
            if (m_socket == net::kNoSocket) {
                status = host::kEngineNoConnection;
            } else if (!m_asked && !SendPacketLocked(wire::kPacketAsk, nullptr, 0, &note)) {
                status = host::kEngineNoConnection;
            } else {
                // Stays set through a timeout, so a repeated Read goes on waiting for the same
                // answer instead of asking twice. A later Write or Clear lifts it.
                m_asked = true;
                const PumpResult r = PumpLocked(WaitOf(waitMs, m_config.defaultWaitMs), &note);
                // The buffer decides before the pump result does: bytes received just before a
                // close still make a successful read.
                if (m_answer.empty())
                    status = r == PumpResult::Closed ? host::kEngineNoConnection : host::kEngineReadTimeout;
            }
        }
        if (status == host::kEngineOk) {
            // A short read leaves the remainder for the next one: with 10 bytes held, length 4
            // places 4 and keeps 6.
            const std::size_t n = std::min<std::size_t>(length, m_answer.size());
            if (n) std::memcpy(buffer, m_answer.data(), n);
            ByteString rest(m_answer.data() + n, m_answer.size() - n);
            m_answer = std::move(rest);
            if (placed) *placed = static_cast<std::uint32_t>(n);
        }
    }
    // Note takes m_mutex itself, and that mutex is not recursive, so the guard's block has to end
    // first.
    Note(note);
    return status;
}

std::uint32_t TcpEngine::Write(const void* data, std::uint32_t length, std::uint32_t* written,
                               std::int32_t waitMs) {
    if (written) *written = 0;
    std::string note;
    std::uint32_t status = host::kEngineOk;
    {
        std::lock_guard lock(m_mutex);
        ++m_counts.writes;
        if (!data && length) return host::kEngineNoConnection;
        // A printer that closed the connection shows here, before anything is sent.
        if (m_socket != net::kNoSocket) (void)PumpLocked(0, &note);
        // Tested again because the pump may just have lost the socket.
        if (m_socket == net::kNoSocket) {
            status = host::kEngineNoConnection;
        } else if (length > 0) {
            // Only a timeout counts as busy; another failure shows in the send that follows. The
            // caller sees all or nothing: written is either length or 0.
            const net::NetResult ready = net::WaitWritable(m_socket, WaitOf(waitMs, m_config.defaultWaitMs));
            if (ready == net::NetResult::Timeout) {
                status = host::kEngineWriteBusy;
            } else if (!SendPacketLocked(wire::kPacketData, data, length, &note)) {
                status = host::kEngineNoConnection;
            } else {
                // New data calls for a new answer, so the next Read that finds the buffer empty
                // asks again.
                m_asked = false;
                if (written) *written = length;
            }
        }
    }
    Note(note);
    return status;
}

void TcpEngine::Clear() {
    std::string note;
    {
        std::lock_guard lock(m_mutex);
        ++m_counts.clears;
        // Emptied before the pump too, since PumpLocked receives nothing while the buffer is at
        // its limit and would then miss a closed connection.
        m_answer.clear();
        m_asked = false;
        if (m_socket != net::kNoSocket) {
            (void)PumpLocked(0, &note);
            // The epoch moves on once the clear packet is out. Answers still under way carry the
            // old number: after the step from 0 to 1, PumpLocked skips those stamped 0. The
            // printer has to count clears in step.
            if (m_socket != net::kNoSocket && SendPacketLocked(wire::kPacketClear, nullptr, 0, &note))
                ++m_epoch;
            // Drops what the pump above took in for the old block.
            m_answer.clear();
        }
    }
    Note(note);
}

std::uint32_t TcpEngine::Claim(int claim) {
    // Releasing a claim leaves the connection open for the next one.
    if (claim == 0) return host::kEngineOk;
    std::string note;
    bool ok = false;
    {
        std::lock_guard lock(m_mutex);
        ok = OpenLocked(&note);
    }
    Note(note);
    return ok ? host::kEngineOk : host::kEngineNoConnection;
}

void TcpEngine::Reset() {
    std::lock_guard lock(m_mutex);
    // Lighter than Clear: nothing is sent and neither the epoch nor m_asked changes, so later
    // bytes of the same answer still reach the next Read.
    m_answer.clear();
}

std::uint32_t TcpEngine::Status(std::uint32_t* value) {
    // Reports the last known state without testing the socket; a close by the printer shows once a
    // pump or a send has met it.
    if (value) *value = Connected() ? 0 : 1;
    return host::kEngineOk;
}

// --- the host's side ---------------------------------------------------------

bool TcpEngine::Open() {
    std::string note;
    bool ok = false;
    {
        std::lock_guard lock(m_mutex);
        ok = OpenLocked(&note);
    }
    Note(note);
    return ok;
}

void TcpEngine::Close() {
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

bool TcpEngine::Connected() const {
    std::lock_guard lock(m_mutex);
    return m_socket != net::kNoSocket;
}

std::u16string TcpEngine::PortName() const {
    // Each char is widened on its own, which suits ASCII host names only.
    const std::string text = "tcp:" + m_config.host + ":" + std::to_string(m_config.port);
    return std::u16string(text.begin(), text.end());
}

void TcpEngine::FillDeviceInfo(host::DeviceInfoBlock& block) const {
    // Zeroing first leaves the fields not filled below at zero. No lock is needed, as m_config
    // does not change after construction.
    std::memset(&block, 0, sizeof block);
    CopyText(u"NET", block.m_connectionKind, std::size(block.m_connectionKind));
    CopyText(PortName(), block.m_portName, std::size(block.m_portName));
    CopyText(m_config.interfaceName, block.m_interfaceName, std::size(block.m_interfaceName));
}

std::optional<std::string> TcpEngine::Query(std::string_view name, std::uint32_t timeoutMs,
                                            net::NetResult* failure) const {
    net::NetResult dummy;
    net::NetResult& why = failure ? *failure : dummy;
    net::Socket s = net::kNoSocket;
    why = net::Connect(m_config.host, m_config.port, std::min(timeoutMs, m_config.connectTimeoutMs), &s);
    if (why != net::NetResult::Ok) return std::nullopt;
    std::optional<std::string> reply;
    const ByteString packet = wire::EncodePacket(wire::kPacketQuery, name.data(), name.size());
    why = net::SendAll(s, packet.data(), packet.size(), timeoutMs);
    if (why == net::NetResult::Ok) {
        wire::PacketReader reader;
        // The deadline starts after the send, so each stage has its own limit: with the defaults
        // up to 1000 ms to connect, 5000 to send and 5000 for the reply.
        const std::uint64_t deadline = net::SteadyMs() + timeoutMs;
        std::string chunk(kReceiveChunk, '\0');
        while (!reply) {
            const std::uint64_t now = net::SteadyMs();
            if (now >= deadline) {
                why = net::NetResult::Timeout;
                break;
            }
            why = net::WaitReadable(s, static_cast<std::uint32_t>(deadline - now));
            if (why != net::NetResult::Ok) break;
            std::size_t got = 0;
            why = net::Receive(s, chunk.data(), chunk.size(), &got);
            // Nothing was delivered after all: go round again, and the deadline check ends the
            // loop in time.
            if (why == net::NetResult::Timeout) continue;
            if (why != net::NetResult::Ok) break;
            reader.Feed(chunk.data(), got);
            // Packets of other types are skipped, and a reply split over several receives stays in
            // the reader until it is whole.
            while (auto p = reader.Next()) {
                if (p->type == wire::kPacketQueryReply) {
                    reply = std::string(p->payload.view());
                    break;
                }
            }
            if (reader.Broken()) {
                why = net::NetResult::Failed;
                break;
            }
        }
    }
    net::Close(s);
    return reply;
}

bool TcpEngine::Probe() const {
    {
        std::lock_guard lock(m_mutex);
        ++m_counts.probes;
    }
    // A separate socket, used without the lock, leaves the module's connection and its current
    // block undisturbed.
    net::Socket s = net::kNoSocket;
    const net::NetResult r = net::Connect(m_config.host, m_config.port, m_config.connectTimeoutMs, &s);
    net::Close(s);
    Note(std::string("probe: ") + (r == net::NetResult::Ok ? "the printer answers" : net::NetResultName(r)));
    return r == net::NetResult::Ok;
}

void TcpEngine::SetLog(std::function<void(const std::string&)> log) {
    std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

TcpEngine::Counts TcpEngine::GetCounts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

// --- entry points ---------------------------------------------------------------

int QNU_HOST_STDCALL TcpEngine::EntryReconnectStep1(host::DeviceInfoBlock*) {
    TcpEngine* engine = Current();
    if (!engine) return 1;
    engine->Close();
    engine->Note("reconnect: the old connection is dropped");
    return 0;
}

int QNU_HOST_STDCALL TcpEngine::EntryReconnectStep2(host::DeviceInfoBlock* block) {
    TcpEngine* engine = Current();
    if (!engine || !block) return 1;
    // A block that already names a kind or a port is left untouched, and the step still returns 0.
    if (IsZeroed(*block)) engine->FillDeviceInfo(*block);
    return 0;
}

int QNU_HOST_STDCALL TcpEngine::EntryReconnectStep3() {
    TcpEngine* engine = Current();
    return engine && engine->Connected() ? 0 : 1;
}

int QNU_HOST_STDCALL TcpEngine::EntryPreRestore() {
    return Current() ? 0 : 1;
}

int QNU_HOST_STDCALL TcpEngine::EntryProbe(host::DeviceInfoBlock*) {
    TcpEngine* engine = Current();
    return engine && engine->Probe() ? 0 : 1;
}

// --- connection ---------------------------------------------------------------------

bool TcpEngine::OpenLocked(std::string* note) {
    // A connection the printer has closed (it restarted) is none: a real
    // engine's claim opens a new one rather than handing out the dead one.
    std::string lost;
    if (m_socket != net::kNoSocket && PumpLocked(0, &lost) != PumpResult::Closed && m_socket != net::kNoSocket)
        return true;
    if (!lost.empty()) lost += "; ";
    const net::NetResult r = net::Connect(m_config.host, m_config.port, m_config.connectTimeoutMs, &m_socket);
    if (r != net::NetResult::Ok) {
        ++m_counts.refusedConnects;
        *note = lost + "connect to " + m_config.host + ":" + std::to_string(m_config.port) + ": " +
                net::NetResultName(r);
        return false;
    }
    ++m_counts.connects;
    m_reader = wire::PacketReader();
    m_answer.clear();
    m_epoch = 0;
    m_asked = false;
    *note = lost + "connected to " + m_config.host + ":" + std::to_string(m_config.port);
    return true;
}

void TcpEngine::CloseLocked() {
    // m_answer survives the close, so bytes that had arrived can still be read; OpenLocked drops
    // them.
    if (m_socket != net::kNoSocket) net::Close(m_socket);
    m_socket = net::kNoSocket;
    m_reader = wire::PacketReader();
    m_asked = false;
}

void TcpEngine::LoseLocked(std::string* note) {
    // Keeps one lost connection from being counted twice.
    if (m_socket == net::kNoSocket) return;
    ++m_counts.lostConnections;
    CloseLocked();
    *note = "the printer closed the connection";
}

bool TcpEngine::SendPacketLocked(std::uint8_t type, const void* payload, std::size_t size,
                                 std::string* note) {
    // Header and payload go out separately: a 4 MiB write is not copied again.
    std::uint8_t header[wire::kPacketHeaderSize] = {type};
    // The length follows the type byte, lowest byte first: 258 is stored as 02 01 00 00.
    platform::StoreLe32(header + 1, static_cast<std::uint32_t>(size));
    net::NetResult r = net::SendAll(m_socket, header, sizeof header, m_config.sendLimitMs);
    if (r == net::NetResult::Ok && size) r = net::SendAll(m_socket, payload, size, m_config.sendLimitMs);
    if (r != net::NetResult::Ok) {
        // After a partial send the printer would take later bytes for the rest of this packet, so
        // the connection is given up.
        LoseLocked(note);
        return false;
    }
    return true;
}

TcpEngine::PumpResult TcpEngine::PumpLocked(std::uint32_t waitMs, std::string* note) {
    // With waitMs 0 the deadline is already reached, so the inner loop runs once and the call
    // returns without waiting.
    const std::uint64_t deadline = net::SteadyMs() + waitMs;
    std::string chunk(kReceiveChunk, '\0');
    for (;;) {
        // What is there now, but only until the deadline (a printer that never
        // stops sending would hold the operation for as long as it sends), at
        // least one chunk (a closed connection shows), and no more than the
        // bound: the rest stays in the socket, where the printer's sending
        // then waits for us.
        do {
            if (m_answer.size() >= kMaxBufferedAnswer) return PumpResult::Answer;
            std::size_t got = 0;
            const net::NetResult r = net::Receive(m_socket, chunk.data(), chunk.size(), &got);
            // Here a timeout means that nothing is there right now; the real wait comes below.
            if (r == net::NetResult::Timeout) break;
            if (r != net::NetResult::Ok) {
                LoseLocked(note);
                return m_answer.empty() ? PumpResult::Closed : PumpResult::Answer;
            }
            m_reader.Feed(chunk.data(), got);
            while (auto p = m_reader.Next()) {
                // The size test comes before LoadLe32, since a shorter payload has no complete
                // epoch to read.
                if (p->type != wire::kPacketAnswer || p->payload.size() < wire::kEpochSize) continue;
                if (platform::LoadLe32(p->payload.data()) != m_epoch) continue;  // an answer nobody waits for now
                (void)m_answer.append(p->payload.data() + wire::kEpochSize,
                                      p->payload.size() - wire::kEpochSize);
            }
            if (m_reader.Broken()) {
                LoseLocked(note);
                return m_answer.empty() ? PumpResult::Closed : PumpResult::Answer;
            }
        } while (m_answer.empty() && net::SteadyMs() < deadline);
        if (!m_answer.empty()) return PumpResult::Answer;
        const std::uint64_t now = net::SteadyMs();
        if (now >= deadline) return PumpResult::Nothing;
        // Any result but a timeout goes back to Receive, which then delivers data or reports the
        // close.
        if (net::WaitReadable(m_socket, static_cast<std::uint32_t>(deadline - now)) ==
            net::NetResult::Timeout)
            return PumpResult::Nothing;
    }
}

std::size_t TcpEngine::BufferedBytes() const {
    std::lock_guard lock(m_mutex);
    // Includes the raw bytes of packets not yet complete, with their headers.
    return m_answer.size() + m_reader.Buffered();
}

void TcpEngine::Note(const std::string& note) const {
    if (note.empty()) return;
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(m_mutex);
        // The callback runs from a copy and unlocked, so it may call the engine. One replaced
        // through SetLog can still be finishing on another thread.
        log = m_log;
    }
    if (log) log(note);
}

}  // namespace qnu::sim
