// Window messages to the simulated host: one router that records every
// message and hands it to the handler registered for its number, and the
// host's answers to message 1524 (module calls).
//
// Message 1524 is routed by its wParam: a request registered for the whole
// wParam (0xC81D, 0xC81C, 0x0216, 0x0241, …) answers first; otherwise the
// target (wParam >> 8) and function (wParam & 0xFF) select a host source.
// A host source (targets 211 certificates, 104 web contents, 19 further host
// data) serves a queue of items: function 17 announces the size of the next
// item, function 18 copies it into the data record and takes it off the
// queue; with the queue empty both answer the target's end answer (-6000
// unless set). Unknown targets and functions answer -9995.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "host_side.h"
#include "qnu/byte_string.h"

namespace qnu::sim {

struct RecordedMessage {
    host::WindowHandle window = nullptr;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    bool posted = false;
};

using MessageHandler = std::function<std::intptr_t(const RecordedMessage& message)>;

class SimMessages {
public:
    // Records the message, then answers it with its handler (0 without one).
    // Handlers run without any lock held: they may send messages themselves.
    std::intptr_t Handle(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam, bool posted);

    // Replaces the handler of `message` (nullptr removes it).
    void SetHandler(std::uint32_t message, MessageHandler handler);
    bool HasHandler(std::uint32_t message) const;

    std::vector<RecordedMessage> Recorded() const;
    std::vector<RecordedMessage> Recorded(std::uint32_t message) const;
    void ClearRecorded();

private:
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, MessageHandler> m_handlers;
    std::vector<RecordedMessage> m_recorded;
};

// One item a host source hands out through message 1524.
struct HostItem {
    ByteString data;
    int announceResult = host::kAnswerOk;        // answer to function 17 (other than 1: the item is dropped)
    int copyResult = host::kAnswerOk;            // answer to function 18
    std::optional<std::uint32_t> announcedSize;  // unset: the data's size
};

class SimModuleCalls {
public:
    SimModuleCalls();

    std::intptr_t Handle(std::uintptr_t wParam, std::intptr_t lParam);

    // Host sources.
    void Queue(int target, HostItem item);
    void Queue(int target, ByteString data) {
        HostItem item;
        item.data = std::move(data);
        Queue(target, std::move(item));
    }
    void SetEndAnswer(int target, int answer);
    // The target answers -9995 to everything (its items are dropped).
    void RemoveTarget(int target);
    std::size_t Pending(int target) const;

    // A request answered by `handler(lParam)`, for its whole wParam.
    void SetRequest(std::uintptr_t wParam, std::function<std::intptr_t(std::intptr_t lParam)> handler);
    void SetRequestAnswer(std::uintptr_t wParam, std::intptr_t answer);

private:
    struct Source {
        std::deque<HostItem> items;
        int endAnswer = host::kAnswerNoMoreData;
    };
    mutable std::mutex m_mutex;
    std::map<int, Source> m_sources;
    std::map<std::uintptr_t, std::function<std::intptr_t(std::intptr_t)>> m_requests;
};

}  // namespace qnu::sim
