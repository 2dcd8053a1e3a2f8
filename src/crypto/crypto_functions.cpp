/*
 * Encrypts and decrypts byte strings through CAes256 and hashes them through HashData. The public
 * functions first get a pass phrase, the module's or the caller's, into a PassPhrase and pass it
 * to EncryptWith or DecryptWith, which load the cipher and run it. Cipher and hash are each called
 * twice: the first call, with a null output and size 0, must answer kCryptoMoreData and give the
 * size, and the second fills a buffer of that size.
 */
#include "crypto/crypto_functions.h"

#include <cstdint>
#include <string>

#include "crypto/aes256.h"
#include "crypto/digest.h"
#include "crypto/pass_phrase.h"

namespace qnu::crypto {
namespace {

// Wipes the pass phrase copy on every path.
struct PassPhrase {
    std::string text;
    ~PassPhrase() { detail::SecureZero(text.data(), text.size()); }
};

// A caller's pass phrase, checked, into a copy that is wiped like the module's.
bool CopyPassPhrase(std::string_view passPhrase, PassPhrase& copy) noexcept {
    if (!IsValidPassPhrase(passPhrase)) return false;
    try {
        // The assignment can throw when memory runs out; uncaught, that would end the process,
        // since this function is noexcept.
        copy.text.assign(passPhrase);
    } catch (...) {
        return false;
    }
    return true;
}

bool EncryptWith(const std::string& passPhrase, const ByteString& plain, ByteString& container) noexcept {
    // The cipher takes 32-bit lengths, so this limit keeps the cast below exact, and the 64 spare
    // bytes leave room for a container larger than its plain text.
    if (plain.size() > UINT32_MAX - 64) return false;
    CAes256 aes;
    if (aes.Load() != kCryptoOk) return false;
    const auto length = static_cast<std::uint32_t>(plain.size());
    std::uint32_t size = 0;
    if (aes.Encrypt(passPhrase.c_str(), plain.data(), length, nullptr, &size) != kCryptoMoreData)
        return false;
    if (!container.resize(size)) return false;
    if (aes.Encrypt(passPhrase.c_str(), plain.data(), length, container.data(), &size) != kCryptoOk) {
        container.clear();
        return false;
    }
    // The second call also gets the size by address, so the container takes the length that call
    // leaves there.
    container.resize(size);
    return true;
}

bool DecryptWith(const std::string& passPhrase, const ByteString& container, ByteString& plain) noexcept {
    if (container.size() > UINT32_MAX) return false;
    CAes256 aes;
    if (aes.Load() != kCryptoOk) return false;
    const auto length = static_cast<std::uint32_t>(container.size());
    std::uint32_t size = 0;
    if (aes.Decrypt(passPhrase.c_str(), container.data(), length, nullptr, &size) != kCryptoMoreData)
        return false;
    // An empty plain text is a success, and plain is already empty because both callers clear it
    // first.
    if (size == 0) return true;
    if (!plain.resize(size)) return false;
    if (aes.Decrypt(passPhrase.c_str(), container.data(), length, plain.data(), &size) != kCryptoOk) {
        // A failed call may have written part of the plain text, so the buffer is wiped while its
        // size still covers it; clearing first would leave nothing to wipe.
        detail::SecureZero(plain.data(), plain.size());
        plain.clear();
        return false;
    }
    plain.resize(size);
    return true;
}

}  // namespace

bool EncryptBytes(const ByteString& plain, ByteString& container) noexcept {
    container.clear();
    PassPhrase passPhrase;
    return GetModulePassPhrase(passPhrase.text) && EncryptWith(passPhrase.text, plain, container);
}

bool EncryptText(std::string_view text, ByteString& container) noexcept {
    container.clear();
    ByteString plain;
    if (!plain.assign(text.data(), text.size())) return false;
    const bool ok = EncryptBytes(plain, container);
    // The temporary copy of the text is wiped whether or not the encryption succeeded, which is
    // why the result is kept in ok first.
    detail::SecureZero(plain.data(), plain.size());
    return ok;
}

bool DecryptBytes(const ByteString& container, ByteString& plain) noexcept {
    // Tested before the clear, so that this failure leaves the caller's plain as it was.
    if (container.empty()) return false;
    plain.clear();
    PassPhrase passPhrase;
    return GetModulePassPhrase(passPhrase.text) && DecryptWith(passPhrase.text, container, plain);
}

bool DecryptToText(const ByteString& container, std::string& text) noexcept {
    text.clear();
    ByteString plain;
    if (!DecryptBytes(container, plain)) return false;
    try {
        text.assign(plain.view());
    } catch (...) {
        // No return here, so that the wipe of plain below still runs.
        text.clear();
    }
    // The lengths differ only after a caught failure, when text is empty and plain is not; an
    // empty plain text gives 0 == 0 and succeeds.
    const bool ok = text.size() == plain.size();
    detail::SecureZero(plain.data(), plain.size());
    return ok;
}

bool EncryptBytesWith(std::string_view passPhrase, const ByteString& plain, ByteString& container) noexcept {
    container.clear();
    PassPhrase copy;
    return CopyPassPhrase(passPhrase, copy) && EncryptWith(copy.text, plain, container);
}

bool DecryptBytesWith(std::string_view passPhrase, const ByteString& container, ByteString& plain) noexcept {
    if (container.empty()) return false;
    plain.clear();
    PassPhrase copy;
    return CopyPassPhrase(passPhrase, copy) && DecryptWith(copy.text, container, plain);
}

bool Sha256Bytes(const ByteString& data, ByteString& digest) noexcept {
    // HashData refuses a length of 0 and takes a 32-bit length, so both limits are checked before
    // the cast.
    if (data.empty() || data.size() > UINT32_MAX) return false;
    const auto length = static_cast<std::uint32_t>(data.size());
    std::uint32_t size = 0;
    if (HashData(data.data(), length, kHashSha256, nullptr, &size) != kCryptoMoreData) return false;
    if (!digest.resize(size)) return false;
    if (HashData(data.data(), length, kHashSha256, digest.data(), &size) != kCryptoOk ||
        size != kSha256Length) {
        digest.clear();
        return false;
    }
    digest.resize(size);
    return true;
}

}  // namespace qnu::crypto
