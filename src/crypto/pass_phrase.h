// The module pass phrase: the password of every salted container that the
// module functions make or open. It is a setting with no value in the code:
// the first line of the file QNUBackupRestore.key beside the module (the DLL,
// or natively the executable), or of the file named by the environment
// variable QNU_PASS_PHRASE_FILE. It must be exactly 44 characters of the Base64
// alphabet; when it is missing or malformed the module functions fail.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qnu::crypto {

inline constexpr std::size_t kPassPhraseLength = 44;
inline constexpr std::u16string_view kPassPhraseFileName = u"QNUBackupRestore.key";
inline constexpr const char* kPassPhraseFileVariable = "QNU_PASS_PHRASE_FILE";

// 44 characters of A-Z a-z 0-9 + / =.
[[nodiscard]] bool IsValidPassPhrase(std::string_view text) noexcept;

// The first line of the file (without CR/LF) when it is a valid pass phrase;
// false (and `passPhrase` empty) when the file is missing, unreadable or
// malformed.
[[nodiscard]] bool ReadPassPhraseFile(std::u16string_view path, std::string& passPhrase) noexcept;

// The file the module reads: the variable's path when it is set and not empty,
// otherwise QNUBackupRestore.key in the folder of the module.
std::u16string PassPhraseFilePath();

// The pass phrase in force (a test override, else the file). False when there
// is none or it is malformed; never a built-in value.
[[nodiscard]] bool GetModulePassPhrase(std::string& passPhrase) noexcept;

// Whether a valid pass phrase is in force, without handing it out (the copy
// read is wiped).
[[nodiscard]] bool HasModulePassPhrase() noexcept;

// Tests set the pass phrase without a file. It is validated like the file's.
// std::nullopt returns to the file.
void SetModulePassPhraseForTesting(std::optional<std::string_view> passPhrase);

class ScopedModulePassPhraseForTesting {
public:
    explicit ScopedModulePassPhraseForTesting(std::string_view passPhrase) {
        SetModulePassPhraseForTesting(passPhrase);
    }
    ~ScopedModulePassPhraseForTesting() { SetModulePassPhraseForTesting(std::nullopt); }
    ScopedModulePassPhraseForTesting(const ScopedModulePassPhraseForTesting&) = delete;
    ScopedModulePassPhraseForTesting& operator=(const ScopedModulePassPhraseForTesting&) = delete;
};

namespace detail {
// The folder of the binary that contains this code, without a trailing separator.
std::u16string ModuleFolder();
// The value of an environment variable; empty when unset.
std::u16string EnvironmentValue(const char* name);
}  // namespace detail

}  // namespace qnu::crypto
