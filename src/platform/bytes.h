// Little-endian values in byte buffers, and a cursor that reads a buffer
// front to back with every read checked against its end. The file formats,
// the device commands and the wire packets are all little-endian; nothing
// here depends on the byte order of the machine.
//
//   ByteCursor entry(bytes);
//   const std::uint8_t kind = entry.U8();
//   const std::uint32_t length = (entry.Skip(1), entry.U32());
//   if (!entry.Ok()) return kErrCutShort;   // one check after the record
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qnu::platform {

inline std::uint16_t LoadLe16(const void* at) noexcept {
    const auto* p = static_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t LoadLe32(const void* at) noexcept {
    const auto* p = static_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void StoreLe16(void* at, std::uint16_t value) noexcept {
    auto* p = static_cast<unsigned char*>(at);
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}
inline void StoreLe32(void* at, std::uint32_t value) noexcept {
    auto* p = static_cast<unsigned char*>(at);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads values off the front of a buffer. A read that would pass the end
// reads nothing, gives 0 (or an empty span) and makes the cursor fail for
// good, so a record is read whole and checked once.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) noexcept : m_bytes(bytes) {}
    explicit ByteCursor(std::string_view bytes) noexcept
        : m_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

    std::uint8_t U8() noexcept {
        const std::uint8_t* p = Take(1);
        return p ? *p : 0;
    }
    std::uint16_t U16() noexcept {
        const std::uint8_t* p = Take(2);
        return p ? LoadLe16(p) : 0;
    }
    std::uint32_t U32() noexcept {
        const std::uint8_t* p = Take(4);
        return p ? LoadLe32(p) : 0;
    }
    // The next `count` bytes.
    std::span<const std::uint8_t> Bytes(std::size_t count) noexcept {
        const std::uint8_t* p = Take(count);
        return p ? std::span<const std::uint8_t>(p, count) : std::span<const std::uint8_t>();
    }
    void Skip(std::size_t count) noexcept { (void)Take(count); }

    bool Ok() const noexcept { return !m_failed; }
    std::size_t Offset() const noexcept { return m_offset; }
    std::size_t Remaining() const noexcept { return m_bytes.size() - m_offset; }

private:
    const std::uint8_t* Take(std::size_t count) noexcept {
        // Remaining() never underflows: m_offset stays within the buffer.
        if (m_failed || count > Remaining()) {
            m_failed = true;
            return nullptr;
        }
        const std::uint8_t* p = m_bytes.data() + m_offset;
        m_offset += count;
        return p;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_offset = 0;
    bool m_failed = false;
};

}  // namespace qnu::platform
