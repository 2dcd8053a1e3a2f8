// Base64 on Windows: the CRYPT32 codec.
#include <windows.h>

#include <wincrypt.h>

#include "crypto/base64_backend.h"

namespace qnu::crypto::detail {

// Both directions call CRYPT32 twice, first without a buffer to learn the size and then to fill a
// buffer of that size, and cut the result to the count the second call stores.
bool PlatformBase64Encode(const std::uint8_t* data, std::size_t length, std::string& text) noexcept {
    text.clear();
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    if (length == 0 || length > 0x3FFFFFFF) return false;
    try {
        DWORD size = 0;  // with the terminating NUL
        if (!CryptBinaryToStringA(data, static_cast<DWORD>(length), kFlags, nullptr, &size) || size == 0)
            return false;
        text.resize(size);
        // On success the second call stores the length without the NUL, so it must come out below
        // the first size: one input byte gives 5, then 4.
        if (!CryptBinaryToStringA(data, static_cast<DWORD>(length), kFlags, text.data(), &size) ||
            size >= text.size()) {
            text.clear();
            return false;
        }
        text.resize(size);  // without the NUL
        return true;
    } catch (...) {
        text.clear();
        return false;
    }
}

bool PlatformBase64Decode(std::string_view text, ByteString& data) noexcept {
    data.clear();
    if (text.empty() || text.size() > 0x7FFFFFFF) return false;
    const auto length = static_cast<DWORD>(text.size());
    DWORD size = 0;
    if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        return false;
    if (!data.resize(size)) return false;
    // With size 0 there is nothing to fetch, and the result stays empty but successful. Otherwise
    // size goes in as the room available and comes back as the bytes written.
    if (size != 0 && !CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, data.data(), &size,
                                           nullptr, nullptr)) {
        data.clear();
        return false;
    }
    data.resize(size);
    return true;
}

}  // namespace qnu::crypto::detail
