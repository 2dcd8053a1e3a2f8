/*
 * Computes digests through detail::PlatformDigest into a local 32-byte buffer and copies them out
 * only on success, so a failed call leaves the caller's digest bytes alone.
 */
#include "crypto/digest.h"

#include <cstring>

#include "crypto/aes256.h"

namespace qnu::crypto {

int Md5(const std::uint8_t* data, std::uint32_t length, std::uint8_t* digest) noexcept {
    // Null data is accepted with length 0, so the MD5 of nothing can be computed, unlike in
    // HashData.
    if ((data == nullptr && length != 0) || digest == nullptr) return kCryptoFailed;
    std::size_t got = 0;
    std::uint8_t out[kSha256Length];
    if (detail::PlatformDigest(kHashMd5, data, length, out, &got) != kCryptoOk || got != kMd5Length)
        return kCryptoFailed;
    std::memcpy(digest, out, kMd5Length);
    return kCryptoOk;
}

int HashData(const std::uint8_t* data, std::uint32_t length, int algorithm, std::uint8_t* output,
             std::uint32_t* size) noexcept {
    if ((algorithm != kHashMd5 && algorithm != kHashSha256) || data == nullptr || length == 0 ||
        size == nullptr)
        return kCryptoFailed;
    std::size_t got = 0;
    std::uint8_t digest[kSha256Length];
    if (detail::PlatformDigest(algorithm, data, length, digest, &got) != kCryptoOk) return kCryptoFailed;
    const auto needed = static_cast<std::uint32_t>(got);
    // Tested before the null output, so a size query may pass null: for SHA-256 with *size 0, 32 >
    // 0 stores 32 and returns kCryptoMoreData.
    if (needed > *size) {
        *size = needed;
        return kCryptoMoreData;
    }
    if (output == nullptr) return kCryptoFailed;
    std::memcpy(output, digest, needed);
    *size = needed;
    return kCryptoOk;
}

}  // namespace qnu::crypto
