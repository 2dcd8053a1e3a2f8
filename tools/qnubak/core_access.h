// The core's encryption and model rule as the tool uses them: containers with
// an explicit pass phrase (the module's own functions use the module pass
// phrase), Base64, and the restore's suitability rule.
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
[[nodiscard]] bool FromBase64(std::string_view text, ByteString* bytes);

// Whether the restore accepts a file of model `fileModel` for a printer of
// model `printerModel` (the compatibility rule or the prefix rule).
bool ModelSuits(std::u16string_view fileModel, std::u16string_view printerModel);

}  // namespace qnu::qnubak
