#include "crypto/container_compare.h"

#include "crypto/crypto_functions.h"

namespace qnu::crypto {
namespace {

bool Open(std::string_view text, std::optional<std::string_view> passPhrase, ByteString& plain) noexcept {
    ByteString container;
    if (!Base64Decode(text, container)) return false;
    return passPhrase ? DecryptBytesWith(*passPhrase, container, plain) : DecryptBytes(container, plain);
}

}  // namespace

bool SameContainerContents(std::string_view a, std::string_view b,
                           std::optional<std::string_view> passPhrase) noexcept {
    if (a == b) return true;
    ByteString plainA, plainB;
    return Open(a, passPhrase, plainA) && Open(b, passPhrase, plainB) && plainA == plainB;
}

}  // namespace qnu::crypto
