// Digests from the platform digest service (CryptoAPI on Windows, OpenSSL
// natively): MD5 for the container's key derivation, SHA-256 for checking an
// administrator password against its stored digest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qnu::crypto {

inline constexpr int kHashMd5 = 0;
inline constexpr int kHashSha256 = 1;
inline constexpr std::uint32_t kMd5Length = 16;
inline constexpr std::uint32_t kSha256Length = 32;

// The 16-byte MD5 of `length` bytes into `digest`. 0 or -1.
[[nodiscard]] int Md5(const std::uint8_t* data, std::uint32_t length, std::uint8_t* digest) noexcept;

// Digest of `algorithm` (kHashMd5, kHashSha256; anything else -1). Data must be
// present and non-empty (-1). A size smaller than the digest: the digest length
// is stored and -2 returned; otherwise a null output gives -1 and a present one
// receives the digest, its length stored, 0.
[[nodiscard]] int HashData(const std::uint8_t* data, std::uint32_t length, int algorithm,
                           std::uint8_t* output, std::uint32_t* size) noexcept;

namespace detail {
// The platform digest of a supported algorithm into `out` (room for 32 bytes);
// stores the digest length. 0 or -1.
[[nodiscard]] int PlatformDigest(int algorithm, const std::uint8_t* data, std::size_t length,
                                 std::uint8_t* out, std::size_t* outLength) noexcept;
}  // namespace detail

}  // namespace qnu::crypto
