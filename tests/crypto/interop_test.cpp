// Containers shared with OpenSSL's enc command. The build made containers with
//   openssl enc -aes-256-cbc -md md5 -salt -pass pass:P
// (make_openssl_containers.sh); this test opens them, and writes its own for
// the test step that runs next and opens them with `openssl enc -d`
// (check_openssl_decrypts.sh). The same on both targets: under Wine the files
// are reached through drive Z:.
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto_functions.h"
#include "crypto/pass_phrase.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qnu::crypto {
namespace {

constexpr std::size_t kSizes[] = {QNU_INTEROP_SIZES};

std::u16string InteropFile(const std::string& name) {
#if defined(_WIN32)
    std::u16string path = u"Z:" + Utf8ToWide(QNU_INTEROP_DIR) + u"/" + Utf8ToWide(name);
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    return path;
#else
    return Utf8ToWide(QNU_INTEROP_DIR) + u"/" + Utf8ToWide(name);
#endif
}

ByteString ReadFixture(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(InteropFile(name), &bytes)) << name;
    return ByteString(bytes);
}

TEST(OpensslInterop, OpensslContainersOpenHere) {
    ScopedModulePassPhraseForTesting passPhrase(QNU_INTEROP_PASS_PHRASE);
    for (std::size_t n : kSizes) {
        const ByteString plain = ReadFixture("plain_" + std::to_string(n) + ".bin");
        const ByteString container = ReadFixture("openssl_" + std::to_string(n) + ".bin");
        ASSERT_EQ(plain.size(), n);
        EXPECT_EQ(container.size(), 16 + 16 * (n / 16 + 1)) << n;
        EXPECT_EQ(container.view().substr(0, 8), "Salted__");
        ByteString back;
        EXPECT_TRUE(DecryptBytes(container, back)) << n;
        EXPECT_TRUE(back == plain) << n;
    }
}

TEST(OpensslInterop, WritesContainersForOpenssl) {
    ScopedModulePassPhraseForTesting passPhrase(QNU_INTEROP_PASS_PHRASE);
    for (std::size_t n : kSizes) {
        const ByteString plain = ReadFixture("plain_" + std::to_string(n) + ".bin");
        ByteString container;
        ASSERT_TRUE(EncryptBytes(plain, container)) << n;
        ASSERT_TRUE(
            platform::WriteWholeFile(InteropFile("ours_" + std::to_string(n) + ".bin"), container.view()));
    }
}

}  // namespace
}  // namespace qnu::crypto
