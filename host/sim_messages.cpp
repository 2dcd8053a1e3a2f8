/*
 * Routes simulated window messages to registered handlers and answers module calls from scripted
 * queues. SimMessages logs a message before looking up its handler, so unhandled ones show up in
 * the record too. SimModuleCalls tries a request registered for the whole wParam first, then
 * splits wParam into target and function and serves the front item of that target's queue. Both
 * classes guard their maps with a mutex and copy a handler out before running it.
 */
#include "sim_messages.h"

#include <algorithm>
#include <cstring>

namespace qnu::sim {

std::intptr_t SimMessages::Handle(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                  std::intptr_t lParam, bool posted) {
    // The handler is copied under the lock and called after it is released. A handler may
    // therefore send messages, or even replace or remove itself, without deadlocking or destroying
    // the function that is running.
    MessageHandler handler;
    RecordedMessage recorded{window, message, wParam, lParam, posted};
    {
        std::lock_guard lock(m_mutex);
        m_recorded.push_back(recorded);
        auto it = m_handlers.find(message);
        if (it != m_handlers.end()) handler = it->second;
    }
    return handler ? handler(recorded) : 0;
}

void SimMessages::SetHandler(std::uint32_t message, MessageHandler handler) {
    std::lock_guard lock(m_mutex);
    if (handler) {
        m_handlers[message] = std::move(handler);
    } else {
        m_handlers.erase(message);
    }
}

bool SimMessages::HasHandler(std::uint32_t message) const {
    std::lock_guard lock(m_mutex);
    return m_handlers.count(message) != 0;
}

std::vector<RecordedMessage> SimMessages::Recorded() const {
    std::lock_guard lock(m_mutex);
    return m_recorded;
}

std::vector<RecordedMessage> SimMessages::Recorded(std::uint32_t message) const {
    std::lock_guard lock(m_mutex);
    std::vector<RecordedMessage> out;
    std::copy_if(m_recorded.begin(), m_recorded.end(), std::back_inserter(out),
                 [message](const RecordedMessage& m) { return m.message == message; });
    return out;
}

void SimMessages::ClearRecorded() {
    std::lock_guard lock(m_mutex);
    m_recorded.clear();
}

// ---------------------------------------------------------------------------

SimModuleCalls::SimModuleCalls() {
    // Indexing creates an empty source for the target. Without it these targets would answer "not
    // supported" before anything is queued, instead of their end answer.
    m_sources[host::kTargetCertificates];
    m_sources[host::kTargetWebContents];
    m_sources[host::kTargetHostData];
}

std::intptr_t SimModuleCalls::Handle(std::uintptr_t wParam, std::intptr_t lParam) {
    std::function<std::intptr_t(std::intptr_t)> request;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_requests.find(wParam);
        if (it != m_requests.end()) request = it->second;
    }
    // A registered request gets lParam untouched, even when it is zero, and runs unlocked so that
    // it can queue items or change requests.
    if (request) return request(lParam);

    std::lock_guard lock(m_mutex);
    // For example, wParam 0xD311 gives target 0xD3 = 211 and function 0x11 = 17, the size
    // announcement for certificates.
    const int target = static_cast<int>((wParam >> 8) & 0xFF);
    const int function = static_cast<int>(wParam & 0xFF);
    auto found = m_sources.find(target);
    if (found == m_sources.end() || !lParam) return host::kAnswerNotSupported;
    Source& source = found->second;
    if (function == host::kFuncAnnounceSize) {
        if (source.items.empty()) return source.endAnswer;
        const HostItem& item = source.items.front();
        *reinterpret_cast<std::uint32_t*>(lParam) =
            item.announcedSize.value_or(static_cast<std::uint32_t>(item.data.size()));
        const int answer = item.announceResult;
        // A successful announcement leaves the item at the front for the copy call that follows. A
        // failed one drops it here, since no copy is expected, and the next announcement moves on
        // to the next item.
        if (answer != host::kAnswerOk) source.items.pop_front();
        return answer;
    }
    if (function == host::kFuncCopyData) {
        if (source.items.empty()) return source.endAnswer;
        HostItem item = std::move(source.items.front());
        source.items.pop_front();
        auto* record = reinterpret_cast<host::DataRecord*>(lParam);
        // The incoming m_size is the buffer's capacity and the outgoing one the bytes copied:
        // capacity 10 with a 4-byte item gives 4, capacity 3 gives 3. The rest of a longer item is
        // lost, as it has already left the queue.
        const std::uint32_t copied =
            std::min<std::uint32_t>(record->m_size, static_cast<std::uint32_t>(item.data.size()));
        if (copied && record->m_buffer) std::memcpy(record->m_buffer, item.data.data(), copied);
        record->m_size = copied;
        return item.copyResult;
    }
    return host::kAnswerNotSupported;
}

void SimModuleCalls::Queue(int target, HostItem item) {
    std::lock_guard lock(m_mutex);
    // Queuing to an unknown or removed target creates it again, with the default end answer.
    m_sources[target].items.push_back(std::move(item));
}

void SimModuleCalls::SetEndAnswer(int target, int answer) {
    std::lock_guard lock(m_mutex);
    m_sources[target].endAnswer = answer;
}

void SimModuleCalls::RemoveTarget(int target) {
    std::lock_guard lock(m_mutex);
    m_sources.erase(target);
}

std::size_t SimModuleCalls::Pending(int target) const {
    std::lock_guard lock(m_mutex);
    auto it = m_sources.find(target);
    return it == m_sources.end() ? 0 : it->second.items.size();
}

void SimModuleCalls::SetRequest(std::uintptr_t wParam, std::function<std::intptr_t(std::intptr_t)> handler) {
    std::lock_guard lock(m_mutex);
    if (handler) {
        m_requests[wParam] = std::move(handler);
    } else {
        m_requests.erase(wParam);
    }
}

void SimModuleCalls::SetRequestAnswer(std::uintptr_t wParam, std::intptr_t answer) {
    SetRequest(wParam, [answer](std::intptr_t) { return answer; });
}

}  // namespace qnu::sim
