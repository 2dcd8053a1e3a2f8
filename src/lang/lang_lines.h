// The rules by which one line of a language resource section becomes a text
// entry: key and value, "||" fields, the identifier after the last "_" of the
// key, numbers read as wcstol reads them, references to the common tables and
// the three escapes. Pure functions; the language manager (lang_res_mgr.h)
// applies them to every line it reads, and the fuzz target drives them with
// arbitrary input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::lang {

// What a section holds, and so how many fields its lines need.
enum class LangKind {
    String,      // STR: text
    Message,     // MSG: text
    Caption,     // CAP: text, extra value (optional)
    ComboItem,   // CMB: text, item data, extra value (optional)
    ListColumn,  // LSTCTRL: text, column index, width, alignment code, extra value (optional)
};

// The value that marks a numeric field (or an identifier) as absent.
inline constexpr std::int32_t kLangAbsent = -1;

// A field that contains "0x" or "0X" anywhere is read in base 16, any other in
// base 10, as a 32-bit wcstol reads it: leading blanks and a sign, a "0x"
// prefix in base 16, digits up to the first other character, saturating at
// INT32_MIN / INT32_MAX. An empty field reads as -1; one without digits as 0.
// Only ASCII digits and the C locale's blanks count.
[[nodiscard]] std::int32_t ReadLangNumber(std::u16string_view field) noexcept;

// The value cut at every "||"; empty fields count, and the last field is the
// rest of the value. A value always has at least one field.
std::vector<std::u16string_view> SplitLangFields(std::u16string_view value);

// The number after the last "_" of the key; nothing when the key has no "_" or
// nothing after it. (An identifier that reads as -1 is the caller's to refuse.)
[[nodiscard]] std::optional<std::int32_t> KeyIdentifier(std::u16string_view key) noexcept;

// Backslash-n becomes CR LF, backslash-t a TAB, backslash-s a blank. There is no
// escape for the backslash itself.
std::u16string ApplyLangEscapes(std::u16string_view text);

// A text of an owner's own section that names an entry of a common table: "]"
// followed by a text that contains "CMN_STR" (common strings) or else "CMN_MSG"
// (common messages) and is made of exactly three "_"-separated pieces, the
// third being the identifier ("]CMN_MSG_5", "]CMN_STR_0x0010").
enum class CommonTable { String, Message };
struct CommonReference {
    CommonTable table;
    std::int32_t id;
};
[[nodiscard]] std::optional<CommonReference> ParseCommonReference(std::u16string_view text);

// Why a line gives no entry (or, for UnresolvedReference, keeps its text as
// written because the common table lacks the named entry).
enum class LangLineIssue {
    None,
    NoEquals,             // no "=" in the line
    EmptyKey,             // nothing before the "="
    NoIdentifier,         // no "_" in the key, or nothing after the last one
    InvalidIdentifier,    // the identifier reads as -1
    TooFewFields,         // fewer fields than the kind needs
    UnresolvedReference,  // a common reference to a missing entry (line kept)
};

// One line cut into its parts, before references and escapes. Numbers the
// kind does not have, and optional ones that are missing, are -1.
struct LangLine {
    LangLineIssue issue = LangLineIssue::None;
    std::u16string_view key;
    std::int32_t id = kLangAbsent;
    std::u16string_view text;
    std::int32_t extra = kLangAbsent;
    std::int32_t itemData = kLangAbsent;
    std::int32_t column = kLangAbsent;
    std::int32_t width = kLangAbsent;
    std::int32_t alignment = kLangAbsent;
};
[[nodiscard]] LangLine ParseLangLine(LangKind kind, std::u16string_view line);

}  // namespace qnu::lang
