/*
 * Routes each message to the registered handler or, without one, to the platform's own delivery.
 * The mutex guards only the handler pointer, not the call.
 */
#include "platform/host_message.h"

#include <memory>
#include <mutex>

namespace qnu::platform {
namespace {
std::mutex g_mutex;
std::shared_ptr<HostMessageHandler> g_handler;

// Returns a shared copy, so the handler runs unlocked: it may send messages or replace itself
// without deadlock, and it lives until its call ends.
std::shared_ptr<HostMessageHandler> CurrentHandler() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_handler;
}
}  // namespace

void SetHostMessageHandler(HostMessageHandler handler) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // An empty function is stored as null, which the senders test for.
    g_handler = handler ? std::make_shared<HostMessageHandler>(std::move(handler)) : nullptr;
}

namespace detail {
std::intptr_t PlatformSend(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
bool PlatformPost(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t);
}  // namespace detail

std::intptr_t SendHostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    if (auto h = CurrentHandler()) return (*h)(window, message, wParam, lParam, false);
    return detail::PlatformSend(window, message, wParam, lParam);
}

bool PostHostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The handler runs before this returns, even for a posted message; its result is dropped.
    if (auto h = CurrentHandler()) {
        (*h)(window, message, wParam, lParam, true);
        return true;
    }
    return detail::PlatformPost(window, message, wParam, lParam);
}

}  // namespace qnu::platform
