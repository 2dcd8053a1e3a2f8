/*
 * Opens, waits on, reads, writes and closes non-blocking IPv4 TCP sockets to loopback addresses
 * through POSIX calls, and turns errno into NetResult. Connect hands out a socket with O_NONBLOCK
 * set, and Receive and SendAll depend on that: recv and send return at once, and the waiting is
 * done by poll inside Wait. Nothing is remembered between calls; the caller keeps the descriptor
 * and ends it with Close.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "tcp_engine_socket.h"

namespace qnu::sim::net {
namespace {

int Fd(Socket s) {
    return static_cast<int>(s);
}

bool Address(std::string_view host, std::uint16_t port, sockaddr_in* out) {
    if (!IsLoopbackHost(host)) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    // inet_pton parses only numeric addresses, so "localhost" is replaced; the copy adds the
    // terminating NUL that a string_view need not have.
    const std::string text = host == "localhost" ? std::string("127.0.0.1") : std::string(host);
    return inet_pton(AF_INET, text.c_str(), &out->sin_addr) == 1;
}

NetResult Wait(Socket s, short events, std::uint32_t timeoutMs) {
    pollfd p{Fd(s), events, 0};
    for (;;) {
        // poll takes a signed int and waits without end on a negative one: 0xFFFFFFFF would turn
        // into -1, hence the cap.
        const int r = poll(&p, 1, static_cast<int>(timeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : timeoutMs));
        if (r > 0) return NetResult::Ok;  // errors and hang-ups are read by the next call
        if (r == 0) return NetResult::Timeout;
        if (errno != EINTR) return NetResult::Failed;
    }
}

}  // namespace

bool Startup() noexcept {
    return true;
}

NetResult Connect(std::string_view host, std::uint16_t port, std::uint32_t timeoutMs, Socket* out) noexcept {
    *out = kNoSocket;
    sockaddr_in address;
    if (!Address(host, port, &address)) return NetResult::Failed;
    // Owns the descriptor through the early returns below; Release hands it to the caller only on
    // success.
    UniqueSocket owner(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (owner.Get() < 0) return NetResult::Failed;
    const int fd = Fd(owner.Get());
    // Set before connect, so that connect answers EINPROGRESS instead of blocking and the wait
    // below can apply timeoutMs.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == ECONNREFUSED) return NetResult::Refused;
        if (errno != EINPROGRESS) return NetResult::Failed;
        if (Wait(fd, POLLOUT, timeoutMs) != NetResult::Ok) return NetResult::Timeout;
        // Writable only says that the attempt has ended; SO_ERROR is 0 if it succeeded, else the
        // reason.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) return error == ECONNREFUSED ? NetResult::Refused : NetResult::Failed;
    }
    *out = owner.Release();
    return NetResult::Ok;
}

NetResult WaitReadable(Socket s, std::uint32_t timeoutMs) noexcept {
    return Wait(s, POLLIN, timeoutMs);
}
NetResult WaitWritable(Socket s, std::uint32_t timeoutMs) noexcept {
    return Wait(s, POLLOUT, timeoutMs);
}

NetResult Receive(Socket s, void* buffer, std::size_t capacity, std::size_t* received) noexcept {
    *received = 0;
    for (;;) {
        // `capacity` must be above 0: recv into an empty buffer returns 0, which reads as Closed
        // here.
        const ssize_t n = recv(Fd(s), buffer, capacity, 0);
        if (n > 0) {
            *received = static_cast<std::size_t>(n);
            return NetResult::Ok;
        }
        if (n == 0) return NetResult::Closed;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return NetResult::Timeout;
        return NetResult::Closed;
    }
}

NetResult SendAll(Socket s, const void* data, std::size_t size, std::uint32_t timeoutMs) noexcept {
    const auto* p = static_cast<const char*>(data);
    const std::uint64_t deadline = SteadyMs() + timeoutMs;
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
        // default end the process.
        const ssize_t n = send(Fd(s), p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const std::uint64_t now = SteadyMs();
            if (now >= deadline) return NetResult::Timeout;
            // A Timeout from Wait is not returned here: the loop tries send once more, and the
            // deadline check then ends it.
            if (Wait(s, POLLOUT, static_cast<std::uint32_t>(deadline - now)) == NetResult::Failed)
                return NetResult::Failed;
            continue;
        }
        return NetResult::Closed;
    }
    return NetResult::Ok;
}

void Close(Socket s) noexcept {
    if (s != kNoSocket) close(Fd(s));
}

std::uint64_t SteadyMs() noexcept {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

}  // namespace qnu::sim::net
