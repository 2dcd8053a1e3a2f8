/*
 * Does the loopback TCP work over Winsock: connecting, waiting, receiving, sending and closing,
 * with WSAGetLastError codes reduced to NetResult. Connect runs Startup itself and switches the
 * socket to non-blocking mode, on which Receive and SendAll rely to return at once instead of
 * waiting in recv or send. Waiting is done by select, in Wait for connected sockets and directly
 * in Connect. The only state kept here is whether Winsock started; the caller owns the connected
 * socket until Close.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

#include "tcp_engine_socket.h"

namespace qnu::sim::net {
namespace {

SOCKET Sock(Socket s) {
    return static_cast<SOCKET>(s);
}

bool Address(std::string_view host, std::uint16_t port, sockaddr_in* out) {
    if (!IsLoopbackHost(host)) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    const std::string text = host == "localhost" ? std::string("127.0.0.1") : std::string(host);
    return inet_pton(AF_INET, text.c_str(), &out->sin_addr) == 1;
}

// select() on one socket; the fd_set holds it alone, so FD_SETSIZE never matters.
NetResult Wait(Socket s, bool write, std::uint32_t timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(Sock(s), &set);
    // The error set makes select return for a socket in an error state too; that counts as Ok, and
    // the following recv or send reports the error.
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(Sock(s), &errors);
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 s and 500000 µs.
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    const int r = select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
    if (r > 0) return NetResult::Ok;
    if (r == 0) return NetResult::Timeout;
    return NetResult::Failed;
}

}  // namespace

bool Startup() noexcept {
    // The static runs WSAStartup once, even with several threads calling, and keeps the result:
    // after a failure later calls return false without a new attempt.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

NetResult Connect(std::string_view host, std::uint16_t port, std::uint32_t timeoutMs, Socket* out) noexcept {
    *out = kNoSocket;
    sockaddr_in address;
    if (!Startup() || !Address(host, port, &address)) return NetResult::Failed;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return NetResult::Failed;
    // Takes ownership only after the INVALID_SOCKET check; from here the early returns close the
    // socket.
    UniqueSocket owner(static_cast<Socket>(s));
    u_long nonBlocking = 1;
    // Must come before connect, which then reports WSAEWOULDBLOCK and leaves the waiting to the
    // select below.
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = WSAGetLastError();
        if (error == WSAECONNREFUSED) return NetResult::Refused;
        if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) return NetResult::Failed;
        // A refused connect shows in the error set (or as writable with SO_ERROR set).
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        fd_set failed;
        FD_ZERO(&failed);
        FD_SET(s, &failed);
        timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
        const int r = select(0, nullptr, &writable, &failed, &tv);
        if (r <= 0) return r == 0 ? NetResult::Timeout : NetResult::Failed;
        int soError = 0;
        int length = sizeof soError;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
        // Being in the error set is enough to fail, even if SO_ERROR reads 0; that case is
        // reported as Refused.
        if (FD_ISSET(s, &failed) || soError != 0)
            return soError == WSAECONNREFUSED || soError == 0 ? NetResult::Refused : NetResult::Failed;
    }
    *out = owner.Release();
    return NetResult::Ok;
}

NetResult WaitReadable(Socket s, std::uint32_t timeoutMs) noexcept {
    return Wait(s, false, timeoutMs);
}
NetResult WaitWritable(Socket s, std::uint32_t timeoutMs) noexcept {
    return Wait(s, true, timeoutMs);
}

NetResult Receive(Socket s, void* buffer, std::size_t capacity, std::size_t* received) noexcept {
    *received = 0;
    // recv takes an int length, so a larger capacity is cut to 0x7FFFFFFF; the caller gets what
    // fits and can call again.
    const int n = recv(Sock(s), static_cast<char*>(buffer),
                       static_cast<int>(capacity > 0x7FFFFFFF ? 0x7FFFFFFF : capacity), 0);
    if (n > 0) {
        *received = static_cast<std::size_t>(n);
        return NetResult::Ok;
    }
    if (n == 0) return NetResult::Closed;
    // Any other error (a reset among them) leaves the connection unusable.
    return WSAGetLastError() == WSAEWOULDBLOCK ? NetResult::Timeout : NetResult::Closed;
}

NetResult SendAll(Socket s, const void* data, std::size_t size, std::uint32_t timeoutMs) noexcept {
    const char* p = static_cast<const char*>(data);
    // One deadline covers the whole transfer: with 5000 ms given and 2000 ms gone, the next wait
    // gets at most 3000 ms. A size of 0 returns Ok without sending.
    const std::uint64_t deadline = SteadyMs() + timeoutMs;
    while (size > 0) {
        // Pieces of at most 1 MiB keep the length within send's int; 2.5 MiB takes at least three
        // sends. A short send only moves `p` on by what was taken.
        const int chunk = static_cast<int>(size > 0x100000 ? 0x100000 : size);
        const int n = send(Sock(s), p, chunk, 0);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (n < 0 && error == WSAEWOULDBLOCK) {
            const std::uint64_t now = SteadyMs();
            if (now >= deadline) return NetResult::Timeout;
            if (Wait(s, true, static_cast<std::uint32_t>(deadline - now)) == NetResult::Failed)
                return NetResult::Failed;
            continue;
        }
        return NetResult::Closed;
    }
    return NetResult::Ok;
}

void Close(Socket s) noexcept {
    // kNoSocket is skipped, so closing an empty handle does nothing; sockets need closesocket, not
    // CloseHandle.
    if (s != kNoSocket) closesocket(Sock(s));
}

std::uint64_t SteadyMs() noexcept {
    return GetTickCount64();
}

}  // namespace qnu::sim::net
