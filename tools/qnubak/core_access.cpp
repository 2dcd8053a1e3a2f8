/*
 * Passes the commands' cryptographic and Base64 requests on to the crypto functions, with results
 * delivered through pointers and success as the returned bool. The pointers are dereferenced
 * without a test, so a caller must pass real objects.
 */
#include "core_access.h"

#include "crypto/crypto_functions.h"
#include "crypto/pass_phrase.h"

namespace qnu::qnubak {

bool IsModulePassPhraseForm(std::string_view passPhrase) {
    return crypto::IsValidPassPhrase(passPhrase);
}

bool EncryptWith(std::string_view passPhrase, const ByteString& plaintext, ByteString* container) {
    return crypto::EncryptBytesWith(passPhrase, plaintext, *container);
}

bool DecryptWith(std::string_view passPhrase, const ByteString& container, ByteString* plaintext) {
    return crypto::DecryptBytesWith(passPhrase, container, *plaintext);
}

bool ToBase64(const ByteString& bytes, std::string* text) {
    return crypto::Base64Encode(bytes, *text);
}

bool FromBase64(std::string_view text, ByteString* bytes) {
    return crypto::Base64Decode(text, *bytes);
}

}  // namespace qnu::qnubak
