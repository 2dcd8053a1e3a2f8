// Digests on Windows: the CryptoAPI hash service of the AES provider type
// (MD5 and SHA-256).
#include <windows.h>

#include <wincrypt.h>

#include "crypto/digest.h"
#include "platform/unique_handle.h"

namespace qnu::crypto::detail {
namespace {

struct ProviderTraits : platform::NullHandleTraits<HCRYPTPROV> {
    static void Close(HCRYPTPROV provider) noexcept { CryptReleaseContext(provider, 0); }
};
struct HashTraits : platform::NullHandleTraits<HCRYPTHASH> {
    static void Close(HCRYPTHASH hash) noexcept { CryptDestroyHash(hash); }
};
using UniqueProvider = platform::UniqueHandle<ProviderTraits>;
using UniqueHash = platform::UniqueHandle<HashTraits>;

}  // namespace

int PlatformDigest(int algorithm, const std::uint8_t* data, std::size_t length, std::uint8_t* out,
                   std::size_t* outLength) noexcept {
    const ALG_ID id = algorithm == kHashMd5 ? CALG_MD5 : algorithm == kHashSha256 ? CALG_SHA_256 : 0;
    // CryptHashData takes a DWORD length, so anything longer is refused rather than cut by the
    // cast below.
    if (id == 0 || length > 0xFFFFFFFF) return -1;
    UniqueProvider provider;
    // CRYPT_VERIFYCONTEXT asks for a context without a stored key container, which is enough for
    // hashing because no private key is used.
    if (!CryptAcquireContextW(provider.Put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return -1;
    // Declared after provider and so destroyed before it: the hash has to go before the context it
    // was created in is released.
    UniqueHash hash;
    if (!CryptCreateHash(provider.Get(), id, 0, 0, hash.Put())) return -1;
    if (length && !CryptHashData(hash.Get(), data, static_cast<DWORD>(length), 0)) return -1;
    // Goes in as the room in out, 32 bytes, and comes back as the digest length, 16 for MD5.
    DWORD size = kSha256Length;
    if (!CryptGetHashParam(hash.Get(), HP_HASHVAL, out, &size, 0)) return -1;
    *outLength = size;
    return 0;
}

}  // namespace qnu::crypto::detail
