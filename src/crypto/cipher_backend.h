// The platform half of CAes256: the cipher library with its entry points,
// AES-256-CBC over whole blocks (no cipher padding) and the platform CSPRNG.
// Implemented by cipher_backend_win.cpp (Bcrypt.dll, loaded at run time) and
// cipher_backend_posix.cpp (OpenSSL libcrypto). Internal to src/crypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "qnu/byte_string.h"

namespace qnu::crypto::detail {

inline constexpr std::size_t kAesKeyLength = 32;
inline constexpr std::size_t kAesBlockLength = 16;

struct CipherLibrary;
struct CipherLibraryDeleter {
    void operator()(CipherLibrary* library) const noexcept;
};
using CipherLibraryPtr = std::unique_ptr<CipherLibrary, CipherLibraryDeleter>;

// The loaded library with every entry point present, or null.
CipherLibraryPtr LoadCipherLibrary() noexcept;

// AES-256-CBC of `length` bytes (a multiple of the block length, else -1) into
// `out` (resized to the result). 0 or -1; the key and provider are released on
// every path.
[[nodiscard]] int CbcEncrypt(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv,
                             const std::uint8_t* in, std::size_t length, ByteString& out) noexcept;
[[nodiscard]] int CbcDecrypt(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv,
                             const std::uint8_t* in, std::size_t length, ByteString& out) noexcept;

// Fills `out` from the platform's cryptographic random generator. 0 or -1.
[[nodiscard]] int RandomBytes(CipherLibrary& library, std::uint8_t* out, std::size_t length) noexcept;

// Overwrites secret bytes so that the compiler cannot drop the stores.
inline void SecureZero(void* data, std::size_t length) noexcept {
    auto* p = static_cast<volatile unsigned char*>(data);
    while (length--) *p++ = 0;
}

}  // namespace qnu::crypto::detail
