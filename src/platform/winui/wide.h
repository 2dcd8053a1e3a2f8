// Wide texts at the edge between the portable code (std::u16string) and Win32
// (wchar_t, which is 16 bits on Windows): the same code units, another type.
#pragma once

#include <string>
#include <string_view>

namespace qnu::winui {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 code units");

inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string ToU16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace qnu::winui
