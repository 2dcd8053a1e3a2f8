/*
 * Encrypts standard input into a Base64 container, or turns such a container back into its
 * plaintext, with a pass phrase taken from a file. ReadPassPhrase runs first and checks the
 * phrase's form; RunPassword then reads all of standard input and takes one of the two paths.
 * Phrase and input sit in Secret objects, so every return wipes them. Input that is no decryptable
 * container ends in kExitNo, the other failures in kExitError.
 */
#include "commands.h"
#include "console.h"
#include "core_access.h"
#include "platform/file.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// Enough of the file for any first line that can be a pass phrase.
constexpr std::size_t kPassPhraseRead = 256;

void Wipe(void* data, std::size_t size) {
    // The stores go through a volatile pointer because a compiler may drop plain writes to memory
    // that is about to be freed.
    volatile auto* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}
void Wipe(std::string& secret) { Wipe(secret.data(), secret.size()); }

// Wiped when the command ends.
struct Secret {
    std::string text;
    ~Secret() { Wipe(text); }
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

}  // namespace

bool ReadPassPhrase(const std::string& file, std::string* passPhrase, std::string* why) {
    const std::u16string path = PathArgument(file);
    platform::File f = platform::File::OpenRead(path);
    if (!f) {
        *why = ReadProblem(path, "cannot open the file");
        return false;
    }
    Secret head;
    head.text.resize(kPassPhraseRead);
    std::size_t got = 0;
    if (!f.ReadFull(head.text.data(), head.text.size(), &got)) {
        *why = ReadProblem(path, "cannot read the file");
        return false;
    }
    // Only the bytes read count; the rest of the buffer still holds the zeros of the resize.
    std::string_view line(head.text.data(), got);
    // Without a line feed, find gives npos and everything read is the line. A first line longer
    // than the buffer arrives as 256 characters and fails the form check below.
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
        *why = "the first line is empty";
        return false;
    }
    if (!IsModulePassPhraseForm(line)) {
        *why =
            "the first line is not a pass phrase of the module's form (44 characters of A-Z a-z 0-9 + / =)";
        return false;
    }
    passPhrase->assign(line);
    return true;
}

int RunPassword(const PasswordOptions& options) {
    Secret passPhrase;
    std::string why;
    if (!ReadPassPhrase(options.passPhraseFile, &passPhrase.text, &why)) {
        Message(options.passPhraseFile + ": " + why);
        return kExitError;
    }
    Secret input;
    if (!ReadStandardInput(&input.text)) {
        Message("cannot read standard input");
        return kExitError;
    }

    if (options.encrypt) {
        // Encrypted untrimmed: a line end in the input becomes part of the plaintext.
        ByteString plaintext(input.text);
        ByteString container;
        std::string text;
        const bool ok = EncryptWith(passPhrase.text, plaintext, &container) && ToBase64(container, &text);
        // Wiped before the outcome is looked at, so the failure path leaves no plaintext here
        // either.
        Wipe(plaintext.data(), plaintext.size());
        if (!ok) {
            Message("the encryption failed");
            return kExitError;
        }
        return WriteResult("", text + "\n") ? kExitOk : kExitError;
    }

    // Encrypting puts a line feed after the Base64 text, so surrounding white space goes before
    // decoding.
    std::string_view text(input.text);
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        Message("standard input holds no container");
        return kExitNo;
    }
    ByteString container, plaintext;
    if (!FromBase64(text, &container)) {
        Message("standard input is not a Base64 text");
        return kExitNo;
    }
    if (!DecryptWith(passPhrase.text, container, &plaintext)) {
        Message("the container does not decrypt: a wrong pass phrase or a damaged container");
        return kExitNo;
    }
    // The outcome is kept so that the wipe runs whether or not the write succeeded.
    const bool written = WriteResult("", plaintext.view());
    Wipe(plaintext.data(), plaintext.size());
    return written ? kExitOk : kExitError;
}

}  // namespace qnu::qnubak
