/*
 * Finds the module pass phrase and checks its form. GetModulePassPhrase takes the test override if
 * one is set, and otherwise reads the file that PassPhraseFilePath names through
 * ReadPassPhraseFile. Both sources pass through IsValidPassPhrase, and on failure the output
 * string is left empty.
 */
#include "crypto/pass_phrase.h"

#include <mutex>

#include "crypto/cipher_backend.h"
#include "platform/file.h"

namespace qnu::crypto {
namespace {

// Guards g_override, which is read and replaced only while this lock is held.
std::mutex g_overrideLock;
std::optional<std::string> g_override;

bool IsBase64Character(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

#if defined(_WIN32)
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

}  // namespace

// Checks only length and alphabet; the text is not decoded, so "=" is accepted at any position.
bool IsValidPassPhrase(std::string_view text) noexcept {
    if (text.size() != kPassPhraseLength) return false;
    for (char c : text)
        if (!IsBase64Character(c)) return false;
    return true;
}

bool ReadPassPhraseFile(std::u16string_view path, std::string& passPhrase) noexcept {
    passPhrase.clear();
    try {
        platform::File file = platform::File::OpenRead(path);
        if (!file) return false;
        // A little more than a line: a longer first line is malformed anyway.
        char buffer[kPassPhraseLength + 16];
        std::size_t got = 0;
        const bool read = file.ReadFull(buffer, sizeof buffer, &got);
        std::string_view text(buffer, got);
        // Without a line feed, find gives npos and substr keeps the whole text, so a file of just
        // 44 characters works. With CR LF the line takes 46 of the 60 buffer bytes.
        std::string_view line = text.substr(0, text.find('\n'));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool ok = read && IsValidPassPhrase(line);
        if (ok) passPhrase.assign(line);
        // line points into buffer, so the wipe must come after the check and the copy; it runs for
        // malformed lines too.
        detail::SecureZero(buffer, sizeof buffer);
        return ok;
    } catch (...) {
        passPhrase.clear();
        return false;
    }
}

std::u16string PassPhraseFilePath() {
    std::u16string path = detail::EnvironmentValue(kPassPhraseFileVariable);
    if (!path.empty()) return path;
    path = detail::ModuleFolder();
    // An empty path means that the folder is unknown; GetModulePassPhrase takes it as a failure.
    if (path.empty()) return path;
    path += kSeparator;
    path += kPassPhraseFileName;
    return path;
}

bool GetModulePassPhrase(std::string& passPhrase) noexcept {
    passPhrase.clear();
    try {
        {
            std::lock_guard lock(g_overrideLock);
            if (g_override) {
                // A malformed override fails here and does not fall back to the file, so tests can
                // exercise that case.
                if (!IsValidPassPhrase(*g_override)) return false;
                passPhrase = *g_override;
                return true;
            }
        }
        // Reached with the lock released, so the file is not read while holding it.
        const std::u16string path = PassPhraseFilePath();
        return !path.empty() && ReadPassPhraseFile(path, passPhrase);
    } catch (...) {
        passPhrase.clear();
        return false;
    }
}

bool HasModulePassPhrase() noexcept {
    std::string passPhrase;
    const bool ok = GetModulePassPhrase(passPhrase);
    if (!passPhrase.empty()) detail::SecureZero(passPhrase.data(), passPhrase.size());
    return ok;
}

void SetModulePassPhraseForTesting(std::optional<std::string_view> passPhrase) {
    std::lock_guard lock(g_overrideLock);
    if (passPhrase)
        g_override.emplace(*passPhrase);
    else
        g_override.reset();
}

}  // namespace qnu::crypto
