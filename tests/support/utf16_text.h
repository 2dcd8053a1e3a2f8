// Text as the bytes of a UTF-16LE file with its byte-order mark, the form of
// the language resource files; and such a language file written for a test.
#pragma once

#include <string>
#include <string_view>

namespace qnu::test {

inline std::string Utf16Le(std::u16string_view text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Writes "<folder>\<language>.DAT" (four hex digits) as Utf16Le(text); a test
// failure when it cannot.
void WriteLanguageFile(const std::u16string& folder, int language, std::u16string_view text);

}  // namespace qnu::test
