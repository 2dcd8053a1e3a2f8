/*
 * Answers engine calls with scripted results and notes a count and a letter for claims, releases,
 * resets, status calls, probes and reconnect steps. Claims and probes draw from queues and then
 * fall back to a default, while status and the steps return a fixed value each. The steps and the
 * probe receive no object, so they reach their engine through a process-wide pointer that the
 * constructor sets. One mutex guards the scripts, counts and call order, so a test can read them
 * while another thread calls.
 */
#include "scripted_engine.h"

#include <atomic>
#include <string>

#include "platform/text.h"

namespace qnu::sim {
namespace {
// Atomic because an entry point may read it on another thread than the one that creates or
// destroys the engine.
std::atomic<ScriptedEngine*> g_current{nullptr};
}

ScriptedEngine::ScriptedEngine() {
    SetEntryPoints(true);
    // The newest engine takes over the static entry points; virtual calls on an older one still
    // reach that older one.
    g_current = this;
}

ScriptedEngine::~ScriptedEngine() {
    // Clears the pointer only if it still names this engine: with A built before B, destroying A
    // leaves B current. The exchange needs a local variable because a mismatch overwrites it.
    ScriptedEngine* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

// The caller must hold m_mutex already; locking here would lock it twice on one thread.
void ScriptedEngine::Note(char call) {
    m_order.push_back(call);
}

std::uint32_t ScriptedEngine::Read(void*, std::uint32_t, std::uint32_t* placed, std::int32_t) {
    // Reports a timeout at once with nothing placed, without waiting.
    if (placed) *placed = 0;
    return host::kEngineReadTimeout;
}

std::uint32_t ScriptedEngine::Write(const void*, std::uint32_t length, std::uint32_t* written, std::int32_t) {
    // Claims the full length as written and drops the data.
    if (written) *written = length;
    return host::kEngineOk;
}

std::uint32_t ScriptedEngine::Claim(int claim) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A release returns 0 and uses up no scripted result.
    if (!claim) {
        ++m_counts.releases;
        Note('U');
        return 0;
    }
    ++m_counts.claims;
    Note('C');
    // With 5 and 7 scripted and a default of 0, three claims return 5, 7 and 0.
    if (m_claims.empty()) return m_defaultClaim;
    const std::uint32_t result = m_claims.front();
    m_claims.pop_front();
    return result;
}

void ScriptedEngine::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.resets;
    Note('R');
}

std::uint32_t ScriptedEngine::Status(std::uint32_t* value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts.statusCalls;
    Note('S');
    if (value) *value = 0;
    return m_status;
}

void ScriptedEngine::ScriptClaims(std::vector<std::uint32_t> results) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces what is left of an earlier script instead of adding to it.
    m_claims.assign(results.begin(), results.end());
}

void ScriptedEngine::ScriptProbes(std::vector<int> results) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probes.assign(results.begin(), results.end());
}

void ScriptedEngine::SetDefaultClaim(std::uint32_t result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultClaim = result;
}

void ScriptedEngine::SetDefaultProbe(int result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultProbe = result;
}

void ScriptedEngine::SetStatus(std::uint32_t result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = result;
}

void ScriptedEngine::SetStepResults(int step1, int step2, int step3) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_step1 = step1;
    m_step2 = step2;
    m_step3 = step3;
}

void ScriptedEngine::SetEntryPoints(bool present) {
    // The flag and the four pointers change together, so they agree on whether entry points exist.
    m_hasEntryPoints = present ? 1 : 0;
    m_reconnectStep1 = present ? &ScriptedEngine::Step1 : nullptr;
    m_reconnectStep2 = present ? &ScriptedEngine::Step2 : nullptr;
    m_reconnectStep3 = present ? &ScriptedEngine::Step3 : nullptr;
    m_probe = present ? &ScriptedEngine::Probe : nullptr;
}

ScriptedEngine::Counts ScriptedEngine::GetCounts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

std::vector<char> ScriptedEngine::CallOrder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_order;
}

std::u16string ScriptedEngine::LastProbedInterface() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastProbed;
}

int QNU_HOST_STDCALL ScriptedEngine::Step1(host::DeviceInfoBlock*) {
    ScriptedEngine* self = g_current;
    // Without a current engine the call returns -1 and counts nothing.
    if (!self) return -1;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    ++self->m_counts.step1;
    self->Note('1');
    return self->m_step1;
}

int QNU_HOST_STDCALL ScriptedEngine::Step2(host::DeviceInfoBlock*) {
    ScriptedEngine* self = g_current;
    if (!self) return -1;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    ++self->m_counts.step2;
    self->Note('2');
    return self->m_step2;
}

int QNU_HOST_STDCALL ScriptedEngine::Step3() {
    ScriptedEngine* self = g_current;
    if (!self) return -1;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    ++self->m_counts.step3;
    self->Note('3');
    return self->m_step3;
}

int QNU_HOST_STDCALL ScriptedEngine::Probe(host::DeviceInfoBlock* block) {
    ScriptedEngine* self = g_current;
    if (!self) return -1;
    std::lock_guard<std::mutex> lock(self->m_mutex);
    ++self->m_counts.probes;
    self->Note('P');
    // The view is limited to the field's size, so a name filling the field without a NUL is not
    // read past its end. A null block keeps the earlier name.
    if (block) {
        self->m_lastProbed = std::u16string(
            UntilNul(std::u16string_view(block->m_interfaceName, std::size(block->m_interfaceName))));
    }
    if (self->m_probes.empty()) return self->m_defaultProbe;
    const int result = self->m_probes.front();
    self->m_probes.pop_front();
    return result;
}

}  // namespace qnu::sim
