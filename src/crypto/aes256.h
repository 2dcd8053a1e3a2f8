// CAes256: encrypts and decrypts one buffer into or out of the salted container
// of OpenSSL's enc command ("Salted__", an 8-byte salt, AES-256-CBC ciphertext
// of the PKCS#7-padded plaintext; key and IV from EVP_BytesToKey with MD5 and
// one iteration), so containers interoperate with `openssl enc -aes-256-cbc -md md5`.
//
// The cipher comes from the platform library, loaded by Load(): "Bcrypt.dll" on
// Windows (looked up at run time), OpenSSL's libcrypto natively. Both operations
// follow the two-call size convention: call with no output buffer to learn the
// needed size (-2), then again with a buffer of that size (0).
#pragma once

#include <cstdint>

#include "crypto/cipher_backend.h"

namespace qnu::crypto {

inline constexpr int kCryptoOk = 0;
inline constexpr int kCryptoFailed = -1;
inline constexpr int kCryptoMoreData = -2;  // no or too small output buffer; the needed size is stored

inline constexpr std::uint8_t kSaltedMarker[8] = {'S', 'a', 'l', 't', 'e', 'd', '_', '_'};
inline constexpr std::uint32_t kSaltLength = 8;
inline constexpr std::uint32_t kContainerHeaderLength = 16;  // marker and salt

class CAes256 {
public:
    CAes256() noexcept;
    virtual ~CAes256();
    CAes256(const CAes256&) = delete;
    CAes256& operator=(const CAes256&) = delete;

    // 0 when ready (the library and every entry point are present), else -1.
    [[nodiscard]] int Load() noexcept;

    // `password` is a NUL-terminated narrow text; `input` may be null only with
    // inputLength 0; `output` may be null (size query); `size` is in/out.
    [[nodiscard]] int Encrypt(const char* password, const std::uint8_t* input, std::uint32_t inputLength,
                              std::uint8_t* output, std::uint32_t* size) noexcept;
    // The marker bytes are not checked; the salt is taken from bytes 8 to 15.
    [[nodiscard]] int Decrypt(const char* password, const std::uint8_t* input, std::uint32_t inputLength,
                              std::uint8_t* output, std::uint32_t* size) noexcept;

private:
    detail::CipherLibraryPtr m_library;  // the library handle and its entry points
    bool m_ready = false;
};

}  // namespace qnu::crypto
