// The core's encryption as the tool uses it: containers with an explicit pass
// phrase (the module's own functions use the module pass phrase), and Base64.
#pragma once

#include <string>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::qnubak {

// The module's pass phrases have one form (44 characters of the Base64
// alphabet); the encryption refuses any other.
bool IsModulePassPhraseForm(std::string_view passPhrase);
[[nodiscard]] bool EncryptWith(std::string_view passPhrase, const ByteString& plaintext,
                               ByteString* container);
[[nodiscard]] bool DecryptWith(std::string_view passPhrase, const ByteString& container,
                               ByteString* plaintext);
[[nodiscard]] bool ToBase64(const ByteString& bytes, std::string* text);
// The pass phrase in the first line of `file` (without its line end, LF or
// CR LF), of the module's form. False with a reason in `why`.
[[nodiscard]] bool ReadPassPhrase(const std::string& file, std::string* passPhrase, std::string* why);
[[nodiscard]] bool FromBase64(std::string_view text, ByteString* bytes);

}  // namespace qnu::qnubak
