// The host's communication engine as a real TCP client of the printer process
// (host/qnuprinter) on this machine: the module's reads, writes and clears go
// over a loopback connection in the packets of tcp_engine_protocol.h.
//
// Operations and their statuses (host::EngineStatus):
//   Write  the packet goes out once the socket takes data within the wait
//          (a negative wait: the configured default); nothing taken within it
//          → kEngineWriteBusy with 0 written; no connection, or the printer
//          closed it → kEngineNoConnection.
//   Read   asks the printer for its answer (once per block), then waits up to
//          the wait for it (a printer that keeps sending does not extend it,
//          and what is held for reads is bounded): bytes → kEngineOk; none in time →
//          kEngineReadTimeout with 0 placed; the connection gone →
//          kEngineNoConnection (after any bytes that had arrived were read).
//   Clear  a new block; unread answers are dropped.
//   Claim  (1) opens the connection when it is not open, or when the printer
//          has closed it (a restart): 0, or kEngineNoConnection when the
//          printer refuses it; (0) releases: 0.
//   Reset  drops unread answers. Status: 0, value 0 connected, 1 not.
// Entry points (plain functions; they act on Current(), the engine made last):
//   +0x14 reconnect step 1  forgets the connection (a restarted printer has
//                           dropped it); 0
//   +0x18 reconnect step 2  a zeroed block: the device-information query, filled
//                           with "NET", "tcp:HOST:PORT" and the interface name;
//                           otherwise 0 (the next claim connects)
//   +0x34 reconnect step 3  0 when connected, else 1
//   +0x44 pre-restore step  0
//   +0x48 probe             0 when the printer accepts a connection now, else 1
// Waits are real time (the machine's clock), whatever clock the module runs on.
//
// The host itself asks the printer questions (Query) on connections of their
// own, so they never mix with the module's blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "host_side.h"
#include "qnu/byte_string.h"
#include "tcp_engine_protocol.h"
#include "tcp_engine_socket.h"

namespace qnu::sim {

struct TcpEngineConfig {
    std::string host = "127.0.0.1";  // loopback only
    std::uint16_t port = 0;
    std::uint32_t connectTimeoutMs = 1000;
    std::uint32_t defaultWaitMs = 1000;  // what a negative wait means
    std::uint32_t sendLimitMs = 10000;   // a packet, once begun, must be out by then
    std::u16string interfaceName = u"Ethernet";
};

class TcpEngine final : public host::ICommEngine {
public:
    explicit TcpEngine(TcpEngineConfig config);
    ~TcpEngine();
    TcpEngine(const TcpEngine&) = delete;
    TcpEngine& operator=(const TcpEngine&) = delete;

    static TcpEngine* Current() noexcept;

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
    std::uint32_t Status(std::uint32_t* value) override;

    // --- the host's side ---
    // Connects now (true when connected afterwards).
    bool Open();
    void Close();
    bool Connected() const;
    const TcpEngineConfig& Config() const { return m_config; }
    // "tcp:127.0.0.1:9100": the port name of the device information.
    std::u16string PortName() const;
    // Fills a device information block with this connection.
    void FillDeviceInfo(host::DeviceInfoBlock& block) const;
    // A question of the host on a connection of its own; the reply text, or
    // nullopt with why in *failure.
    std::optional<std::string> Query(std::string_view name, std::uint32_t timeoutMs = 5000,
                                     net::NetResult* failure = nullptr) const;
    // True when the printer accepts a connection now.
    bool Probe() const;
    // Where the engine tells what happens to its connection (connects,
    // refusals, closes); called with no lock held.
    void SetLog(std::function<void(const std::string&)> log);

    struct Counts {
        std::size_t writes = 0;
        std::size_t reads = 0;
        std::size_t clears = 0;
        std::size_t connects = 0;  // connections opened
        std::size_t refusedConnects = 0;
        std::size_t probes = 0;
        std::size_t lostConnections = 0;  // closed by the printer
    };
    Counts GetCounts() const;
    // Bytes received and held for the module's reads (bounded, whatever the printer sends).
    std::size_t BufferedBytes() const;

private:
    enum class PumpResult { Answer, Nothing, Closed };

    static int QNU_HOST_STDCALL EntryReconnectStep1(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL EntryReconnectStep2(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL EntryReconnectStep3();
    static int QNU_HOST_STDCALL EntryPreRestore();
    static int QNU_HOST_STDCALL EntryProbe(host::DeviceInfoBlock* block);

    bool OpenLocked(std::string* note);
    void CloseLocked();
    void LoseLocked(std::string* note);
    bool SendPacketLocked(std::uint8_t type, const void* payload, std::size_t size, std::string* note);
    // Takes in what has arrived; waits up to waitMs for an answer when none is there.
    PumpResult PumpLocked(std::uint32_t waitMs, std::string* note);
    void Note(const std::string& note) const;

    TcpEngineConfig m_config;
    mutable std::mutex m_mutex;
    net::Socket m_socket = net::kNoSocket;
    wire::PacketReader m_reader;
    ByteString m_answer;
    std::uint32_t m_epoch = 0;
    bool m_asked = false;
    mutable Counts m_counts;
    std::function<void(const std::string&)> m_log;
    TcpEngine* m_previous = nullptr;

    static std::atomic<TcpEngine*> s_current;
};

}  // namespace qnu::sim
