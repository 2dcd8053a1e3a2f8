// Base64 natively: OpenSSL's block codec (no line breaks).
#include <openssl/evp.h>

#include <climits>

#include "crypto/base64_backend.h"

namespace qnu::crypto::detail {

// Both directions size a buffer for the largest possible result, let OpenSSL's block codec fill it
// and then cut it to the real length. The codec counts in int, hence the upper limits; here the
// limit keeps the encoded size plus its NUL within INT_MAX.
bool PlatformBase64Encode(const std::uint8_t* data, std::size_t length, std::string& text) noexcept {
    text.clear();
    if (length == 0 || length > INT_MAX / 4 * 3 - 3) return false;
    try {
        // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
        // writes: 4 bytes need 8 + 1.
        text.resize((length + 2) / 3 * 4 + 1);
    } catch (...) {
        return false;
    }
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(length));
    if (n <= 0) {
        text.clear();
        return false;
    }
    text.resize(static_cast<std::size_t>(n));
    return true;
}

bool PlatformBase64Decode(std::string_view text, ByteString& data) noexcept {
    data.clear();
    if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX) return false;
    if (!data.resize(text.size() / 4 * 3)) return false;
    const int n = EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    // The block decoder counts the bytes that "=" padding stands for.
    const std::size_t padding = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    if (n < 0 || static_cast<std::size_t>(n) < padding) {
        data.clear();
        return false;
    }
    // "TQ==" gives n = 3 and padding 2, so one byte remains.
    data.resize(static_cast<std::size_t>(n) - padding);
    return true;
}

}  // namespace qnu::crypto::detail
