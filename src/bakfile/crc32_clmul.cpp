// Carry-less multiply folding for the most-significant-bit-first CRC.
//
// Each 16-byte block is byte-reversed into a register so that bit i of the
// register is the coefficient of x^i of the block as a polynomial. A block A
// that lies T bits before the block it is folded into is replaced by
// A_hi * (x^(T+64) mod P) ^ A_lo * (x^T mod P), which is congruent to A * x^T;
// the products have fewer than 96 bits. The folded 16 bytes are finally run
// through the table code, which turns them into the CRC register.
//
// Compiled with target attributes rather than -m flags, so the rest of the
// build stays baseline and the choice is made at run time (crc32.cpp).
#include "bakfile/crc32.h"

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <immintrin.h>

namespace qnu::detail {
namespace {

constexpr std::uint64_t XPowModP(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x100000000ull) r ^= 0x100000000ull | kCrc32Polynomial;
    }
    return r;
}

// (high lane, low lane) constants that fold a block forward by `bits`.
struct FoldConstants {
    long long hi, lo;
};
constexpr FoldConstants Fold(unsigned bits) {
    return {static_cast<long long>(XPowModP(bits + 64)), static_cast<long long>(XPowModP(bits))};
}
constexpr FoldConstants kFold128 = Fold(128);
constexpr FoldConstants kFold256 = Fold(256);
constexpr FoldConstants kFold512 = Fold(512);
constexpr FoldConstants kFold1024 = Fold(1024);

#define QNU_TARGET_CLMUL __attribute__((target("pclmul,sse4.1,ssse3")))
#define QNU_TARGET_VPCLMUL __attribute__((target("vpclmulqdq,avx2,avx,pclmul,sse4.1,ssse3")))
// The vector code keeps 16-byte operands on the stack; on 32-bit Windows,
// where a thread starts only 4-byte aligned, the build's
// -mincoming-stack-boundary=2 makes these functions realign their frame.

QNU_TARGET_CLMUL inline __m128i Reverse128() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

QNU_TARGET_CLMUL inline __m128i Load128(const std::uint8_t* p, __m128i reverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

QNU_TARGET_CLMUL inline __m128i Fold128(__m128i a, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00));
}

// Folds the remaining 16-byte blocks into `x`, then finishes with the table code.
QNU_TARGET_CLMUL std::uint32_t Finish(__m128i x, const std::uint8_t* p, std::size_t size, __m128i reverse) {
    const __m128i k128 = _mm_set_epi64x(kFold128.hi, kFold128.lo);
    while (size >= 16) {
        x = _mm_xor_si128(Fold128(x, k128), Load128(p, reverse));
        p += 16;
        size -= 16;
    }
    alignas(16) std::uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), _mm_shuffle_epi8(x, reverse));
    const std::uint32_t reg = Crc32TableUpdate(0, folded, sizeof folded);
    return ~Crc32TableUpdate(reg, p, size);
}

QNU_TARGET_VPCLMUL inline __m256i Fold256(__m256i a, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(a, k, 0x11), _mm256_clmulepi64_epi128(a, k, 0x00));
}

QNU_TARGET_VPCLMUL inline __m256i Load256(const std::uint8_t* p, __m256i reverse) {
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), reverse);
}

std::uint64_t ReadXcr0() {
    std::uint32_t eax, edx;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<std::uint64_t>(edx) << 32) | eax;
}

struct CpuFeatures {
    bool clmul = false;
    bool vpclmul = false;
};

CpuFeatures Detect() {
    CpuFeatures f;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19), pclmul = c & (1u << 1);
    const bool osxsave = c & (1u << 27), avx = c & (1u << 28);
    f.clmul = ssse3 && sse41 && pclmul;
    if (!f.clmul || !osxsave || !avx || (ReadXcr0() & 6) != 6) return f;  // the OS saves YMM state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return f;
    const bool avx2 = b & (1u << 5), vpclmul = c & (1u << 10);
    f.vpclmul = avx2 && vpclmul;
    return f;
}

const CpuFeatures& Features() {
    static const CpuFeatures features = Detect();
    return features;
}

}  // namespace

bool CpuHasClmul() noexcept {
    return Features().clmul;
}
bool CpuHasVpclmul() noexcept {
    return Features().vpclmul;
}

QNU_TARGET_CLMUL std::uint32_t Crc32Clmul(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size < 64) return ~Crc32TableUpdate(~crc, p, size);
    const __m128i reverse = Reverse128();
    __m128i x0 = _mm_xor_si128(Load128(p, reverse), _mm_set_epi32(static_cast<int>(~crc), 0, 0, 0));
    __m128i x1 = Load128(p + 16, reverse);
    __m128i x2 = Load128(p + 32, reverse);
    __m128i x3 = Load128(p + 48, reverse);
    p += 64;
    size -= 64;
    const __m128i k512 = _mm_set_epi64x(kFold512.hi, kFold512.lo);
    while (size >= 64) {
        x0 = _mm_xor_si128(Fold128(x0, k512), Load128(p, reverse));
        x1 = _mm_xor_si128(Fold128(x1, k512), Load128(p + 16, reverse));
        x2 = _mm_xor_si128(Fold128(x2, k512), Load128(p + 32, reverse));
        x3 = _mm_xor_si128(Fold128(x3, k512), Load128(p + 48, reverse));
        p += 64;
        size -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(kFold128.hi, kFold128.lo);
    x1 = _mm_xor_si128(x1, Fold128(x0, k128));
    x2 = _mm_xor_si128(x2, Fold128(x1, k128));
    x3 = _mm_xor_si128(x3, Fold128(x2, k128));
    return Finish(x3, p, size, reverse);
}

QNU_TARGET_VPCLMUL std::uint32_t Crc32Vpclmul(const void* data, std::size_t size,
                                              std::uint32_t crc) noexcept {
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (size < 256) return Crc32Clmul(data, size, crc);
    const __m256i reverse = _mm256_broadcastsi128_si256(Reverse128());
    // Lane 0 of each register is the earlier block.
    __m256i y0 =
        _mm256_xor_si256(Load256(p, reverse), _mm256_set_epi32(0, 0, 0, 0, static_cast<int>(~crc), 0, 0, 0));
    __m256i y1 = Load256(p + 32, reverse);
    __m256i y2 = Load256(p + 64, reverse);
    __m256i y3 = Load256(p + 96, reverse);
    p += 128;
    size -= 128;
    const __m256i k1024 = _mm256_set_epi64x(kFold1024.hi, kFold1024.lo, kFold1024.hi, kFold1024.lo);
    while (size >= 128) {
        y0 = _mm256_xor_si256(Fold256(y0, k1024), Load256(p, reverse));
        y1 = _mm256_xor_si256(Fold256(y1, k1024), Load256(p + 32, reverse));
        y2 = _mm256_xor_si256(Fold256(y2, k1024), Load256(p + 64, reverse));
        y3 = _mm256_xor_si256(Fold256(y3, k1024), Load256(p + 96, reverse));
        p += 128;
        size -= 128;
    }
    const __m256i k256 = _mm256_set_epi64x(kFold256.hi, kFold256.lo, kFold256.hi, kFold256.lo);
    y1 = _mm256_xor_si256(y1, Fold256(y0, k256));
    y2 = _mm256_xor_si256(y2, Fold256(y1, k256));
    y3 = _mm256_xor_si256(y3, Fold256(y2, k256));
    const __m128i k128 = _mm_set_epi64x(kFold128.hi, kFold128.lo);
    const __m128i x =
        _mm_xor_si128(Fold128(_mm256_castsi256_si128(y3), k128), _mm256_extracti128_si256(y3, 1));
    return Finish(x, p, size, Reverse128());
}

}  // namespace qnu::detail

#else  // no x86: the portable code only

namespace qnu::detail {
bool CpuHasClmul() noexcept {
    return false;
}
bool CpuHasVpclmul() noexcept {
    return false;
}
std::uint32_t Crc32Clmul(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    return Crc32Portable(data, size, crc);
}
std::uint32_t Crc32Vpclmul(const void* data, std::size_t size, std::uint32_t crc) noexcept {
    return Crc32Portable(data, size, crc);
}
}  // namespace qnu::detail

#endif
