// suits: the restore's acceptance of a file for a printer model; password:
// containers to and from plaintext with a pass phrase from a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bak_images.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

using namespace std::string_literals;

// Each row puts one model into an otherwise unchanged golden image, so the verdict hangs on the
// two names alone. The rule has a direction: QN-P40VI onto QN-P40VII gives 0, the same pair
// swapped gives 1.
TEST(QnubakSuits, AppliesTheRestoreRule) {
    struct Case {
        std::string fileModel, printerModel;
        int exit;
    };
    const Case cases[] = {
        {"QN-P40VI", "QN-P40VII", 0},  // an older generation onto a newer one
        {"QN-P40VII", "QN-P40VI", 1},  // not the other way round
        {"QN-P40VII Series", "QN-P40VI", 0},
        {"QN-J4000", "QN-J4100", 0},
        {"QN-P40VI", "QN-P40VI-k", 0},  // the printer model begins with the file's
        {"QN-P40VI-k", "QN-P40VI", 1},
        {"KS-100", "WR-200", 0},
        {"KS-100", "QN-P40VI", 1},
        {"", "QN-P40VI", 0},  // a file that names no model passes the prefix test
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileModel + " onto " + c.printerModel);
        Files files;
        V2File f = GoldenV2();
        f.model = c.fileModel;
        ToolResult r = RunQnubak({"suits", files.Put("a.BAK", f.Build()), "--model", c.printerModel});
        EXPECT_EQ(r.exit, c.exit);
        const std::string models =
            "file model \"" + c.fileModel + "\", printer model \"" + c.printerModel + "\"";
        // The whole output is compared. A refusal is an answer too, so it goes to standard output
        // with exit 1, and both verdicts quote the two models that were compared.
        EXPECT_EQ(r.out, c.exit == 0 ? "suitable: " + models + "\n"
                                     : "not suitable: This backup is of a " + c.fileModel +
                                           "; this printer is a " + c.printerModel + ". Choose a backup of a " +
                                           c.printerModel + ". (" + models + ")\n");
    }
}

TEST(QnubakSuits, TheFileMustOpenAndBeNamedBak) {
    Files files;
    const std::string image = GoldenV2().Build();
    V1File v1;
    v1.logo = "L";
    std::string damaged = image;
    damaged.back() ^= 1;
    struct Case {
        std::string name, bytes;
        int exit;
        std::string out;
    };
    // lower.bak and old.Bak show that the ending is matched without regard to case, a.BAK.txt that
    // only the end of the name counts.
    const Case cases[] = {
        {"lower.bak", image, 0, "suitable: "},
        {"old.Bak", v1.Build(), 0, "suitable: "},
        {"a.BAK.txt", image, 1,
         "not suitable: The restore takes only files whose name ends in \".BAK\". Choose a file whose name "
         "ends in \".BAK\".\n"},
        {"noextension", image, 1,
         "not suitable: The restore takes only files whose name ends in \".BAK\". Choose a file whose name "
         "ends in \".BAK\".\n"},
        {"bad.BAK", damaged, 1,
         "not suitable: The file is damaged: its contents do not match their check value. Copy the file again; "
         "if it is still damaged, take a new backup of the printer.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolResult r = RunQnubak({"suits", files.Put(c.name, c.bytes), "--model", "QN-P40VI"});
        EXPECT_EQ(r.exit, c.exit);
        // Only the start is compared, because the suitable rows give just the first word; the
        // refusals spell out their text. A shorter output fails the comparison, since substr from
        // 0 does not throw.
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    }
    // Exit 2 means that no verdict was reached, unlike the 1 of a refusal, and the reason goes to
    // standard error.
    ToolResult missing = RunQnubak({"suits", files.Path("none.BAK"), "--model", "QN-P40VI"});
    EXPECT_EQ(missing.exit, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("none.BAK: The file does not exist or cannot be read. Check that the file is "
                               "there and that you may read it, or copy it again. (no such file)"),
              std::string::npos)
        << missing.err;
    // The name is checked before the file is looked for, as the screen does.
    EXPECT_EQ(RunQnubak({"suits", files.Path("none.txt"), "--model", "QN-P40VI"}).exit, 1);
}

// A pass phrase of the module's form, for these tests only.
constexpr const char* kPassPhrase = "TestPassPhraseForTheQnubakToolOnly0123456789";
// `printf 'Adm1n\0pass\r\n' | openssl enc -aes-256-cbc -md md5 -salt -a -pass file:F`
constexpr const char* kOpensslContainer = "U2FsdGVkX1/Mv+l8naw3uNyqHjCm2kLV9Ubdtqws8lY=";

// Encrypt and Decrypt take their pass phrase from pass.txt, which PassFile writes at each call.
// GoogleTest builds a new fixture for each test, so no phrase file passes from one test to
// another.
class QnubakPassword : public testing::Test {
protected:
    std::string PassFile(const std::string& content = std::string(kPassPhrase) + "\n") {
        return m_files.Put("pass.txt", content);
    }
    ToolResult Encrypt(std::string_view plaintext) {
        return RunQnubak({"password", "encrypt", "--pass-phrase-file", PassFile()}, plaintext);
    }
    // An empty passFile stands for the right phrase. A given path is used untouched, as a second
    // PassFile() would put the right phrase over the content under test.
    ToolResult Decrypt(std::string_view text, const std::string& passFile = {}) {
        return RunQnubak(
            {"password", "decrypt", "--pass-phrase-file", passFile.empty() ? PassFile() : passFile}, text);
    }
    Files m_files;
};

// 5 bytes of plaintext pad to 16 and make 32 with the header, which is (32 + 2) / 3 * 4 = 44
// Base64 characters. A plaintext of exactly 16 bytes still gains a whole block of padding: 48
// bytes, 64 characters.
TEST_F(QnubakPassword, RoundTripsBytesExactly) {
    for (const std::string& plaintext : {"Adm1n"s, ""s, "line\r\n"s, "\0zero\0"s, "\xFF\xFE\x1A binary"s,
                                         std::string(16, 'x'), std::string(1000, '\n')}) {
        SCOPED_TRACE(plaintext.size());
        ToolResult encrypted = Encrypt(plaintext);
        ASSERT_EQ(encrypted.exit, 0) << encrypted.err;
        // This must stop the test first: for an empty output find gives npos and size() - 1 wraps
        // round to the same value, so the one-line check would pass.
        ASSERT_FALSE(encrypted.out.empty());
        EXPECT_EQ(encrypted.out.find('\n'), encrypted.out.size() - 1);  // one line
        EXPECT_EQ(encrypted.out.rfind("U2FsdGVkX1", 0), 0u);            // "Salted__"
        // 16 + 16 * (L / 16 + 1) bytes of container.
        EXPECT_EQ(encrypted.out.size() - 1, (16 + 16 * (plaintext.size() / 16 + 1) + 2) / 3 * 4);
        ToolResult decrypted = Decrypt(encrypted.out);
        EXPECT_EQ(decrypted.exit, 0) << decrypted.err;
        EXPECT_EQ(decrypted.out, plaintext);
        EXPECT_EQ(decrypted.err, "");
    }
}

TEST_F(QnubakPassword, DecryptsAnOpensslContainerWithWhiteSpaceAround) {
    ToolResult r = Decrypt("\n  \t"s + kOpensslContainer + "\r\n\n");
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "Adm1n\0pass\r\n"s);
}

TEST_F(QnubakPassword, ThePassPhraseIsTheFirstLineWithoutItsLineEnd) {
    // A carriage return kept in the phrase would derive another key, and the container would not
    // decrypt. The line end "\n" alone is covered by PassFile's default.
    for (const std::string& content :
         {std::string(kPassPhrase), std::string(kPassPhrase) + "\r\nsecond line\n"}) {
        ToolResult r = Decrypt(kOpensslContainer, PassFile(content));
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "Adm1n\0pass\r\n"s);
    }
}

TEST_F(QnubakPassword, FailuresWriteNothing) {
    std::string damaged = kOpensslContainer;
    // Character 30 encodes bits of bytes 22 and 23, inside the single ciphertext block (bytes 16
    // to 31), so the header and salt stay intact and the text stays valid Base64. The choice of
    // letter makes sure that it changes.
    damaged[30] = damaged[30] == 'A' ? 'B' : 'A';
    // As long as kPassPhrase (44 characters), so it gets past the check that stops "short" and
    // reaches decryption.
    const std::string otherPhrase = "OtherPassPhraseForTheQnubakToolOnly012345678\n";
    struct Case {
        const char* name;
        std::string input;
        std::string passFile;  // content; empty: the right one
        int exit;
        const char* message;
    };
    // Exit 1 is for input that does not open with a usable phrase, 2 for a phrase file that cannot
    // be used. The cut container keeps 24 characters, whole Base64 groups giving 18 bytes: 16 of
    // header and 2 of ciphertext, less than a block.
    const Case cases[] = {
        {"a wrong pass phrase", kOpensslContainer, otherPhrase, 1,
         "a wrong pass phrase or a damaged container"},
        {"a damaged container", damaged, "", 1, "a wrong pass phrase or a damaged container"},
        {"a cut container", std::string(kOpensslContainer).substr(0, 24), "", 1, "does not decrypt"},
        {"not Base64", "U2FsdGVk!X1", "", 1, "standard input is not a Base64 text"},
        {"nothing", " \n", "", 1, "standard input holds no container"},
        {"an empty pass phrase file", kOpensslContainer, "\n", 2, "the first line is empty"},
        {"a pass phrase of another form", kOpensslContainer, "short\n", 2,
         "not a pass phrase of the module's form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolResult r = Decrypt(c.input, c.passFile.empty() ? std::string() : PassFile(c.passFile));
        EXPECT_EQ(r.exit, c.exit);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(kPassPhrase), std::string::npos);  // the pass phrase is never shown
    }
    ToolResult missing = RunQnubak({"password", "encrypt", "--pass-phrase-file", m_files.Path("none")}, "x");
    EXPECT_EQ(missing.exit, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("none: no such file"), std::string::npos) << missing.err;
    // A pipe would keep the read waiting for a writer forever.
    ASSERT_EQ(::mkfifo(m_files.Path("fifo").c_str(), 0600), 0);
    ToolResult pipe = RunQnubak({"password", "encrypt", "--pass-phrase-file", m_files.Path("fifo")}, "x");
    EXPECT_EQ(pipe.exit, 2);
    EXPECT_EQ(pipe.out, "");
    // A missing file exits with 2 as well, so only the message shows that the file's kind was the
    // reason.
    EXPECT_NE(pipe.err.find("fifo: is not a regular file"), std::string::npos) << pipe.err;
}

}  // namespace
}  // namespace qnu::test
