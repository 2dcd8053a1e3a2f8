/*
 * Computes the checksum sixteen bytes at a time from tables built at compile time, and routes
 * calls to the fastest routine the processor supports. The table code works on the bare register,
 * while the public functions invert the value on the way in and out, so a finished CRC can be fed
 * back in to continue. The choice of routine sits in one function-local static, read both by the
 * checksum call and by the query for the active path. Joining two CRCs needs only polynomial
 * multiplication, not the data.
 */
#include "bakfile/crc32.h"

#include <array>
#include <bit>
#include <cstring>

namespace qnu {
namespace {

// kTables[k][b]: the register contribution of byte b followed by k zero bytes.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables MakeTables() {
    Tables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        // The byte enters at the top because bits leave from there. For b = 1, seven shifts give
        // 0x80000000 and the eighth gives the polynomial itself, so t[0][1] is 0x04C11DB7.
        std::uint32_t reg = b << 24;
        for (int i = 0; i < 8; ++i) reg = (reg & 0x80000000u) ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
        t[0][b] = reg;
    }
    // Row k is row k - 1 run over one more zero byte, so the rows must be filled in rising order.
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
    return t;
}

constexpr Tables kTables = MakeTables();

inline std::uint32_t LoadBigEndian32(const std::uint8_t* p) noexcept {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

// a * b mod P for polynomials below degree 32 (bit i: the coefficient of x^i).
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) noexcept {
    std::uint32_t product = 0;
    // Horner's scheme from the top bit of b: multiply by x, reduce, then add a. For a = b = 2 (x
    // times x) the product is 2 after bit 1 and 4 after bit 0.
    for (int i = 31; i >= 0; --i) {
        product = (product & 0x80000000u) ? (product << 1) ^ kCrc32Polynomial : product << 1;
        if ((b >> i) & 1) product ^= a;
    }
    return product;
}

using Crc32Function = std::uint32_t (*)(const void*, std::size_t, std::uint32_t) noexcept;

Crc32Function Select() noexcept {
    // The wider path must be asked first: a CPU that has it also reports the narrower one.
    if (detail::CpuHasVpclmul()) return &detail::Crc32Vpclmul;
    if (detail::CpuHasClmul()) return &detail::Crc32Clmul;
    return &Crc32Portable;
}

Crc32Function Active() noexcept {
    static const Crc32Function function = Select();
    return function;
}

}  // namespace

std::uint32_t detail::Crc32TableUpdate(std::uint32_t reg, const std::uint8_t* p, std::size_t n) noexcept {
    const auto& t = kTables;
    while (n >= 16) {
        // The old register only meets the first four bytes. It is shifted out completely within
        // the block, so the new value replaces it. The first byte has 15 bytes after it, hence
        // t[15].
        const std::uint32_t a = LoadBigEndian32(p) ^ reg;
        const std::uint32_t b = LoadBigEndian32(p + 4);
        const std::uint32_t c = LoadBigEndian32(p + 8);
        const std::uint32_t d = LoadBigEndian32(p + 12);
        reg = t[15][a >> 24] ^ t[14][(a >> 16) & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][a & 0xFF] ^
              t[11][b >> 24] ^ t[10][(b >> 16) & 0xFF] ^ t[9][(b >> 8) & 0xFF] ^ t[8][b & 0xFF] ^
              t[7][c >> 24] ^ t[6][(c >> 16) & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][c & 0xFF] ^
              t[3][d >> 24] ^ t[2][(d >> 16) & 0xFF] ^ t[1][(d >> 8) & 0xFF] ^ t[0][d & 0xFF];
        p += 16;
        n -= 16;
    }
    while (n--) reg = (reg << 8) ^ t[0][(reg >> 24) ^ *p++];
    return reg;
}

std::uint32_t Crc32Portable(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    return ~detail::Crc32TableUpdate(~crc, static_cast<const std::uint8_t*>(data), size);
}

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    return Active()(data, size, crc);
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) noexcept {
    // The register runs linearly: a's CRC is shifted over b's bytes by
    // x^(8 * lengthB) mod P; the inversions before and after cancel out.
    std::uint32_t shift = 1;
    // Square and multiply over the bits of lengthB, starting at x^8 for one byte. A length of 3
    // takes x^8 and x^16, giving x^24; a length of 0 leaves crcA unshifted.
    for (std::uint32_t power = 1u << 8; lengthB != 0; lengthB >>= 1, power = MultiplyModP(power, power)) {
        if (lengthB & 1) shift = MultiplyModP(shift, power);
    }
    return MultiplyModP(crcA, shift) ^ crcB;
}

Crc32Path Crc32ActivePath() noexcept {
    const Crc32Function f = Active();
    if (f == &detail::Crc32Vpclmul) return Crc32Path::Vpclmul;
    if (f == &detail::Crc32Clmul) return Crc32Path::Clmul;
    return Crc32Path::Portable;
}

bool Crc32PathAvailable(Crc32Path path) noexcept {
    switch (path) {
        case Crc32Path::Portable:
            return true;
        case Crc32Path::Clmul:
            return detail::CpuHasClmul();
        case Crc32Path::Vpclmul:
            return detail::CpuHasVpclmul();
    }
    return false;
}

const char* Crc32PathName(Crc32Path path) noexcept {
    switch (path) {
        case Crc32Path::Portable:
            return "portable (slicing by 16)";
        case Crc32Path::Clmul:
            return "PCLMULQDQ (128-bit folding)";
        case Crc32Path::Vpclmul:
            return "VPCLMULQDQ (256-bit folding)";
    }
    return "?";
}

std::uint32_t Crc32Using(Crc32Path path, const void* data, std::size_t size, std::uint32_t crc) noexcept {
    // This must come before the switch, since a folding routine would execute instructions the CPU
    // lacks.
    if (!Crc32PathAvailable(path)) path = Crc32Path::Portable;
    switch (path) {
        case Crc32Path::Vpclmul:
            return detail::Crc32Vpclmul(data, size, crc);
        case Crc32Path::Clmul:
            return detail::Crc32Clmul(data, size, crc);
        case Crc32Path::Portable:
            break;
    }
    return Crc32Portable(data, size, crc);
}

}  // namespace qnu
