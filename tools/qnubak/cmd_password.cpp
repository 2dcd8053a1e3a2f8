#include "commands.h"
#include "console.h"
#include "core_access.h"
#include "platform/file.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// More than any pass phrase needs; a longer first line is refused rather than cut.
constexpr std::size_t kMaxPassPhrase = 4096;

enum class PassPhraseResult { Ok, CannotRead, Unusable };

// The first line of the file without its line end (LF, or CR LF).
PassPhraseResult ReadPassPhrase(const std::string& file, std::string* passPhrase, std::string* why) {
    const std::u16string path = PathArgument(file);
    platform::File f = platform::File::OpenRead(path);
    if (!f) {
        *why = ReadProblem(path, "cannot open the file");
        return PassPhraseResult::CannotRead;
    }
    std::string head(kMaxPassPhrase + 2, '\0');
    std::size_t got = 0;
    if (!f.ReadFull(head.data(), head.size(), &got)) {
        *why = "cannot read the file";
        return PassPhraseResult::CannotRead;
    }
    head.resize(got);
    std::size_t end = head.find('\n');
    if (end == std::string::npos) end = head.size();
    if (end > 0 && head[end - 1] == '\r') --end;
    head.resize(end);
    if (head.size() > kMaxPassPhrase) {
        *why = "the first line is longer than " + std::to_string(kMaxPassPhrase) + " bytes";
        return PassPhraseResult::Unusable;
    }
    if (head.empty()) {
        *why = "the first line is empty";
        return PassPhraseResult::Unusable;
    }
    if (head.find('\0') != std::string::npos) {
        *why = "the first line contains a zero byte";
        return PassPhraseResult::Unusable;
    }
    *passPhrase = std::move(head);
    return PassPhraseResult::Ok;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

int RunPassword(const PasswordOptions& options) {
    std::string passPhrase, why;
    switch (ReadPassPhrase(options.passPhraseFile, &passPhrase, &why)) {
    case PassPhraseResult::Ok: break;
    case PassPhraseResult::CannotRead:
    case PassPhraseResult::Unusable: Message(options.passPhraseFile + ": " + why); return kExitError;
    }
    std::string input;
    if (!ReadStandardInput(&input)) {
        Message("cannot read standard input");
        return kExitError;
    }

    if (options.encrypt) {
        ByteString container;
        std::string text;
        if (!EncryptWith(passPhrase, ByteString(input), &container) || !ToBase64(container, &text)) {
            Message("the encryption failed");
            return kExitError;
        }
        return WriteResult("", text + "\n") ? kExitOk : kExitError;
    }

    std::size_t first = 0, last = input.size();
    while (first < last && IsSpace(input[first])) ++first;
    while (last > first && IsSpace(input[last - 1])) --last;
    std::string_view text(input.data() + first, last - first);
    if (text.empty()) {
        Message("standard input holds no container");
        return kExitNo;
    }
    ByteString container, plaintext;
    if (!FromBase64(text, &container)) {
        Message("standard input is not a Base64 text");
        return kExitNo;
    }
    if (!DecryptWith(passPhrase, container, &plaintext)) {
        Message("the container does not decrypt: a wrong pass phrase or a damaged container");
        return kExitNo;
    }
    return WriteResult("", plaintext.view()) ? kExitOk : kExitError;
}

}  // namespace qnu::qnubak
