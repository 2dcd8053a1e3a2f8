/*
 * Lets scripted objects act as plug-in modules behind plain function pointers, and lists them in a
 * table laid out for the host. A sibling claims a slot on construction, and the trampoline
 * compiled for that slot forwards calls to SimSibling::Call. Call logs the call, picks a queued or
 * fallback answer, runs its action and then fills the caller's size or data record. SimPluginTable
 * stores entries and names in deques so that the raw pointers in the table survive later
 * additions.
 */
#include "sim_plugins.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>

namespace qnu::sim {
namespace {

// Serialises claiming and releasing slots, so two siblings built at once cannot take the same one.
// Trampolines read the slots without it, which is why the slots are atomic.
std::mutex g_slotMutex;
std::array<std::atomic<SimSibling*>, kMaxSiblings> g_slots{};

// A plain function pointer cannot carry an object, so the slot number is baked into the type:
// Trampoline<3> reads g_slots[3]. An empty slot, as after the sibling's destruction, answers "not
// supported".
template <std::size_t N>
int QNU_HOST_STDCALL Trampoline(int code, std::intptr_t parameter) {
    SimSibling* sibling = g_slots[N].load();
    return sibling ? sibling->Call(code, parameter) : host::kAnswerNotSupported;
}

template <std::size_t... N>
constexpr std::array<host::ModuleFunction, sizeof...(N)> MakeTrampolines(std::index_sequence<N...>) {
    return {&Trampoline<N>...};
}

constexpr auto kTrampolines = MakeTrampolines(std::make_index_sequence<kMaxSiblings>());

// For these codes the parameter points to a 32-bit size. Codes in neither this group nor the data
// group leave the parameter's target alone unless the answer's action touches it.
bool IsSizeCode(int code) {
    return code == host::kSiblingSettingsSize || code == host::kSiblingFurtherSize ||
           code == host::kSiblingCertificateSize || code == host::kSiblingCertificateSize2;
}

bool IsDataCode(int code) {
    return code == host::kSiblingCopyCertificate || code == host::kSiblingCopySettings ||
           code == host::kSiblingCopyFurther;
}

}  // namespace

SiblingAnswer Reply(int result) {
    SiblingAnswer answer;
    answer.result = result;
    return answer;
}

SiblingAnswer SizeReply(std::uint32_t size, int result) {
    SiblingAnswer answer = Reply(result);
    answer.size = size;
    return answer;
}

SiblingAnswer DataReply(ByteString data, int result) {
    SiblingAnswer answer = Reply(result);
    answer.data = std::move(data);
    return answer;
}

// Takes the lowest free slot. With all slots in use, m_slot stays at kMaxSiblings and the entry
// point stays null, and the destructor then releases nothing.
SimSibling::SimSibling(std::u16string name) : m_name(std::move(name)) {
    std::lock_guard lock(g_slotMutex);
    for (std::size_t i = 0; i < kMaxSiblings; ++i) {
        if (!g_slots[i].load()) {
            g_slots[i].store(this);
            m_slot = i;
            m_entryPoint = kTrampolines[i];
            break;
        }
    }
}

SimSibling::~SimSibling() {
    std::lock_guard lock(g_slotMutex);
    if (m_slot < kMaxSiblings) g_slots[m_slot].store(nullptr);
}

SimSibling& SimSibling::Answer(int code, SiblingAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_queued[code].push_back(std::move(answer));
    return *this;
}

SimSibling& SimSibling::Fallback(int code, SiblingAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_fallback[code] = std::move(answer);
    return *this;
}

SimSibling& SimSibling::SettingsBlock(ByteString block) {
    Fallback(host::kSiblingSettingsSize, SizeReply(static_cast<std::uint32_t>(block.size())));
    return Fallback(host::kSiblingCopySettings, DataReply(std::move(block)));
}

SimSibling& SimSibling::FurtherBlock(ByteString block) {
    Fallback(host::kSiblingFurtherSize, SizeReply(static_cast<std::uint32_t>(block.size())));
    return Fallback(host::kSiblingCopyFurther, DataReply(std::move(block)));
}

// Two certificates A and B queue sizes A, B under the size code and data A, B under the copy code,
// so alternating calls yield size A, A, size B, B. The next size call falls through to `end`. The
// copy code gets no fallback here.
SimSibling& SimSibling::Certificates(const std::vector<ByteString>& certificates, int end) {
    for (const auto& certificate : certificates) {
        Answer(host::kSiblingCertificateSize, SizeReply(static_cast<std::uint32_t>(certificate.size())));
        Answer(host::kSiblingCopyCertificate, DataReply(certificate));
    }
    return Fallback(host::kSiblingCertificateSize, end);
}

SimSibling& SimSibling::CertificatesMode2(const std::vector<ByteString>& certificates, int end) {
    for (const auto& certificate : certificates) {
        Answer(host::kSiblingNextCertificate2, host::kAnswerOk);
        Answer(host::kSiblingCertificateSize2, SizeReply(static_cast<std::uint32_t>(certificate.size())));
        Answer(host::kSiblingCopyCertificate, DataReply(certificate));
    }
    // The end answer sits on the "next" code because that call opens each round in this mode; the
    // size code is left without a fallback.
    return Fallback(host::kSiblingNextCertificate2, end);
}

int SimSibling::Call(int code, std::intptr_t parameter) {
    SiblingAnswer answer = Reply(host::kAnswerNotSupported);
    {
        std::lock_guard lock(m_mutex);
        SiblingCall call{code, parameter, 0};
        // The size is read now because the data branch below overwrites it with the outgoing
        // value.
        if (IsDataCode(code) && parameter)
            call.recordSize = reinterpret_cast<host::DataRecord*>(parameter)->m_size;
        m_calls.push_back(call);
        auto queued = m_queued.find(code);
        if (queued != m_queued.end() && !queued->second.empty()) {
            // Queued answers are consumed, while a fallback is copied so that it can be given
            // again.
            answer = std::move(queued->second.front());
            queued->second.pop_front();
        } else if (auto fallback = m_fallback.find(code); fallback != m_fallback.end()) {
            answer = fallback->second;
        }
    }
    // Runs unlocked, so the action may call or rescript this sibling. The answer has already been
    // taken, so anything the action queues affects later calls.
    if (answer.action) answer.action(parameter);
    if (IsSizeCode(code) && parameter) {
        *reinterpret_cast<std::uint32_t*>(parameter) = answer.size;
    } else if (IsDataCode(code) && parameter) {
        auto* record = reinterpret_cast<host::DataRecord*>(parameter);
        const std::uint32_t copied =
            std::min<std::uint32_t>(record->m_size, static_cast<std::uint32_t>(answer.data.size()));
        if (copied && record->m_buffer) std::memcpy(record->m_buffer, answer.data.data(), copied);
        // A script can report a size that differs from the bytes copied, for example 100 after
        // copying 4, to test how the caller treats the mismatch.
        record->m_size = answer.reportedSize.value_or(copied);
    }
    return answer.result;
}

std::vector<SiblingCall> SimSibling::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::size_t SimSibling::CallCount(int code) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_calls.begin(), m_calls.end(),
                                                  [code](const SiblingCall& c) { return c.code == code; }));
}

std::vector<int> SimSibling::Codes() const {
    std::lock_guard lock(m_mutex);
    std::vector<int> codes;
    for (const auto& c : m_calls) codes.push_back(c.code);
    return codes;
}

// ---------------------------------------------------------------------------

SimPluginTable::SimPluginTable() = default;

std::size_t SimPluginTable::Add(const PluginEntrySpec& spec) {
    host::PluginEntry& entry = m_entries.emplace_back();
    // Fields that the spec does not cover must read as zero to the code that walks the table.
    std::memset(&entry, 0, sizeof(entry));
    // The entry keeps a raw pointer into this stored string. A deque does not move its elements on
    // emplace_back, so the pointer stays valid; a vector could relocate short strings along with
    // their characters.
    const std::u16string& name = m_names.emplace_back(spec.name);
    entry.m_handle1 = spec.handle1;
    entry.m_handle2 = spec.handle2;
    entry.m_name.m_text = name.c_str();
    entry.m_callFunction = spec.function;
    entry.m_enabled = spec.enabled ? 1 : 0;
    m_pointers.push_back(&entry);
    // push_back may have reallocated the pointer array, so the table's address and count are
    // refreshed after each addition.
    m_table.m_entries = m_pointers.data();
    m_table.m_count = static_cast<std::int32_t>(m_pointers.size());
    return m_pointers.size() - 1;
}

std::size_t SimPluginTable::Add(const SimSibling& sibling, bool enabled) {
    return Add(PluginEntrySpec{sibling.Name(), 1, 0, enabled, sibling.EntryPoint()});
}

}  // namespace qnu::sim
