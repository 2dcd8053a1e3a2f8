// The module functions the commands call: encrypt or decrypt a byte string or
// a text into or out of a salted container with the module pass phrase
// (crypto/pass_phrase.h), digest a byte string with SHA-256, and convert
// between bytes and Base64 text. Each returns true on success and false on any
// failure (a missing or malformed pass phrase included); each encryption call
// loads the cipher library afresh and unloads it before returning.
//
// The ...With variants take the pass phrase explicitly (the qnubak tool reads
// it from a file the user names); it must have the same form (44 Base64-alphabet
// characters).
#pragma once

#include <string>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::crypto {

[[nodiscard]] bool EncryptText(std::string_view text, ByteString& container) noexcept;
[[nodiscard]] bool EncryptBytes(const ByteString& plain, ByteString& container) noexcept;
// False for an empty container (the output untouched).
[[nodiscard]] bool DecryptBytes(const ByteString& container, ByteString& plain) noexcept;
[[nodiscard]] bool DecryptToText(const ByteString& container, std::string& text) noexcept;

[[nodiscard]] bool EncryptBytesWith(std::string_view passPhrase, const ByteString& plain,
                                    ByteString& container) noexcept;
[[nodiscard]] bool DecryptBytesWith(std::string_view passPhrase, const ByteString& container,
                                    ByteString& plain) noexcept;

// The 32-byte SHA-256; false for empty data.
[[nodiscard]] bool Sha256Bytes(const ByteString& data, ByteString& digest) noexcept;

// Standard Base64 (RFC 4648 alphabet, "=" padding) on one line; false for empty data.
[[nodiscard]] bool Base64Encode(const ByteString& data, std::string& text) noexcept;
// Standard Base64 with "=" padding; CR, LF, blanks and tabs between the
// characters are skipped. False for an empty text or text that is not Base64.
[[nodiscard]] bool Base64Decode(std::string_view text, ByteString& data) noexcept;

}  // namespace qnu::crypto
