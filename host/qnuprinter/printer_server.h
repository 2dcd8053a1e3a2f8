// The printer process: the simulated host's printer model (printer_model.h)
// behind a loopback TCP listener that speaks the engine's packets
// (tcp_engine_protocol.h), with a maintenance port for control lines, its
// state in a folder (printer_state.h) and the fault scripts of
// printer_faults.h.
//
// How packets drive the model: clear → BeginBlock, data → Take, ask → Ask;
// the model's answer goes back as an answer packet once it is due (a slow
// answer arrives late), tagged with the connection's clear count. A query
// ("identity", "status") is answered from the model's current state.
//
// A restart (a restart plan of the model, the control line "restart MS", or
// --down-at-start) closes every printer connection and the listener, so new
// connections are refused; when it ends the printer reads its settings back
// from the state folder and listens again on the same port. The maintenance
// port stays up meanwhile. Every applied block and every change by control
// line is saved to the state folder at once.
//
// One thread runs everything (Run); RequestStop may come from any thread.
// Native only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer_faults.h"
#include "printer_model.h"
#include "printer_profile.h"
#include "printer_state.h"
#include "tcp_engine_protocol.h"

namespace qnu::printer {

struct ServerOptions {
    std::string host = "127.0.0.1";  // loopback only
    std::uint16_t port = 0;          // 0: a free port
    std::uint16_t controlPort = 0;
    std::string stateFolder;
    PrinterProfile profile = BuiltInProfile("QN-P40VI");
    std::vector<sim::ReplyRule> replyRules;
    std::vector<RestartSpec> restarts;
    std::vector<std::string> ignored;                          // settings it keeps (--ignore)
    std::vector<std::pair<std::string, std::string>> clamped;  // settings it changes (--clamp)
    int dropAtBlock = 0;  // 0: never
    std::uint32_t downAtStartMs = 0;
    std::uint32_t timeLimitMs = 0;  // 0: no limit
    bool echo = false;              // log lines also to standard output
};

class PrinterServer {
public:
    explicit PrinterServer(ServerOptions options);
    ~PrinterServer();
    PrinterServer(const PrinterServer&) = delete;
    PrinterServer& operator=(const PrinterServer&) = delete;

    // Loads the state (or the profile into an empty folder), binds both ports
    // and writes the run files. False with why.
    bool Start(std::string* error);
    // Serves until RequestStop, the control line "stop" or the time limit.
    void Run();
    void RequestStop() noexcept { m_stop = true; }

    std::uint16_t Port() const { return m_port; }
    std::uint16_t ControlPort() const { return m_controlPort; }
    sim::PrinterModel& Model() { return m_model; }
    const std::string& StateFolder() const { return m_state.Folder(); }

private:
    struct Connection {
        int fd = -1;
        std::uint64_t id = 0;
        std::string peer;
        sim::wire::PacketReader reader;
        std::uint32_t clears = 0;  // the epoch of its answers
        std::uint64_t blocksBegun = 0;
        bool engine = false;  // it sent blocks (not only queries)
    };
    struct ControlConnection {
        int fd = -1;
        std::string line;
        double since = 0;
    };

    bool Listen(const std::string& on, std::uint16_t port, int* fd, std::uint16_t* bound, std::string* error);
    void Boot();
    void GoDown();
    void ComeUp();
    void Accept();
    void AcceptControl();
    void Serve(Connection& c);
    void ServeControl(ControlConnection& c);
    bool HandlePacket(Connection& c, sim::wire::Packet packet);
    std::string ControlAnswer(const std::string& request);
    void SendAnswers();
    void LogBlocks();
    void SaveState();
    void CloseConnection(Connection& c, const std::string& why);
    void Say(const std::string& line);
    double Seconds() const;
    Connection* FindConnection(std::uint64_t id);

    ServerOptions m_options;
    sim::PrinterModel m_model;
    PrinterState m_state;
    int m_listener = -1;
    int m_controlListener = -1;
    std::uint16_t m_port = 0;
    std::uint16_t m_controlPort = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<std::unique_ptr<ControlConnection>> m_controls;
    std::uint64_t m_nextConnection = 1;
    std::uint64_t m_owner = 0;        // the connection the model answers
    std::uint64_t m_modelOpen = 0;    // the connection whose block is being received
    std::uint64_t m_answerBlock = 0;  // the block the pending answer belongs to
    // Which connection each entry of the model's record came on.
    std::deque<std::pair<std::uint64_t, std::uint64_t>> m_entryOrigin;  // (connection, index)
    std::size_t m_logged = 0;
    std::uint64_t m_blockNumber = 0;
    bool m_up = true;
    bool m_dropped = false;
    std::uint64_t m_startMs = 0;
    std::string m_run;  // names this run in the block records
    std::atomic<bool> m_stop{false};
};

}  // namespace qnu::printer
