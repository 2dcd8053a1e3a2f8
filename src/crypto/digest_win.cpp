// Digests on Windows: the CryptoAPI hash service of the AES provider type
// (MD5 and SHA-256).
#include <windows.h>

#include <wincrypt.h>

#include "crypto/digest.h"
#include "crypto/unique_resource.h"

namespace qnu::crypto::detail {
namespace {

struct ProviderCloser {
    void operator()(HCRYPTPROV provider) const noexcept { CryptReleaseContext(provider, 0); }
};
struct HashCloser {
    void operator()(HCRYPTHASH hash) const noexcept { CryptDestroyHash(hash); }
};
using UniqueProvider = UniqueResource<HCRYPTPROV, ProviderCloser>;
using UniqueHash = UniqueResource<HCRYPTHASH, HashCloser>;

}  // namespace

int PlatformDigest(int algorithm, const std::uint8_t* data, std::size_t length, std::uint8_t* out,
                   std::size_t* outLength) noexcept {
    const ALG_ID id = algorithm == kHashMd5 ? CALG_MD5 : algorithm == kHashSha256 ? CALG_SHA_256 : 0;
    if (id == 0 || length > 0xFFFFFFFF) return -1;
    UniqueProvider provider;
    if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return -1;
    UniqueHash hash;
    if (!CryptCreateHash(provider.get(), id, 0, 0, hash.put())) return -1;
    if (length && !CryptHashData(hash.get(), data, static_cast<DWORD>(length), 0)) return -1;
    DWORD size = kSha256Length;
    if (!CryptGetHashParam(hash.get(), HP_HASHVAL, out, &size, 0)) return -1;
    *outLength = size;
    return 0;
}

}  // namespace qnu::crypto::detail
