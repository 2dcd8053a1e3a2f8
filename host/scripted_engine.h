// A communication engine whose answers a test scripts: claim, status, probe and
// reconnect-step results, with every call counted. It stands for the host's
// engine where a test needs the connection routines of the frame (claim, reconnect,
// restart and ready waits), not a printer; the printer model is elsewhere.
//
// The engine's entry points are plain functions without an object, so one
// ScriptedEngine at a time is their target (the latest constructed).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "host_side.h"

namespace qnu::sim {

class ScriptedEngine final : public host::ICommEngine {
public:
    ScriptedEngine();
    ~ScriptedEngine();
    ScriptedEngine(const ScriptedEngine&) = delete;
    ScriptedEngine& operator=(const ScriptedEngine&) = delete;

    // Operations 1 to 8.
    void Reserved0() override {}
    std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                       std::int32_t waitMs) override;
    std::uint32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                        std::int32_t waitMs) override;
    void Clear() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    std::uint32_t Claim(int claim) override;
    void Reset() override;
    std::uint32_t Status(std::uint32_t* value) override;

    // Scripts: results used in order, then the default (0, success).
    void ScriptClaims(std::vector<std::uint32_t> results);
    void ScriptProbes(std::vector<int> results);
    void SetDefaultClaim(std::uint32_t result);
    void SetDefaultProbe(int result);
    void SetStatus(std::uint32_t result);
    // Results of the reconnect steps 1, 2 and 3.
    void SetStepResults(int step1, int step2, int step3);
    // Removes (false) or restores the entry points.
    void SetEntryPoints(bool present);

    struct Counts {
        int resets = 0;
        int claims = 0;
        int releases = 0;
        int statusCalls = 0;
        int probes = 0;
        int step1 = 0;
        int step2 = 0;
        int step3 = 0;
    };
    Counts GetCounts() const;
    // Order of the calls as letters: R reset, C claim, U release, S status,
    // P probe, 1/2/3 reconnect steps.
    std::vector<char> CallOrder() const;
    // The interface name of the last probe's device block copy.
    std::u16string LastProbedInterface() const;

private:
    static int QNU_HOST_STDCALL Step1(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL Step2(host::DeviceInfoBlock* block);
    static int QNU_HOST_STDCALL Step3();
    static int QNU_HOST_STDCALL Probe(host::DeviceInfoBlock* block);
    void Note(char call);

    mutable std::mutex m_mutex;
    std::deque<std::uint32_t> m_claims;
    std::deque<int> m_probes;
    std::uint32_t m_defaultClaim = 0;
    int m_defaultProbe = 0;
    std::uint32_t m_status = 0;
    int m_step1 = 0, m_step2 = 0, m_step3 = 0;
    Counts m_counts;
    std::vector<char> m_order;
    std::u16string m_lastProbed;
};

}  // namespace qnu::sim
