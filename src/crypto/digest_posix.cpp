// Digests natively: OpenSSL's EVP digests.
#include <openssl/evp.h>

#include "crypto/digest.h"

namespace qnu::crypto::detail {

int PlatformDigest(int algorithm, const std::uint8_t* data, std::size_t length, std::uint8_t* out,
                   std::size_t* outLength) noexcept {
    const EVP_MD* md = algorithm == kHashMd5 ? EVP_md5() : algorithm == kHashSha256 ? EVP_sha256() : nullptr;
    unsigned int got = 0;
    static const std::uint8_t kNothing = 0;
    // With null data, which Md5 allows only for length 0, EVP_Digest gets the address of a real
    // byte that it does not read. An unsupported algorithm leaves md null and fails here.
    if (!md || EVP_Digest(data ? data : &kNothing, length, out, &got, md, nullptr) != 1) return -1;
    *outLength = got;
    return 0;
}

}  // namespace qnu::crypto::detail
