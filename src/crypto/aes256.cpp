#include "crypto/aes256.h"

#include <cstring>

#include "crypto/digest.h"

namespace qnu::crypto {
namespace {

using detail::kAesBlockLength;
using detail::kAesKeyLength;

// Key and IV of EVP_BytesToKey (MD5, one iteration): D1 = MD5(P|S),
// Di = MD5(Di-1|P|S); key = D1|D2, IV = D3. Wiped when it goes out of scope.
struct KeyMaterial {
    std::uint8_t key[kAesKeyLength] = {};
    std::uint8_t iv[kAesBlockLength] = {};
    ~KeyMaterial() {
        detail::SecureZero(key, sizeof key);
        detail::SecureZero(iv, sizeof iv);
    }
};

int DeriveKey(const char* password, const std::uint8_t* salt, KeyMaterial& out) noexcept {
    const std::size_t passwordLength = std::strlen(password);
    ByteString buffer;
    std::uint8_t digest[3][kMd5Length];
    int result = kCryptoOk;
    for (int i = 0; i < 3 && result == kCryptoOk; ++i) {
        buffer.clear();
        if ((i > 0 && !buffer.append(digest[i - 1], kMd5Length)) ||
            !buffer.append(password, passwordLength) || !buffer.append(salt, kSaltLength) ||
            buffer.size() > UINT32_MAX ||
            Md5(buffer.data(), static_cast<std::uint32_t>(buffer.size()), digest[i]) != kCryptoOk)
            result = kCryptoFailed;
    }
    if (result == kCryptoOk) {
        std::memcpy(out.key, digest[0], kMd5Length);
        std::memcpy(out.key + kMd5Length, digest[1], kMd5Length);
        std::memcpy(out.iv, digest[2], kMd5Length);
    }
    detail::SecureZero(buffer.data(), buffer.size());
    detail::SecureZero(digest, sizeof digest);
    return result;
}

// The size convention of both operations: a buffer at least as large as the
// result receives it; without a buffer a size below the needed one is a size
// query (-2). Without a buffer, a size equal to the needed one is a query for
// Decrypt (so an empty plaintext can be queried with size 0) but an error for
// Encrypt.
int Deliver(const ByteString& result, std::uint8_t* output, std::uint32_t* size,
            bool equalSizeIsQuery) noexcept {
    if (result.size() > UINT32_MAX) return kCryptoFailed;
    const auto needed = static_cast<std::uint32_t>(result.size());
    const std::uint32_t given = *size;
    *size = needed;
    if (output == nullptr) {
        if (given < needed || (equalSizeIsQuery && given == needed)) return kCryptoMoreData;
        return kCryptoFailed;
    }
    if (given < needed) return kCryptoMoreData;
    if (needed) std::memcpy(output, result.data(), needed);
    return kCryptoOk;
}

}  // namespace

CAes256::CAes256() noexcept = default;
CAes256::~CAes256() = default;

int CAes256::Load() noexcept {
    if (m_ready) return kCryptoOk;
    m_library = detail::LoadCipherLibrary();
    m_ready = m_library != nullptr;
    return m_ready ? kCryptoOk : kCryptoFailed;
}

int CAes256::Encrypt(const char* password, const std::uint8_t* input, std::uint32_t inputLength,
                     std::uint8_t* output, std::uint32_t* size) noexcept {
    if (!m_ready || size == nullptr || password == nullptr || (input == nullptr && inputLength != 0))
        return kCryptoFailed;

    // PKCS#7: 1 to 16 bytes of the pad count; a whole block when the length is
    // already a multiple of the block.
    const std::size_t pad = kAesBlockLength - inputLength % kAesBlockLength;
    ByteString padded;
    if (!padded.resize(std::size_t{inputLength} + pad)) return kCryptoFailed;
    if (inputLength) std::memcpy(padded.data(), input, inputLength);
    std::memset(padded.data() + inputLength, static_cast<int>(pad), pad);

    std::uint8_t salt[kSaltLength];
    KeyMaterial keys;
    ByteString cipher;
    int result = detail::RandomBytes(*m_library, salt, sizeof salt);
    if (result == kCryptoOk) result = DeriveKey(password, salt, keys);
    if (result == kCryptoOk)
        result = detail::CbcEncrypt(*m_library, keys.key, keys.iv, padded.data(), padded.size(), cipher);
    detail::SecureZero(padded.data(), padded.size());
    if (result != kCryptoOk) return kCryptoFailed;

    ByteString container;
    if (!container.append(kSaltedMarker, sizeof kSaltedMarker) || !container.append(salt, sizeof salt) ||
        !container.append(cipher))
        return kCryptoFailed;
    return Deliver(container, output, size, false);
}

int CAes256::Decrypt(const char* password, const std::uint8_t* input, std::uint32_t inputLength,
                     std::uint8_t* output, std::uint32_t* size) noexcept {
    if (password == nullptr || *password == '\0' || input == nullptr || inputLength == 0 || size == nullptr ||
        !m_ready)
        return kCryptoFailed;
    if (inputLength <= kContainerHeaderLength) return kCryptoFailed;

    KeyMaterial keys;
    ByteString plain;
    if (DeriveKey(password, input + kSaltLength, keys) != kCryptoOk ||
        detail::CbcDecrypt(*m_library, keys.key, keys.iv, input + kContainerHeaderLength,
                           inputLength - kContainerHeaderLength, plain) != kCryptoOk)
        return kCryptoFailed;

    // A wrong password or a damaged container shows here, as a bad pad.
    const std::size_t length = plain.size();
    const std::size_t pad = length ? plain[length - 1] : 0;
    bool padOk = pad >= 1 && pad <= kAesBlockLength && pad <= length;
    for (std::size_t i = 0; padOk && i < pad; ++i) padOk = plain[length - 1 - i] == pad;
    int result = kCryptoFailed;
    if (padOk) {
        plain.resize(length - pad);
        result = Deliver(plain, output, size, true);
    }
    detail::SecureZero(plain.data(), length);
    return result;
}

}  // namespace qnu::crypto
