// The few socket operations the TCP engine and its control client need, over
// Winsock (tcp_engine_socket_win.cpp) or BSD sockets (tcp_engine_socket_posix.cpp).
// Sockets are non-blocking once connected; every wait is bounded by the time
// given. Only loopback peers are accepted: the engine talks to a printer
// process on this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/unique_handle.h"

namespace qnu::sim::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

enum class NetResult {
    Ok,
    Timeout,  // nothing happened within the time given
    Closed,   // the peer closed the connection or reset it
    Refused,  // nobody listens on that port
    Failed,   // anything else (no such address, not a loopback address, …)
};
const char* NetResultName(NetResult r) noexcept;

// Starts the socket library once per process (Winsock); true when usable.
bool Startup() noexcept;

// "127.0.0.1", any other 127.x.y.z, or "localhost".
bool IsLoopbackHost(std::string_view host) noexcept;

NetResult Connect(std::string_view host, std::uint16_t port, std::uint32_t timeoutMs, Socket* out) noexcept;
// Ok when bytes (or the peer's close) can be read now or within the time.
NetResult WaitReadable(Socket s, std::uint32_t timeoutMs) noexcept;
NetResult WaitWritable(Socket s, std::uint32_t timeoutMs) noexcept;
// Whatever has arrived, without waiting: Ok with *received > 0, Timeout when
// nothing is there, Closed at the peer's close or a reset.
NetResult Receive(Socket s, void* buffer, std::size_t capacity, std::size_t* received) noexcept;
// All of `size` bytes within `timeoutMs`; Timeout leaves an unknown part sent.
NetResult SendAll(Socket s, const void* data, std::size_t size, std::uint32_t timeoutMs) noexcept;
void Close(Socket s) noexcept;

struct SocketTraits {
    using Handle = Socket;
    static constexpr Socket Empty() noexcept { return kNoSocket; }
    static void Close(Socket s) noexcept { net::Close(s); }
};
using UniqueSocket = platform::UniqueHandle<SocketTraits>;

// A millisecond clock of the machine (not the module's platform clock: the
// engine's waits are real even where a test runs the module on virtual time).
std::uint64_t SteadyMs() noexcept;

}  // namespace qnu::sim::net
