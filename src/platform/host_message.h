// The one path by which the module sends window messages to the host utility:
// SendMessageW/PostMessageW on Windows, or a handler that a test (or the native
// simulated host) registers. Core code calls these on both targets.
#pragma once

#include <cstdint>
#include <functional>

namespace qnu::platform {

using WindowHandle = void*;

using HostMessageHandler =
    std::function<std::intptr_t(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam, bool posted)>;

// Replaces the delivery of every host message (nullptr: back to the platform's).
void SetHostMessageHandler(HostMessageHandler handler);

std::intptr_t SendHostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam);
bool PostHostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace qnu::platform
