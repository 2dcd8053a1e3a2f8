/*
 * Checks where the module's pass phrase comes from, which texts are accepted as one, and how the
 * encrypting functions behave with a good, missing, malformed or different one. The source is
 * either a file, named by an environment variable or found beside the module, or an override that
 * lasts as long as a ScopedModulePassPhraseForTesting object. Tests of the file route set or
 * remove the variable through ScopedVariable, which puts the old state back, since the environment
 * is shared by the whole process. The last test turns to the containers themselves: their sizes,
 * and what a failed call leaves in its output.
 */
#include "crypto/pass_phrase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "crypto/crypto_functions.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/temp_dir.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace qnu::crypto {
namespace {

// Both constants have the required 44 characters. The tests cut kGood to 43 to get a text that is
// too short, or to put another character in the last place.
constexpr std::string_view kGood = "kX9+/fQ2bT7wLm0pZr4sVu1yAe3iOc8gHj5nBd6qWxY=";
constexpr std::string_view kOther = "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHHIIIIJJJJKK==";

void SetVariable(const char* name, const std::optional<std::string>& value) {
#if defined(_WIN32)
    // On Windows an empty value removes the variable, so this matches the unsetenv branch below.
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
}

// Points the module at a pass phrase file (or at none) for one test.
class ScopedVariable {
public:
    explicit ScopedVariable(const std::optional<std::string>& value) {
        // The value is copied into a string before the variable changes, because the pointer from
        // getenv may not outlive that change.
        if (const char* old = std::getenv(kPassPhraseFileVariable)) m_old = old;
        SetVariable(kPassPhraseFileVariable, value);
    }
    ~ScopedVariable() { SetVariable(kPassPhraseFileVariable, m_old); }

private:
    // Stays empty when the variable was not set, so that the destructor removes it again instead
    // of leaving it set to an empty value.
    std::optional<std::string> m_old;
};

// Every function that uses the pass phrase.
bool AllModuleFunctionsWork() {
    ByteString container, plain;
    std::string text;
    const bool encrypted = EncryptText("admin", container);
    const bool encryptedBytes = EncryptBytes(ByteString(std::string_view("x")), plain);
    const bool decrypted = encrypted && DecryptBytes(container, plain) && plain.view() == "admin";
    const bool decryptedText = encrypted && DecryptToText(container, text) && text == "admin";
    // The functions must succeed or fail together. If text could be encrypted but bytes could not,
    // the test would fail here even where the caller expects false.
    EXPECT_EQ(encrypted, encryptedBytes);
    EXPECT_EQ(encrypted, decrypted);
    EXPECT_EQ(encrypted, decryptedText);
    return encrypted && encryptedBytes && decrypted && decryptedText;
}

TEST(PassPhrase, Validation) {
    struct Row {
        std::string text;
        bool valid;
    };
    // The rule is 44 characters of the standard Base64 alphabet, '=' included, with no check of
    // where the padding stands: 44 '=' signs pass. The URL-safe '-' and '_' are refused, and a NUL
    // in the last place counts as a character and is refused too.
    const Row rows[] = {
        {std::string(kGood), true},
        {std::string(44, '='), true},
        {std::string(kGood.substr(0, 43)), false},
        {std::string(kGood) + "A", false},
        {"", false},
        {std::string(kGood.substr(0, 43)) + "-", false},
        {std::string(kGood.substr(0, 43)) + "_", false},
        {std::string(kGood.substr(0, 43)) + " ", false},
        {std::string(kGood.substr(0, 43)) + std::string(1, '\0'), false},
    };
    for (const Row& row : rows) EXPECT_EQ(IsValidPassPhrase(row.text), row.valid) << row.text;
}

TEST(PassPhrase, FileGivesItsFirstLine) {
    test::TempDir dir;
    const std::string good(kGood);
    struct Row {
        std::string content;
        bool ok;
    };
    // A line ends at LF or CRLF and is not trimmed otherwise, so a blank at either end makes it
    // invalid. A leading empty line is not skipped, and a byte order mark counts as part of the
    // text.
    const Row rows[] = {
        {good, true},
        {good + "\n", true},
        {good + "\r\n", true},
        {good + "\nsecond line\n", true},
        {"\n" + good, false},
        {" " + good, false},
        {good + " \n", false},
        {good.substr(0, 43) + "\n", false},
        {"\xEF\xBB\xBF" + good, false},
        {"", false},
    };
    const auto path = dir.File(u"QNUBackupRestore.key");
    for (const Row& row : rows) {
        ASSERT_TRUE(platform::WriteWholeFile(path, row.content));
        std::string passPhrase = "stale";
        EXPECT_EQ(ReadPassPhraseFile(path, passPhrase), row.ok) << row.content;
        EXPECT_EQ(passPhrase, row.ok ? good : "") << row.content;
    }
    std::string passPhrase;
    EXPECT_FALSE(ReadPassPhraseFile(dir.File(u"missing.key"), passPhrase));
#if !defined(_WIN32)
    // A pipe in its place fails at once instead of waiting for a writer.
    const auto fifo = dir.File(u"fifo.key");
    ASSERT_EQ(::mkfifo(std::filesystem::path(fifo).c_str(), 0600), 0);
    EXPECT_FALSE(ReadPassPhraseFile(fifo, passPhrase));
#endif
}

TEST(PassPhrase, ModuleFunctionsFailWithoutOne) {
    test::TempDir dir;
    const auto path = dir.File(u"deployment.key");
    // The variable stays the same for the whole test while the file behind it changes. The
    // differing results below therefore require the file to be read again after each change, not
    // remembered from an earlier call.
    ScopedVariable variable(WideToUtf8(path));
    EXPECT_EQ(PassPhraseFilePath(), path);

    EXPECT_FALSE(AllModuleFunctionsWork());  // the file is missing
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string(kGood).substr(0, 43) + "\n"));
    EXPECT_FALSE(AllModuleFunctionsWork());  // malformed
    ASSERT_TRUE(platform::WriteWholeFile(path, std::string(kGood) + "\r\n"));
    EXPECT_TRUE(AllModuleFunctionsWork());
    {
        // The override wins over the valid file even though it is malformed itself: there is no
        // falling back to the file while it is in force.
        ScopedModulePassPhraseForTesting bad("short");
        EXPECT_FALSE(AllModuleFunctionsWork());
    }
    EXPECT_TRUE(AllModuleFunctionsWork());
}

TEST(PassPhrase, ContainersOpenOnlyWithTheirPassPhrase) {
    ByteString container, plain;
    {
        ScopedModulePassPhraseForTesting first(kGood);
        ASSERT_TRUE(EncryptText("admin", container));
    }
    ScopedModulePassPhraseForTesting second(kOther);
    // A wrong key can by chance leave valid padding, so decryption may report success with
    // garbage. The test therefore rules out success together with the right text, not success
    // alone.
    EXPECT_FALSE(DecryptBytes(container, plain) && plain.view() == "admin");
    ASSERT_TRUE(DecryptBytesWith(kGood, container, plain));
    EXPECT_EQ(plain.view(), "admin");
    ASSERT_TRUE(EncryptBytesWith(kOther, ByteString(std::string_view("x")), container));
    EXPECT_TRUE(DecryptBytes(container, plain));
    EXPECT_FALSE(EncryptBytesWith("short", plain, container));
    EXPECT_FALSE(DecryptBytesWith("short", container, plain));
}

// With no variable, the file is the one beside the program (the DLL in the
// product). Written there for the moment of the test only.
TEST(PassPhrase, FileBesideTheModule) {
    ScopedVariable variable(std::nullopt);
    const std::u16string folder = detail::ModuleFolder();
    ASSERT_FALSE(folder.empty());
    const std::u16string path = PassPhraseFilePath();
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_EQ(path.substr(path.size() - kPassPhraseFileName.size()), kPassPhraseFileName);
    // The 1 is the single separator between folder and file name.
    EXPECT_EQ(path.size(), folder.size() + 1 + kPassPhraseFileName.size());

    ASSERT_TRUE(platform::WriteWholeFile(path, std::string(kGood) + "\n"));
    std::string passPhrase;
    const bool found = GetModulePassPhrase(passPhrase);
    const bool works = AllModuleFunctionsWork();
    // The results are kept in locals so that the file is gone before they are checked.
    platform::RemoveFile(path);
    EXPECT_TRUE(found);
    EXPECT_EQ(passPhrase, kGood);
    EXPECT_TRUE(works);
}

TEST(ModuleFunctions, EmptyAndDamagedInputs) {
    ScopedModulePassPhraseForTesting passPhrase(kGood);
    ByteString container;
    ASSERT_TRUE(EncryptBytes(ByteString(), container));
    // A 16-byte header and one full block of padding: even empty data gets a padding block.
    EXPECT_EQ(container.size(), 32u);
    ByteString plain(std::string_view("stale"));
    ASSERT_TRUE(DecryptBytes(container, plain));
    EXPECT_TRUE(plain.empty());
    std::string text = "stale";
    ASSERT_TRUE(DecryptToText(container, text));
    EXPECT_EQ(text, "");

    ASSERT_TRUE(EncryptText(std::string(16, 'p'), container));
    // Data that fills a block exactly gets a further block of padding: 16 + 16 + 16.
    EXPECT_EQ(container.size(), 48u);

    plain = ByteString(std::string_view("kept"));
    EXPECT_FALSE(DecryptBytes(ByteString(), plain));
    EXPECT_EQ(plain.view(), "kept");  // an empty input leaves the output alone
    // The first 16 bytes are the header without any ciphertext. Unlike the empty input above, this
    // failure clears the output.
    EXPECT_FALSE(DecryptBytes(ByteString(container.data(), 16), plain));
    EXPECT_TRUE(plain.empty());
    // In CBC a flipped bit of one block flips the same bit of the next
    // plaintext block: here the pad count becomes 0x90.
    ByteString flipped = container;
    // In the 48-byte container this is index 31, the last byte of the first ciphertext block. It
    // acts on the last byte of the padding block, turning 0x10 into 0x90, which is more than a
    // block can hold.
    flipped[flipped.size() - 17] ^= 0x80;
    EXPECT_FALSE(DecryptToText(flipped, text));
    EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace qnu::crypto
