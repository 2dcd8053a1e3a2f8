/*
 * Checks the MD5 and SHA-256 functions against known digests, then the argument rules of HashData.
 * Each message of the first test goes through the direct functions and through HashData, so both
 * routes must give the same hex text. HashData's size argument works in both directions: it
 * carries the buffer's capacity in and the digest's length out, and the second test combines it
 * with present and null output pointers.
 */
#include "crypto/digest.h"

#include <gtest/gtest.h>

#include <string_view>

#include "crypto/aes256.h"
#include "crypto/crypto_functions.h"
#include "hex.h"

namespace qnu::crypto {
namespace {

using test::ToHex;

// The pointer borrows the view's storage and carries no length, so callers pass the size
// separately.
const std::uint8_t* Bytes(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

TEST(Digest, KnownVectors) {
    struct Row {
        std::string_view data;
        const char* md5;
        const char* sha256;
    };
    const Row rows[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Row& row : rows) {
        std::uint8_t md5[16];
        ASSERT_EQ(Md5(Bytes(row.data), static_cast<std::uint32_t>(row.data.size()), md5), kCryptoOk);
        EXPECT_EQ(ToHex(md5, 16), row.md5);
        std::uint8_t out[32];
        std::uint32_t size = sizeof out;
        ASSERT_EQ(
            HashData(Bytes(row.data), static_cast<std::uint32_t>(row.data.size()), kHashMd5, out, &size),
            kCryptoOk);
        EXPECT_EQ(ToHex(out, size), row.md5);
        // The MD5 call left 16 here. Without the reset, the SHA-256 call would be told of too
        // small a buffer and answer kCryptoMoreData.
        size = sizeof out;
        ASSERT_EQ(
            HashData(Bytes(row.data), static_cast<std::uint32_t>(row.data.size()), kHashSha256, out, &size),
            kCryptoOk);
        EXPECT_EQ(ToHex(out, size), row.sha256);
        ByteString digest;
        ASSERT_TRUE(Sha256Bytes(ByteString(row.data), digest));
        EXPECT_EQ(ToHex(digest), row.sha256);
    }
    std::uint8_t md5[16];
    // Md5 accepts a null pointer with length 0 and gives the digest of the empty message, whereas
    // HashData refuses length 0 in the next test.
    ASSERT_EQ(Md5(nullptr, 0, md5), kCryptoOk);
    EXPECT_EQ(ToHex(md5, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Digest, HashDataArgumentsAndSizes) {
    const std::uint8_t* abc = Bytes("abc");
    std::uint8_t out[32];
    struct Row {
        const char* name;
        const std::uint8_t* data;
        std::uint32_t length;
        int algorithm;
        bool output;
        std::uint32_t size;
        int result;
        std::uint32_t storedSize;
    };
    // Too small a capacity gives kCryptoMoreData and the needed size: 31 for SHA-256 comes back as
    // 32, 15 for MD5 as 16. A null output with enough capacity is a plain failure, not a size
    // query.
    const Row rows[] = {
        {"algorithm 2", abc, 3, 2, true, 32, kCryptoFailed, 32},
        {"algorithm -1", abc, 3, -1, true, 32, kCryptoFailed, 32},
        {"no data", nullptr, 3, kHashSha256, true, 32, kCryptoFailed, 32},
        {"length 0", abc, 0, kHashSha256, true, 32, kCryptoFailed, 32},
        {"size query", abc, 3, kHashSha256, false, 0, kCryptoMoreData, 32},
        {"too small", abc, 3, kHashSha256, true, 31, kCryptoMoreData, 32},
        {"md5 query", abc, 3, kHashMd5, false, 15, kCryptoMoreData, 16},
        {"no output, size enough", abc, 3, kHashSha256, false, 32, kCryptoFailed, 32},
        {"larger buffer", abc, 3, kHashMd5, true, 32, kCryptoOk, 16},
    };
    for (const Row& row : rows) {
        std::uint32_t size = row.size;
        EXPECT_EQ(HashData(row.data, row.length, row.algorithm, row.output ? out : nullptr, &size),
                  row.result)
            << row.name;
        EXPECT_EQ(size, row.storedSize) << row.name;
    }
    EXPECT_EQ(HashData(abc, 3, kHashSha256, out, nullptr), kCryptoFailed);
    EXPECT_EQ(Md5(abc, 3, nullptr), kCryptoFailed);
    ByteString digest;
    EXPECT_FALSE(Sha256Bytes(ByteString(), digest));
}

}  // namespace
}  // namespace qnu::crypto
