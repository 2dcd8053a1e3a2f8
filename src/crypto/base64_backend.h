// The platform Base64 codec behind Base64Encode/Base64Decode: CRYPT32 on
// Windows, OpenSSL natively. The front hands the decoder only canonical text
// (alphabet, "=" padding, length a multiple of 4), so both targets agree.
// Internal to src/crypto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::crypto::detail {

// Standard Base64 on one line, without CR or LF. False on a platform failure.
[[nodiscard]] bool PlatformBase64Encode(const std::uint8_t* data, std::size_t length,
                                        std::string& text) noexcept;
// `text` is canonical and non-empty.
[[nodiscard]] bool PlatformBase64Decode(std::string_view text, ByteString& data) noexcept;

}  // namespace qnu::crypto::detail
