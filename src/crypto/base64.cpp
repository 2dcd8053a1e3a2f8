// The Base64 module functions: the front checks that a text is Base64 before
// the platform codec sees it, so that both targets refuse the same texts
// (the platform codecs differ in what they let through).
#include <string>

#include "crypto/base64_backend.h"
#include "crypto/crypto_functions.h"

namespace qnu::crypto {
namespace {

bool IsAlphabet(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
bool IsSkipped(char c) noexcept {
    return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// The characters of `text` without line breaks and blanks, when they are
// canonical Base64: groups of four, "=" only as the last one or two.
bool Canonical(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (char c : text) {
        if (IsSkipped(c)) continue;
        if (!IsAlphabet(c) && c != '=') return false;
        out.push_back(c);
    }
    if (out.empty() || out.size() % 4 != 0) return false;
    const std::size_t firstPad = out.find('=');
    if (firstPad == std::string::npos) return true;
    if (firstPad < out.size() - 2) return false;
    for (std::size_t i = firstPad; i < out.size(); ++i)
        if (out[i] != '=') return false;
    return true;
}

}  // namespace

bool Base64Encode(const ByteString& data, std::string& text) noexcept {
    text.clear();
    if (data.empty()) return false;
    return detail::PlatformBase64Encode(data.data(), data.size(), text);
}

bool Base64Decode(std::string_view text, ByteString& data) noexcept {
    data.clear();
    try {
        std::string canonical;
        return Canonical(text, canonical) && detail::PlatformBase64Decode(canonical, data);
    } catch (...) {
        data.clear();
        return false;
    }
}

}  // namespace qnu::crypto
