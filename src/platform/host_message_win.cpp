/*
 * Delivers host messages through the Win32 message calls.
 */
#include <windows.h>

#include "platform/host_message.h"

namespace qnu::platform::detail {

// Returns only after the window's procedure has answered.
std::intptr_t PlatformSend(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return SendMessageW(static_cast<HWND>(window), message, wParam, lParam);
}

bool PlatformPost(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // True means the message was queued, not that it was handled.
    return PostMessageW(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

}  // namespace qnu::platform::detail
