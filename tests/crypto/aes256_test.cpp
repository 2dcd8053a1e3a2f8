/*
 * Checks password encryption in OpenSSL's salted format, first against ciphertexts made by the
 * openssl tool, then by round trips, buffer sizes and damaged input. Container builds a file image
 * from hex, while DecryptAll and EncryptAll make the two calls a caller needs: one to learn the
 * size, one to get the data. Load has to succeed before either direction works, which Loaded takes
 * care of. The last tests go one layer down, to the platform's cipher without password or padding.
 */
#include "crypto/aes256.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "crypto/cipher_backend.h"
#include "hex.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace qnu::crypto {
namespace {

using test::FromHex;
using test::ToHex;

// Made with: printf hello | openssl enc -aes-256-cbc -md md5 -S 0102030405060708 -pass pass:secret
// (OpenSSL 3 leaves out the header when the salt is given, so it is put in front here.)
constexpr char kSalt[] = "0102030405060708";
// Both ciphertexts are a single 16-byte block: "hello" fills 5 bytes and padding the other 11,
// while the empty text is a full block of padding.
constexpr char kHelloCipher[] = "de2f4d01f88c62e9f966a4d55accb78f";
constexpr char kEmptyCipher[] = "7672b8ab4e1143c9d51b5a518b00263f";

// Layout: 8 marker bytes, 8 salt bytes, then the ciphertext from offset 16. The marker is a
// parameter so that a test can put other bytes there.
ByteString Container(std::string_view cipherHex, std::string_view marker = "Salted__") {
    ByteString c(marker);
    c.append(FromHex(kSalt));
    c.append(FromHex(cipherHex));
    return c;
}

// Gives each test its own loaded cipher. A failed Load is reported here but does not stop the
// test, because a constructor cannot use the ASSERT macros.
struct Loaded {
    CAes256 aes;
    Loaded() { EXPECT_EQ(aes.Load(), kCryptoOk); }
};

// Decrypts with the two-call convention; the result code of the second call.
int DecryptAll(CAes256& aes, const char* password, const ByteString& container, std::string& plain) {
    std::uint32_t size = 0;
    int r =
        aes.Decrypt(password, container.data(), static_cast<std::uint32_t>(container.size()), nullptr, &size);
    // A damaged container may fail at the size query already; plain is then left as it was.
    if (r != kCryptoMoreData) return r;
    // One byte more than needed, so that an empty plaintext still gets a real address: data() of
    // an empty vector may be null, and a null buffer would make the second call another size
    // query.
    std::vector<std::uint8_t> out(size + 1);
    r = aes.Decrypt(password, container.data(), static_cast<std::uint32_t>(container.size()), out.data(),
                    &size);
    // The size counts only on success; after a failure the caller gets an empty string rather than
    // part of a buffer.
    plain.assign(reinterpret_cast<const char*>(out.data()), r == kCryptoOk ? size : 0);
    return r;
}

// Reports a failed step through EXPECT and still returns, so callers compare the container itself.
// The last resize cuts the result to the size the second call stored.
ByteString EncryptAll(CAes256& aes, const char* password, std::string_view plain) {
    std::uint32_t size = 0;
    const auto* in = reinterpret_cast<const std::uint8_t*>(plain.data());
    const auto length = static_cast<std::uint32_t>(plain.size());
    EXPECT_EQ(aes.Encrypt(password, in, length, nullptr, &size), kCryptoMoreData);
    ByteString out;
    out.resize(size);
    EXPECT_EQ(aes.Encrypt(password, in, length, out.data(), &size), kCryptoOk);
    out.resize(size);
    return out;
}

// The salt is fixed, so key and IV follow from the password alone. A changed key derivation would
// still pass the round trips below, as both directions would change together; only these foreign
// ciphertexts catch it.
TEST(CAes256, DecryptsTheKnownOpensslContainer) {
    Loaded l;
    std::string plain;
    EXPECT_EQ(DecryptAll(l.aes, "secret", Container(kHelloCipher), plain), kCryptoOk);
    EXPECT_EQ(plain, "hello");
    EXPECT_EQ(DecryptAll(l.aes, "secret", Container(kEmptyCipher), plain), kCryptoOk);
    EXPECT_EQ(plain, "");
}

// The first 8 bytes are skipped without a look. The marker holds zero bytes, so its length is
// given explicitly; otherwise the literal would end at the first of them.
TEST(CAes256, MarkerIsNotChecked) {
    Loaded l;
    std::string plain;
    EXPECT_EQ(
        DecryptAll(l.aes, "secret", Container(kHelloCipher, std::string_view("\0\0\0\0XXXX", 8)), plain),
        kCryptoOk);
    EXPECT_EQ(plain, "hello");
}

// Each row: the length of the plaintext and the container length it gives
// (the 16-byte header and the PKCS#7-padded ciphertext); each container opens again.
TEST(CAes256, ContainerLengthsAndRoundTrip) {
    struct Row {
        std::size_t plain, container;
    };
    // The steps lie at multiples of 16 because padding always adds 1 to 16 bytes: 15 bytes fill up
    // to one block, 16 + 16 = 32, but 16 bytes need a whole extra block, 16 + 32 = 48.
    const Row rows[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {17, 48}, {31, 48}, {32, 64}, {100, 128}};
    Loaded l;
    for (const Row& row : rows) {
        std::string text(row.plain, '\0');
        // The values wrap at 256 and include bytes above 127, so the round trip does not depend on
        // the text being ASCII.
        for (std::size_t i = 0; i < row.plain; ++i) text[i] = static_cast<char>(i * 37 + 11);
        const ByteString c = EncryptAll(l.aes, "pw", text);
        EXPECT_EQ(c.size(), row.container) << row.plain;
        EXPECT_EQ(c.view().substr(0, 8), "Salted__");
        std::string back;
        EXPECT_EQ(DecryptAll(l.aes, "pw", c, back), kCryptoOk) << row.plain;
        EXPECT_EQ(back, text);
    }
}

// Bytes 8 to 15 are the salt. Key and IV derive from it, so equal text under an equal password
// still gives different containers.
TEST(CAes256, EachEncryptionDrawsAFreshSalt) {
    Loaded l;
    const ByteString a = EncryptAll(l.aes, "pw", "same text");
    const ByteString b = EncryptAll(l.aes, "pw", "same text");
    EXPECT_NE(ToHex(a.data() + 8, 8), ToHex(b.data() + 8, 8));
    EXPECT_FALSE(a == b);
}

// The size convention: whether a buffer is given, the size passed in relative
// to the needed one, the result; the needed size is stored in every row.
struct SizeRow {
    bool buffer;
    int delta;  // size passed = needed + delta
    int encrypt;
    int decrypt;
};
// Without a buffer, a size below the needed one is a query. The directions part when the size is
// exactly right: Encrypt fails for 32, Decrypt still answers a query for 5. Above the needed size,
// a null buffer is an error in both.
constexpr SizeRow kSizeRows[] = {
    {true, 0, kCryptoOk, kCryptoOk},
    {true, 7, kCryptoOk, kCryptoOk},
    {true, -1, kCryptoMoreData, kCryptoMoreData},
    {false, -1, kCryptoMoreData, kCryptoMoreData},
    {false, 0, kCryptoFailed, kCryptoMoreData},
    {false, 1, kCryptoFailed, kCryptoFailed},
};

TEST(CAes256, SizeConvention) {
    Loaded l;
    const std::string text = "hello";  // container 32 bytes, plaintext 5
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const ByteString container = Container(kHelloCipher);
    for (const SizeRow& row : kSizeRows) {
        SCOPED_TRACE(testing::Message() << "buffer " << row.buffer << " delta " << row.delta);
        // The fill value makes any write past the result visible, and 64 bytes leave room for the
        // largest size passed, 32 + 7.
        std::vector<std::uint8_t> buffer(64, 0xEE);
        std::uint32_t size = 32 + row.delta;
        EXPECT_EQ(l.aes.Encrypt("secret", in, 5, row.buffer ? buffer.data() : nullptr, &size), row.encrypt);
        // Holds for failures too, so a caller can read the needed size after any of these rows.
        EXPECT_EQ(size, 32u);
        if (row.encrypt == kCryptoOk) {
            EXPECT_EQ(std::memcmp(buffer.data(), "Salted__", 8), 0);
            EXPECT_EQ(buffer[32], 0xEE);  // nothing written past the result
        }
        size = 5 + row.delta;
        // Encrypt may have written to the buffer, so the marks are renewed before Decrypt is
        // checked.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        EXPECT_EQ(l.aes.Decrypt("secret", container.data(), 32, row.buffer ? buffer.data() : nullptr, &size),
                  row.decrypt);
        EXPECT_EQ(size, 5u);
        if (row.decrypt == kCryptoOk) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), 5), "hello");
            // The decrypted block has 11 padding bytes after the text; none of them may reach the
            // caller's buffer.
            EXPECT_EQ(buffer[5], 0xEE);
        }
    }
}

// Null input is allowed when its length is 0, and the container still takes 32 bytes: the header
// and one block of padding.
TEST(CAes256, SizeQueryOfEmptyPlaintext) {
    Loaded l;
    std::uint32_t size = 0;
    EXPECT_EQ(l.aes.Encrypt("pw", nullptr, 0, nullptr, &size), kCryptoMoreData);
    EXPECT_EQ(size, 32u);
    // An empty plaintext needs size 0: the query with size 0 still answers -2.
    const ByteString empty = Container(kEmptyCipher);
    size = 0;
    EXPECT_EQ(l.aes.Decrypt("secret", empty.data(), 32, nullptr, &size), kCryptoMoreData);
    EXPECT_EQ(size, 0u);
    // A real address with size 0 tells this call apart from the query above, which passed the same
    // size with a null buffer.
    std::uint8_t out[1];
    EXPECT_EQ(l.aes.Decrypt("secret", empty.data(), 32, out, &size), kCryptoOk);
    EXPECT_EQ(size, 0u);
}

// Every call breaks one precondition and leaves the rest valid, so a refusal can be traced to one
// argument. Null input with length 4 is refused, though the test before shows it accepted with
// length 0.
TEST(CAes256, RefusesBadArgumentsAndDamagedContainers) {
    CAes256 notLoaded;
    Loaded l;
    const ByteString c = Container(kHelloCipher);
    const std::uint8_t in[4] = {1, 2, 3, 4};
    std::uint8_t out[64];
    std::uint32_t size = sizeof out;
    EXPECT_EQ(notLoaded.Encrypt("pw", in, 4, out, &size), kCryptoFailed);
    EXPECT_EQ(notLoaded.Decrypt("secret", c.data(), 32, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Encrypt("pw", in, 4, out, nullptr), kCryptoFailed);
    EXPECT_EQ(l.aes.Encrypt(nullptr, in, 4, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Encrypt("pw", nullptr, 4, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Decrypt(nullptr, c.data(), 32, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Decrypt("", c.data(), 32, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Decrypt("secret", nullptr, 32, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Decrypt("secret", c.data(), 0, out, &size), kCryptoFailed);
    EXPECT_EQ(l.aes.Decrypt("secret", c.data(), 32, out, nullptr), kCryptoFailed);

    struct Damaged {
        const char* name;
        ByteString container;
    };
    // The first three rows fail by length: no ciphertext after the header, less than a header, and
    // 15 bytes of ciphertext. The others are whole blocks with wrong padding: a count outside 1 to
    // 16, unequal padding bytes, or a count of 16 over bytes that are not all 16.
    const Damaged damaged[] = {
        {"header only", ByteString(c.data(), 16)},
        {"short", ByteString(c.data(), 10)},
        {"not whole blocks", ByteString(c.data(), 31)},
        {"pad 0", Container("68b37d28c9462df6a189b3854d8a8f72")},
        {"pad 17", Container("55ca512282e0560cbc7becbe3946f56a")},
        {"pad bytes differ", Container("58160c4c9a4178f52e7cd27afe70958c")},
        {"pad 16 over text", Container("2db4975dce935c4790b6da644011c941")},
    };
    for (const Damaged& d : damaged) {
        // The size goes in and out, so it is set back before each row; otherwise a small value
        // left by one row could decide the next.
        size = sizeof out;
        EXPECT_EQ(l.aes.Decrypt("secret", d.container.data(), static_cast<std::uint32_t>(d.container.size()),
                                out, &size),
                  kCryptoFailed)
            << d.name;
    }
    // The control of the padding rows: a good pad of 4 (made the same way, unpadded).
    std::string plain;
    // Twelve letters and four padding bytes fill the block. It shows that the rows above fail for
    // their padding and not for the way they were made.
    EXPECT_EQ(DecryptAll(l.aes, "secret", Container("e6c1a8c3767aedd3b7a872c6a0b7a0ac"), plain), kCryptoOk);
    EXPECT_EQ(plain, "AAAAAAAAAAAA");
}

// The platform cipher itself against SP 800-38A F.2.5 (CBC-AES256): under Wine
// this is Bcrypt's AES, natively OpenSSL's.
TEST(CipherBackend, MatchesTheAes256CbcVector) {
    auto library = detail::LoadCipherLibrary();
    ASSERT_TRUE(library);
    const ByteString key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const ByteString iv = FromHex("000102030405060708090a0b0c0d0e0f");
    // Four whole blocks, 64 bytes. The expected ciphertext has the same length, so this layer adds
    // no padding; that is left to CAes256.
    const ByteString plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const char* cipher =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
    ByteString out;
    ASSERT_EQ(detail::CbcEncrypt(*library, key.data(), iv.data(), plain.data(), plain.size(), out), 0);
    EXPECT_EQ(ToHex(out), cipher);
    ByteString back;
    ASSERT_EQ(detail::CbcDecrypt(*library, key.data(), iv.data(), out.data(), out.size(), back), 0);
    EXPECT_TRUE(back == plain);
    // With no padding at this layer, 15 bytes are not a whole block and must be refused.
    EXPECT_EQ(detail::CbcEncrypt(*library, key.data(), iv.data(), plain.data(), 15, out), -1);
}

#if defined(_WIN32)
// The Windows build has no other cipher: Load found Bcrypt.dll and its eight
// entry points, so every cipher result in this program came from it.
TEST(CAes256, LoadsBcryptOnWindows) {
    CAes256 aes;
    ASSERT_EQ(aes.Load(), kCryptoOk);
    // A second Load on a loaded object succeeds as well, so callers need not keep track of it.
    EXPECT_EQ(aes.Load(), kCryptoOk);
    EXPECT_NE(GetModuleHandleW(L"bcrypt.dll"), nullptr);
}
#endif

}  // namespace
}  // namespace qnu::crypto
