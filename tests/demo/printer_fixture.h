// The printer process's server run on a thread of the test, on a state
// folder of the test's own, and the helpers its tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/text.h"
#include "printer_server.h"
#include "support/temp_dir.h"
#include "tcp_engine.h"

namespace qnu::demo::test {

class RunningPrinter {
public:
    // `folder`: the state folder (a fresh one of its own when empty).
    explicit RunningPrinter(printer::ServerOptions options = {}, std::string folder = {}) {
        m_folder = folder.empty() ? WideToUtf8(m_temp.Path()) + "/printer" : folder;
        options.stateFolder = m_folder;
        options.timeLimitMs = 120000;
        m_server = std::make_unique<printer::PrinterServer>(std::move(options));
        std::string error;
        m_started = m_server->Start(&error);
        EXPECT_TRUE(m_started) << error;
        if (m_started) m_thread = std::thread([this] { m_server->Run(); });
    }
    ~RunningPrinter() { Stop(); }

    void Stop() {
        if (m_server) m_server->RequestStop();
        if (m_thread.joinable()) m_thread.join();
    }
    bool Started() const { return m_started; }
    std::uint16_t Port() const { return m_server->Port(); }
    std::uint16_t ControlPort() const { return m_server->ControlPort(); }
    printer::PrinterServer& Server() { return *m_server; }
    const std::string& Folder() const { return m_folder; }
    std::string Control(const std::string& request) const {
        auto answer = sim::wire::SendControl(m_server->ControlPort(), request);
        return answer ? (answer->ok ? "ok " : "error ") + answer->text : "no answer";
    }
    sim::TcpEngineConfig EngineConfig() const {
        sim::TcpEngineConfig config;
        config.port = Port();
        return config;
    }

private:
    qnu::test::TempDir m_temp;
    std::string m_folder;
    std::unique_ptr<printer::PrinterServer> m_server;
    std::thread m_thread;
    bool m_started = false;
};

// Repeats `condition` for up to `limitMs` (real time); its last answer.
template <typename F>
bool Eventually(F condition, int limitMs = 3000) {
    for (int waited = 0; waited < limitMs; waited += 10) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace qnu::demo::test
