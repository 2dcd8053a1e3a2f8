// Hex text <-> bytes for the crypto tests' vectors.
#pragma once

#include <string>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::test {

// Digits are not validated, and an odd last one is dropped: "abc" gives the single byte AB.
inline ByteString FromHex(std::string_view hex) {
    // Setting bit 0x20 folds upper case to lower: 'F' (0x46) becomes 'f' (0x66), and 'f' - 'a' +
    // 10 is 15.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    ByteString out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}
inline std::string ToHex(const ByteString& bytes) {
    return ToHex(bytes.data(), bytes.size());
}

}  // namespace qnu::test
