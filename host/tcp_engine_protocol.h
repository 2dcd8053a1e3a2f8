// The wire between the host's TCP communication engine (tcp_engine.h) and the
// printer process (host/qnuprinter), and the printer's control lines.
//
// Why a framing of our own: the printer model answers blocks, and a block is
// what the engine's caller sends between two clear operations; a plain byte
// stream loses those boundaries (logo data, certificates and settings blocks
// have no common frame the printer could find them by). So the engine sends
// each of its operations that the printer must know about as one packet:
//
//   type (1 byte) | payload length (4 bytes, little-endian) | payload
//
//   host → printer
//     0x01 clear   (empty)  the engine's clear operation: a new block begins
//     0x02 data    bytes    one write of the engine
//     0x03 ask     (empty)  the engine is about to read: the block is complete
//     0x10 query   name     a question of the host itself ("identity", "status")
//   printer → host
//     0x81 answer  epoch (4 bytes, little-endian) + bytes: the printer's reply
//     0x90 reply   text     the answer to a query
//
// The epoch is the number of clear packets the printer had received on that
// connection when it produced the answer; the engine drops answers of an
// earlier epoch, as the printer drops answers nobody read when a new block
// begins. A payload above kMaxPayload breaks the connection.
//
// Control lines (the printer's maintenance port, one request per connection):
//   "get PATH" | "set PATH VALUE" | "settings" | "status" | "restart MS" | "stop"
// answered by one line "ok [TEXT]" or "error TEXT".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::sim::wire {

enum PacketType : std::uint8_t {
    kPacketClear = 0x01,
    kPacketData = 0x02,
    kPacketAsk = 0x03,
    kPacketQuery = 0x10,
    kPacketAnswer = 0x81,
    kPacketQueryReply = 0x90,
};

inline constexpr std::size_t kPacketHeaderSize = 5;
inline constexpr std::uint32_t kMaxPayload = 64u * 1024u * 1024u;
inline constexpr std::size_t kEpochSize = 4;

// Query names.
inline constexpr std::string_view kQueryIdentity = "identity";
inline constexpr std::string_view kQueryStatus = "status";

struct Packet {
    std::uint8_t type = 0;
    ByteString payload;
};

// The header and the payload of one packet.
ByteString EncodePacket(std::uint8_t type, const void* payload, std::size_t size);
ByteString EncodeAnswer(std::uint32_t epoch, const void* bytes, std::size_t size);

// Collects bytes as they arrive and hands out whole packets.
class PacketReader {
public:
    void Feed(const void* data, std::size_t size);
    // The next whole packet, if one has arrived. Broken() once a header
    // announced more than kMaxPayload; nothing more comes out then.
    std::optional<Packet> Next();
    bool Broken() const noexcept { return m_broken; }
    std::size_t Buffered() const noexcept { return m_buffer.size() - m_at; }

private:
    ByteString m_buffer;
    std::size_t m_at = 0;
    bool m_broken = false;
};

// Hex of bytes, "1d 28 49" (at most `limit` bytes, "…" after a cut).
std::string HexBytes(const void* data, std::size_t size, std::size_t limit = SIZE_MAX);
// Compact hex "1d2849" and back (nullopt for odd length or a non-hex digit).
std::string ToHex(const ByteString& bytes);
std::optional<ByteString> FromHex(std::string_view hex);

// One control request to the printer's maintenance port on 127.0.0.1: the
// answer line without its "ok " / "error " word, and whether it was "ok".
struct ControlAnswer {
    bool ok = false;
    std::string text;
};
std::optional<ControlAnswer> SendControl(std::uint16_t port, std::string_view request,
                                         std::uint32_t timeoutMs = 5000);

}  // namespace qnu::sim::wire
