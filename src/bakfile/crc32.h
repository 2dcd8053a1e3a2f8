// CRC-32/BZIP2 (polynomial 0x04C11DB7, most significant bit first, initial
// value and final exclusive-or 0xFFFFFFFF; "123456789" gives 0xFC891918): the
// checksum of a BAK file's data area.
//
// Crc32 picks the fastest code path the CPU offers, once, at the first call:
// carry-less multiply folding on 256-bit registers (VPCLMULQDQ + AVX2), on
// 128-bit registers (PCLMULQDQ + SSE4.1), or the portable table code
// (slicing by 16). Every path gives the same values; tests and benchmarks can
// call each one on its own.
//
// Continuation works like zlib's crc32: pass the CRC of the bytes before as
// `crc` (0 for none), so Crc32(b, nb, Crc32(a, na)) == Crc32(a + b).
#pragma once

#include <cstddef>
#include <cstdint>

namespace qnu {

inline constexpr std::uint32_t kCrc32Polynomial = 0x04C11DB7u;

enum class Crc32Path { Portable, Clmul, Vpclmul };

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t crc = 0) noexcept;

// The CRC of a + b from the CRC of a, that of b and b's length: parts of
// the data can be checked apart (on several threads) and joined in order.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB) noexcept;

// The path Crc32 uses on this machine.
Crc32Path Crc32ActivePath() noexcept;
bool Crc32PathAvailable(Crc32Path path) noexcept;
const char* Crc32PathName(Crc32Path path) noexcept;
// One path on its own; a path the CPU lacks falls back to the portable one.
std::uint32_t Crc32Using(Crc32Path path, const void* data, std::size_t size, std::uint32_t crc = 0) noexcept;

std::uint32_t Crc32Portable(const void* data, std::size_t size, std::uint32_t crc = 0) noexcept;

namespace detail {
// Register-level continuation (no initial or final inversion) for the
// folding paths: their bulk is folded to 16 bytes, finished here.
std::uint32_t Crc32TableUpdate(std::uint32_t reg, const std::uint8_t* data, std::size_t size) noexcept;
std::uint32_t Crc32Clmul(const void* data, std::size_t size, std::uint32_t crc) noexcept;
std::uint32_t Crc32Vpclmul(const void* data, std::size_t size, std::uint32_t crc) noexcept;
bool CpuHasClmul() noexcept;
bool CpuHasVpclmul() noexcept;
}  // namespace detail

}  // namespace qnu
