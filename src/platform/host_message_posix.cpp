#include "platform/host_message.h"

namespace qnu::platform::detail {

// Natively there is no window system: without a registered handler nobody answers.
std::intptr_t PlatformSend(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }
bool PlatformPost(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) { return false; }

}  // namespace qnu::platform::detail
