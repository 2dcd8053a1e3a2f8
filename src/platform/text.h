// Text conversions shared by every subsystem. Wide texts are UTF-16
// (std::u16string); narrow printer and JSON texts are UTF-8.
//
// Utf8ToWide / WideToUtf8 convert whole strings as the UTF-8 code page of
// Windows does: malformed input becomes U+FFFD; the wide result ends at the
// first NUL of the converted text; an empty input gives an empty result.
#pragma once

#include <string>
#include <string_view>

namespace qnu {

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// printf-style formatting into a UTF-16 string; the format and %s arguments are
// char16_t texts (as the language files give them), %d/%u/%x/%lld integers.
// Only the conversions the module needs: %s %d %i %u %x %X %c %lld %%, with
// flags 0, -, width and precision.
std::u16string FormatWide(std::u16string_view format, ...);

// Leading part of `text` up to (not including) its first NUL.
inline std::u16string_view UntilNul(std::u16string_view text) {
    auto pos = text.find(u'\0');
    return pos == std::u16string_view::npos ? text : text.substr(0, pos);
}
// A NUL-terminated text another party handed over by address: the characters
// before its NUL, read no further than `limit` (a text without a NUL in
// `limit` characters gives exactly `limit`); null gives an empty text.
inline std::u16string_view HandedText(const char16_t* text, std::size_t limit) {
    std::size_t n = 0;
    if (text) {
        while (n < limit && text[n] != u'\0') ++n;
    }
    return std::u16string_view(text ? text : u"", n);
}
inline std::string_view UntilNul(std::string_view text) {
    auto pos = text.find('\0');
    return pos == std::string_view::npos ? text : text.substr(0, pos);
}

// A-Z as a-z, every other character as it is: names, keys and file name
// extensions compare without regard to the case of their ASCII letters.
inline char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}
inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace qnu
