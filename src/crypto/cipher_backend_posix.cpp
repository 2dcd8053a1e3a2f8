// The cipher of CAes256 natively: OpenSSL libcrypto. Its "library" is the
// fetched AES-256-CBC implementation.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <new>

#include "crypto/cipher_backend.h"
#include "platform/unique_handle.h"

namespace qnu::crypto::detail {
namespace {

// Fetches AES-256-CBC once, keeps it in a CipherLibrary and runs each operation in a fresh
// context, so no key or chaining state carries over between calls. CbcEncrypt and CbcDecrypt
// differ only in the direction flag they give RunCbc. The traits name the OpenSSL release function
// for each handle.
struct CipherTraits : platform::NullHandleTraits<EVP_CIPHER*> {
    static void Close(EVP_CIPHER* cipher) noexcept { EVP_CIPHER_free(cipher); }
};
struct ContextTraits : platform::NullHandleTraits<EVP_CIPHER_CTX*> {
    static void Close(EVP_CIPHER_CTX* context) noexcept { EVP_CIPHER_CTX_free(context); }
};
using UniqueCipher = platform::UniqueHandle<CipherTraits>;
using UniqueContext = platform::UniqueHandle<ContextTraits>;

int RunCbc(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
           std::size_t length, ByteString& out, bool encrypt) noexcept;

}  // namespace

struct CipherLibrary {
    UniqueCipher cipher;
};

// The delete has to stand after the full definition of CipherLibrary, which the header only
// declares; it also frees the fetched cipher.
void CipherLibraryDeleter::operator()(CipherLibrary* library) const noexcept {
    delete library;
}

CipherLibraryPtr LoadCipherLibrary() noexcept {
    CipherLibraryPtr library(new (std::nothrow) CipherLibrary);
    if (!library) return nullptr;
    library->cipher.Reset(EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
    // RunCbc passes key and IV as bare pointers without lengths, so the sizes are confirmed here
    // once. A mismatch returns null, and the owning pointer frees the library.
    if (!library->cipher ||
        EVP_CIPHER_get_block_size(library->cipher.Get()) != static_cast<int>(kAesBlockLength) ||
        EVP_CIPHER_get_key_length(library->cipher.Get()) != static_cast<int>(kAesKeyLength))
        return nullptr;
    return library;
}

namespace {

int RunCbc(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
           std::size_t length, ByteString& out, bool encrypt) noexcept {
    out.clear();
    // The upper limit leaves room for the extra block added below and keeps the length within the
    // int that EVP_CipherUpdate takes.
    if (length % kAesBlockLength != 0 || length > INT_MAX - kAesBlockLength || (length && !in)) return -1;
    UniqueContext context(EVP_CIPHER_CTX_new());
    if (!context || !out.resize(length + kAesBlockLength)) return -1;
    int written = 0;
    int last = 0;
    // Padding is off because CAes256 adds and checks the PKCS#7 bytes itself; left on, encryption
    // would append a second pad and decryption would strip the one that Decrypt inspects.
    const bool ok =
        EVP_CipherInit_ex2(context.Get(), library.cipher.Get(), key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.Get(), 0) == 1 &&
        EVP_CipherUpdate(context.Get(), out.data(), &written, in, static_cast<int>(length)) == 1 &&
        EVP_CipherFinal_ex(context.Get(), out.data() + written, &last) == 1;
    // A failed decryption may already have written plaintext, so the buffer is wiped before it is
    // cleared.
    if (!ok) {
        SecureZero(out.data(), out.size());
        out.clear();
        return -1;
    }
    // The spare block is cut off again: 32 bytes in use a 48-byte buffer and leave 32.
    out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
    return 0;
}

}  // namespace

int CbcEncrypt(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv,
               const std::uint8_t* in, std::size_t length, ByteString& out) noexcept {
    return RunCbc(library, key, iv, in, length, out, true);
}

int CbcDecrypt(CipherLibrary& library, const std::uint8_t* key, const std::uint8_t* iv,
               const std::uint8_t* in, std::size_t length, ByteString& out) noexcept {
    return RunCbc(library, key, iv, in, length, out, false);
}

int RandomBytes(CipherLibrary&, std::uint8_t* out, std::size_t length) noexcept {
    if (length > INT_MAX) return -1;
    return RAND_bytes(out, static_cast<int>(length)) == 1 ? 0 : -1;
}

}  // namespace qnu::crypto::detail
