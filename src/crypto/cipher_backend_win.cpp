// The cipher of CAes256 on Windows: "Bcrypt.dll", loaded at run time, with its
// entry points looked up by name.
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <string>

#include "crypto/cipher_backend.h"
#include "platform/unique_handle.h"

namespace qnu::crypto::detail {
namespace {

// Loads the system's CNG library, resolves its functions into a CipherLibrary and does every
// cipher call through those pointers. Each RunCbc opens its own provider and key and closes them
// again, so calls share only the loaded module and its function table. LoadCipherLibrary must have
// succeeded before anything else here can run, and the CipherLibrary must outlive each operation
// that uses it.
struct ModuleTraits : platform::NullHandleTraits<HMODULE> {
    static void Close(HMODULE module) noexcept { FreeLibrary(module); }
};
using UniqueModule = platform::UniqueHandle<ModuleTraits>;

using OpenAlgorithmProviderFn = decltype(&BCryptOpenAlgorithmProvider);
using GetPropertyFn = decltype(&BCryptGetProperty);
using SetPropertyFn = decltype(&BCryptSetProperty);
using GenerateSymmetricKeyFn = decltype(&BCryptGenerateSymmetricKey);
using DecryptFn = decltype(&BCryptDecrypt);
using EncryptFn = decltype(&BCryptEncrypt);
using DestroyKeyFn = decltype(&BCryptDestroyKey);
using CloseAlgorithmProviderFn = decltype(&BCryptCloseAlgorithmProvider);
using GenRandomFn = decltype(&BCryptGenRandom);

// The close entry points come from the library loaded at run time.
struct AlgorithmTraits : platform::NullHandleTraits<BCRYPT_ALG_HANDLE> {
    // Held per object because the function is known only at run time; it must be set before the
    // handle owns anything, as Close calls it unchecked.
    CloseAlgorithmProviderFn close = nullptr;
    void Close(BCRYPT_ALG_HANDLE algorithm) const noexcept { close(algorithm, 0); }
};
using UniqueAlgorithm = platform::UniqueHandle<AlgorithmTraits>;

// Same arrangement as AlgorithmTraits: the destroy function travels with the handle.
struct KeyTraits : platform::NullHandleTraits<BCRYPT_KEY_HANDLE> {
    DestroyKeyFn destroy = nullptr;
    void Close(BCRYPT_KEY_HANDLE key) const noexcept { destroy(key); }
};
using UniqueKey = platform::UniqueHandle<KeyTraits>;

// Stores the address in `fn`, or null when the module lacks the name, so an optional function can
// be tested later through its pointer.
template <typename Fn>
bool Lookup(HMODULE module, const char* name, Fn& fn) noexcept {
    fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return fn != nullptr;
}

// The system's own copy: a bare name would also search the application's
// folder, where a planted Bcrypt.dll would be run.
std::wstring SystemLibraryPath(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // On success the count excludes the NUL; a count of MAX_PATH or more is the size that would
    // have been needed, and the folder text is then not usable. The empty path makes
    // LoadCipherLibrary give up.
    if (n == 0 || n >= MAX_PATH) return {};
    std::wstring path(folder, n);
    path += L'\\';
    path += name;
    return path;
}

}  // namespace

// The pointers below lead into `module` and are valid only while it stays loaded, which is as long
// as this object lives.
struct CipherLibrary {
    UniqueModule module;
    OpenAlgorithmProviderFn openAlgorithmProvider = nullptr;
    GetPropertyFn getProperty = nullptr;
    SetPropertyFn setProperty = nullptr;
    GenerateSymmetricKeyFn generateSymmetricKey = nullptr;
    DecryptFn decrypt = nullptr;
    EncryptFn encrypt = nullptr;
    DestroyKeyFn destroyKey = nullptr;
    CloseAlgorithmProviderFn closeAlgorithmProvider = nullptr;
    GenRandomFn genRandom = nullptr;  // the salt's generator; not needed to decrypt
};

// Deleting the library also releases the module, after which none of its functions may be called.
void CipherLibraryDeleter::operator()(CipherLibrary* library) const noexcept {
    delete library;
}

CipherLibraryPtr LoadCipherLibrary() noexcept {
    // Building the path and the plain `new` can throw, and this function is noexcept, so
    // exceptions become null.
    try {
        const std::wstring path = SystemLibraryPath(L"Bcrypt.dll");
        if (path.empty()) return nullptr;
        CipherLibraryPtr library(new CipherLibrary);
        library->module.Reset(LoadLibraryW(path.c_str()));
        const HMODULE m = library->module.Get();
        if (!m) return nullptr;
        // One missing name fails the whole load; the owning pointer then frees the module.
        if (!Lookup(m, "BCryptOpenAlgorithmProvider", library->openAlgorithmProvider) ||
            !Lookup(m, "BCryptGetProperty", library->getProperty) ||
            !Lookup(m, "BCryptSetProperty", library->setProperty) ||
            !Lookup(m, "BCryptGenerateSymmetricKey", library->generateSymmetricKey) ||
            !Lookup(m, "BCryptDecrypt", library->decrypt) || !Lookup(m, "BCryptEncrypt", library->encrypt) ||
            !Lookup(m, "BCryptDestroyKey", library->destroyKey) ||
            !Lookup(m, "BCryptCloseAlgorithmProvider", library->closeAlgorithmProvider))
            return nullptr;
        // The result is ignored on purpose: without this function loading still succeeds and
        // Decrypt works, while RandomBytes returns -1 and so Encrypt fails.
        Lookup(m, "BCryptGenRandom", library->genRandom);
        return library;
    } catch (...) {
        return nullptr;
    }
}

namespace {

// Opens an AES provider, sets CBC on it, makes the key and then runs the cipher twice, once for
// the size and once for the data. `result` stays -1 until the last step has succeeded, so any
// failure in between ends in the wipe below.
int RunCbc(CipherLibrary& lib, const std::uint8_t* key, const std::uint8_t* iv, const std::uint8_t* in,
           std::size_t length, ByteString& out, bool encrypt) noexcept {
    out.clear();
    if (length % kAesBlockLength != 0 || length > 0x7FFFFFFF || (length && !in)) return -1;

    // Declared before the key handle, so the provider is closed after the key made from it is
    // destroyed.
    UniqueAlgorithm algorithm(AlgorithmTraits{{}, lib.closeAlgorithmProvider});
    if (!BCRYPT_SUCCESS(lib.openAlgorithmProvider(algorithm.Put(), BCRYPT_AES_ALGORITHM, nullptr, 0)))
        return -1;

    DWORD objectLength = 0;
    ULONG got = 0;
    if (!BCRYPT_SUCCESS(lib.getProperty(algorithm.Get(), BCRYPT_OBJECT_LENGTH,
                                        reinterpret_cast<PUCHAR>(&objectLength), sizeof objectLength, &got,
                                        0)))
        return -1;
    // The key object lives in this buffer, so it outlives the key handle below.
    ByteString keyObject;
    if (!keyObject.resize(objectLength)) return -1;
    // The mode is set before the key is generated, because a key takes over the provider's
    // settings at that moment. The size is in bytes and includes the terminating wide NUL.
    if (!BCRYPT_SUCCESS(lib.setProperty(algorithm.Get(), BCRYPT_CHAINING_MODE,
                                        reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                        sizeof(BCRYPT_CHAIN_MODE_CBC), 0)))
        return -1;

    int result = -1;
    {
        // The inner block ends this handle's life before the key object's memory is wiped further
        // down.
        UniqueKey keyHandle(KeyTraits{{}, lib.destroyKey});
        std::uint8_t keyBytes[kAesKeyLength];
        std::memcpy(keyBytes, key, sizeof keyBytes);
        const bool keyMade = BCRYPT_SUCCESS(lib.generateSymmetricKey(
            algorithm.Get(), keyHandle.Put(), keyObject.data(), objectLength, keyBytes, sizeof keyBytes, 0));
        // The copy is needed no longer, since the key object now holds its own form of the key; it
        // is wiped whether or not the key was made.
        SecureZero(keyBytes, sizeof keyBytes);
        DWORD blockLength = 0;
        // `chain` is a fixed 16-byte array passed as the IV, so the provider's block length must
        // match it.
        if (keyMade &&
            BCRYPT_SUCCESS(lib.getProperty(algorithm.Get(), BCRYPT_BLOCK_LENGTH,
                                           reinterpret_cast<PUCHAR>(&blockLength), sizeof blockLength, &got,
                                           0)) &&
            blockLength == kAesBlockLength) {
            // The cipher updates the IV it is given; each call gets a fresh copy.
            std::uint8_t chain[kAesBlockLength];
            auto input = const_cast<PUCHAR>(in);
            const auto inputLength = static_cast<ULONG>(length);
            // Flags 0 leave block padding off, as CAes256 handles the PKCS#7 bytes. A null output
            // only asks for the size.
            auto run = [&](PUCHAR output, ULONG room, ULONG* written) {
                std::memcpy(chain, iv, sizeof chain);
                return encrypt ? lib.encrypt(keyHandle.Get(), input, inputLength, nullptr, chain,
                                             sizeof chain, output, room, written, 0)
                               : lib.decrypt(keyHandle.Get(), input, inputLength, nullptr, chain,
                                             sizeof chain, output, room, written, 0);
            };
            ULONG needed = 0;
            // Without padding the output is as long as the input, 32 bytes for 32, so a larger
            // size is refused as unexpected.
            if (BCRYPT_SUCCESS(run(nullptr, 0, &needed)) && needed <= length && out.resize(needed)) {
                ULONG written = 0;
                if (BCRYPT_SUCCESS(run(out.data(), needed, &written)) && written <= needed) {
                    out.resize(written);
                    result = 0;
                }
            }
        }
    }
    // A failed second run may have left partial plaintext in `out`.
    if (result != 0) {
        SecureZero(out.data(), out.size());
        out.clear();
    }
    // The key object contains key material; wiping it is possible only now that the key handle
    // using it is gone.
    SecureZero(keyObject.data(), keyObject.size());
    return result;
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

int RandomBytes(CipherLibrary& library, std::uint8_t* out, std::size_t length) noexcept {
    // A null genRandom is the case LoadCipherLibrary lets through. The limit keeps the cast to
    // ULONG from shortening the request.
    if (!library.genRandom || length > 0xFFFFFFFF) return -1;
    // The system-preferred generator needs no provider, which is why the algorithm handle is null.
    return BCRYPT_SUCCESS(
               library.genRandom(nullptr, out, static_cast<ULONG>(length), BCRYPT_USE_SYSTEM_PREFERRED_RNG))
               ? 0
               : -1;
}

}  // namespace qnu::crypto::detail
