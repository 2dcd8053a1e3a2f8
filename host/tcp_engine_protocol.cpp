/*
 * Frames and unframes the packets exchanged with the printer, converts bytes to and from hex, and
 * sends one-line requests to a control port. A packet is a type byte, a four-byte length with the
 * lowest byte first, and the payload. PacketReader takes bytes in whatever pieces they arrive:
 * after each Feed, call Next until it returns nothing, then check Broken, since an empty result
 * alone does not tell an unfinished packet from a ruined stream.
 */
#include "tcp_engine_protocol.h"

#include <cstring>

#include "platform/bytes.h"
#include "tcp_engine_socket.h"

namespace qnu::sim::wire {
namespace {

void PutU32(ByteString& out, std::uint32_t v) {
    std::uint8_t bytes[4];
    platform::StoreLe32(bytes, v);
    (void)out.append(bytes, sizeof bytes);
}

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Three payload bytes give eight in all: the type, 03 00 00 00 and the payload. The size has to
// stay within kMaxPayload, or the reader at the other end declares the stream broken.
ByteString EncodePacket(std::uint8_t type, const void* payload, std::size_t size) {
    ByteString out;
    (void)out.push_back(type);
    PutU32(out, static_cast<std::uint32_t>(size));
    if (size) (void)out.append(payload, size);
    return out;
}

// The epoch is part of the payload and counts in its length: 10 answer bytes make a length of 14.
ByteString EncodeAnswer(std::uint32_t epoch, const void* bytes, std::size_t size) {
    ByteString payload;
    PutU32(payload, epoch);
    if (size) (void)payload.append(bytes, size);
    return EncodePacket(kPacketAnswer, payload.data(), payload.size());
}

void PacketReader::Feed(const void* data, std::size_t size) {
    if (m_broken || size == 0) return;
    // Drop what was handed out before growing, so the buffer holds at most
    // one packet and what has arrived after it.
    if (m_at > 0 && m_at >= m_buffer.size() / 2) {
        // Waiting until half the buffer is used up keeps copying cheap: with 600 of 1000 bytes
        // handed out, 400 move, while with 100 handed out nothing moves yet.
        ByteString rest(m_buffer.data() + m_at, m_buffer.size() - m_at);
        m_buffer = std::move(rest);
        m_at = 0;
    }
    (void)m_buffer.append(data, size);
}

std::optional<Packet> PacketReader::Next() {
    if (m_broken || Buffered() < kPacketHeaderSize) return std::nullopt;
    const std::uint8_t* p = m_buffer.data() + m_at;
    const std::uint32_t length = platform::LoadLe32(p + 1);
    if (length > kMaxPayload) {
        // There is no marker to find the next packet by, so an impossible length ends the stream
        // for good: Feed and Next do nothing from here on.
        m_broken = true;
        return std::nullopt;
    }
    // Subtracting cannot wrap, because a full header was checked for above. The header stays
    // unread until its payload is complete, so the next call starts at the same place.
    if (Buffered() - kPacketHeaderSize < length) return std::nullopt;
    Packet packet;
    packet.type = p[0];
    if (length) (void)packet.payload.append(p + kPacketHeaderSize, length);
    m_at += kPacketHeaderSize + length;
    if (m_at == m_buffer.size()) {
        m_buffer.clear();
        m_at = 0;
    }
    return packet;
}

std::string HexBytes(const void* data, std::size_t size, std::size_t limit) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::string out;
    // Cuts long data for display: three bytes with a limit of 2 give "1d 28 …". FromHex does not
    // accept this spaced form.
    const std::size_t n = size < limit ? size : limit;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += ' ';
        out += kHexDigits[p[i] >> 4];
        out += kHexDigits[p[i] & 15];
    }
    if (n < size) out += " …";
    return out;
}

std::string ToHex(const ByteString& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 15];
    }
    return out;
}

// Takes upper and lower case but no separators; an empty text gives empty bytes, not a failure.
// For "1d" the digits 1 and 13 make 1 * 16 + 13 = 29.
std::optional<ByteString> FromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    ByteString out;
    out.resize(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(hex[2 * i]);
        const int lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.data()[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::optional<ControlAnswer> SendControl(std::uint16_t port, std::string_view request,
                                         std::uint32_t timeoutMs) {
    // The newline ends a request, so one inside the text would split it into two.
    if (request.find('\n') != std::string_view::npos || request.find('\r') != std::string_view::npos)
        return std::nullopt;
    net::Socket s = net::kNoSocket;
    if (net::Connect("127.0.0.1", port, timeoutMs, &s) != net::NetResult::Ok) return std::nullopt;
    std::string line(request);
    line += '\n';
    std::optional<ControlAnswer> answer;
    if (net::SendAll(s, line.data(), line.size(), timeoutMs) == net::NetResult::Ok) {
        std::string reply;
        const std::uint64_t deadline = net::SteadyMs() + timeoutMs;
        char buffer[4096];
        for (;;) {
            // Searched before the time is checked, so a line completed by the last receive still
            // counts even when the deadline has passed.
            const std::size_t newline = reply.find('\n');
            if (newline != std::string::npos) {
                reply.resize(newline);
                break;
            }
            const std::uint64_t now = net::SteadyMs();
            if (now >= deadline || reply.size() > kMaxPayload) break;
            if (net::WaitReadable(s, static_cast<std::uint32_t>(deadline - now)) != net::NetResult::Ok) break;
            std::size_t got = 0;
            const net::NetResult r = net::Receive(s, buffer, sizeof buffer, &got);
            if (r == net::NetResult::Ok) {
                reply.append(buffer, got);
            } else if (r != net::NetResult::Timeout) {
                break;  // closed: take what came if it ends the line
            }
        }
        // Has to go before the comparison below, where "ok\r" would not match the word ok.
        if (!reply.empty() && reply.back() == '\r') reply.pop_back();
        // The word must end the reply or be followed by a space, so "okay" is not taken for ok.
        auto starts = [&](std::string_view word) {
            return reply.compare(0, word.size(), word) == 0 &&
                   (reply.size() == word.size() || reply[word.size()] == ' ');
        };
        if (starts("ok")) {
            // Skips the word and its space: "ok ready" gives "ready", and a bare "ok" gives an
            // empty text.
            answer = ControlAnswer{true, reply.size() > 3 ? reply.substr(3) : std::string()};
        } else if (starts("error")) {
            answer = ControlAnswer{false, reply.size() > 6 ? reply.substr(6) : std::string()};
        }
    }
    net::Close(s);
    return answer;
}

}  // namespace qnu::sim::wire

namespace qnu::sim::net {

const char* NetResultName(NetResult r) noexcept {
    switch (r) {
        case NetResult::Ok:
            return "ok";
        case NetResult::Timeout:
            return "time-out";
        case NetResult::Closed:
            return "closed";
        case NetResult::Refused:
            return "refused";
        case NetResult::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

// Judges the text alone, without a name lookup, and compares localhost in lower case only. Short
// forms such as 127.1 are refused.
bool IsLoopbackHost(std::string_view host) noexcept {
    if (host == "localhost") return true;
    // Dotted quad 127.a.b.c with each part 0-255.
    if (host.substr(0, 4) != "127.") return false;
    int parts = 1;
    // -1 means that the current part has no digit yet, which is how "127..0.1" and a trailing dot
    // are caught.
    int value = -1;
    for (char c : host.substr(4)) {
        if (c == '.') {
            if (value < 0) return false;
            ++parts;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            // Testing after each digit also keeps value from overflowing on a long run of digits.
            if (value > 255) return false;
        } else {
            return false;
        }
    }
    return parts == 3 && value >= 0;  // three parts after "127."
}

}  // namespace qnu::sim::net
