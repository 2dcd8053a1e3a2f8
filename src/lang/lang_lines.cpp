/*
 * Turns one line of a language resource section into its parts. ParseLangLine cuts at the first
 * "=", gets the id from the key through KeyIdentifier, then splits the value and reads the numbers
 * its kind uses through ReadLangNumber. The key and text it returns are views into the caller's
 * line, so that line's characters must outlive the result. ParseCommonReference and
 * ApplyLangEscapes are separate steps that the parser does not call. No state is kept between
 * calls.
 */
#include "lang/lang_lines.h"

#include <limits>

namespace qnu::lang {
namespace {

bool IsCBlank(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    // 99 is above both bases, so the digit loop stops here. Letters past "f" stop it too: "g"
    // gives 16, which is not below base 16.
    return 99;
}

// How many fields each kind needs, and how many it uses.
struct FieldCounts {
    std::size_t needed;
    std::size_t used;
};
// Empty fields count towards `needed`, so a combo line with the value "text||" passes and its item
// data reads as -1.
FieldCounts CountsOf(LangKind kind) {
    switch (kind) {
        case LangKind::String:
        case LangKind::Message:
            return {1, 1};
        case LangKind::Caption:
            return {1, 2};
        case LangKind::ComboItem:
            return {2, 3};
        case LangKind::ListColumn:
            return {4, 5};
    }
    return {1, 1};
}

}  // namespace

std::int32_t ReadLangNumber(std::u16string_view field) noexcept {
    if (field.empty()) return kLangAbsent;
    // The whole field is searched, not just its start: "10 0x" is read in base 16 and gives 16.
    const bool hex =
        field.find(u"0x") != std::u16string_view::npos || field.find(u"0X") != std::u16string_view::npos;
    const int base = hex ? 16 : 10;
    std::size_t i = 0;
    while (i < field.size() && IsCBlank(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) negative = field[i++] == u'-';
    if (hex && i + 1 < field.size() && field[i] == u'0' && (field[i + 1] == u'x' || field[i + 1] == u'X')) {
        i += 2;
    }
    // The magnitude is kept below 2^31 + 1 so that it never overflows.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    bool overflow = false;
    for (; i < field.size(); ++i) {
        int d = DigitValue(field[i]);
        if (d >= base) break;
        // After an overflow the remaining digits are skipped without being added, so the magnitude
        // stays within 64 bits however long the field is.
        if (!overflow) {
            magnitude = magnitude * base + d;
            if (magnitude > kLimit) overflow = true;
        }
    }
    // The negative side reaches one further: "-2147483648" has magnitude 2^31 and fits, while the
    // same digits without the sign saturate to 2147483647.
    if (negative) {
        if (overflow || magnitude > kLimit) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(-magnitude);
    }
    if (overflow || magnitude > kLimit - 1) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(magnitude);
}

std::vector<std::u16string_view> SplitLangFields(std::u16string_view value) {
    std::vector<std::u16string_view> fields;
    for (;;) {
        // The search runs from the left, so "a|||b" gives "a" and "|b"; a single bar stays in the
        // text.
        std::size_t bar = value.find(u"||");
        if (bar == std::u16string_view::npos) {
            fields.push_back(value);
            return fields;
        }
        fields.push_back(value.substr(0, bar));
        value.remove_prefix(bar + 2);
    }
}

std::optional<std::int32_t> KeyIdentifier(std::u16string_view key) noexcept {
    std::size_t underscore = key.rfind(u'_');
    if (underscore == std::u16string_view::npos || underscore + 1 == key.size()) return std::nullopt;
    return ReadLangNumber(key.substr(underscore + 1));
}

std::u16string ApplyLangEscapes(std::u16string_view text) {
    // One pass is the same as the three replacements in turn: every escape
    // begins with a backslash and none produces one.
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash before any other character, or at the end, is copied as it is. Two
        // backslashes and an "n" therefore give one backslash followed by CR LF.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            char16_t next = text[i + 1];
            if (next == u'n') {
                out += u"\r\n";
                ++i;
                continue;
            }
            if (next == u't' || next == u's') {
                out.push_back(next == u't' ? u'\t' : u' ');
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<CommonReference> ParseCommonReference(std::u16string_view text) {
    if (text.empty() || text.front() != u']') return std::nullopt;
    std::u16string_view rest = text.substr(1);
    if (rest.empty()) return std::nullopt;
    CommonTable table;
    if (rest.find(u"CMN_STR") != std::u16string_view::npos) {
        table = CommonTable::String;
    } else if (rest.find(u"CMN_MSG") != std::u16string_view::npos) {
        table = CommonTable::Message;
    } else {
        return std::nullopt;
    }
    // Exactly three pieces: two "_" and no third.
    std::size_t first = rest.find(u'_');
    if (first == std::u16string_view::npos) return std::nullopt;
    std::size_t second = rest.find(u'_', first + 1);
    if (second == std::u16string_view::npos || rest.find(u'_', second + 1) != std::u16string_view::npos) {
        return std::nullopt;
    }
    return CommonReference{table, ReadLangNumber(rest.substr(second + 1))};
}

LangLine ParseLangLine(LangKind kind, std::u16string_view line) {
    LangLine out;
    // Later "=" characters belong to the text: "A_1=x=y" gives the text "x=y".
    std::size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos) {
        out.issue = LangLineIssue::NoEquals;
        return out;
    }
    out.key = line.substr(0, eq);
    if (out.key.empty()) {
        out.issue = LangLineIssue::EmptyKey;
        return out;
    }
    std::optional<std::int32_t> id = KeyIdentifier(out.key);
    if (!id) {
        out.issue = LangLineIssue::NoIdentifier;
        return out;
    }
    // "0xFFFFFFFF" is not caught here, since it saturates to 2147483647 instead of wrapping to -1.
    if (*id == kLangAbsent) {
        out.issue = LangLineIssue::InvalidIdentifier;
        return out;
    }
    out.id = *id;

    const std::vector<std::u16string_view> fields = SplitLangFields(line.substr(eq + 1));
    const FieldCounts counts = CountsOf(kind);
    // On this exit the key and id are already filled in, while the text is still empty.
    if (fields.size() < counts.needed) {
        out.issue = LangLineIssue::TooFewFields;
        return out;
    }
    // Fields beyond those the kind uses are ignored. A missing or empty field gives -1, but one
    // without digits gives 0.
    auto number = [&](std::size_t index) {
        return index < fields.size() && index < counts.used ? ReadLangNumber(fields[index]) : kLangAbsent;
    };
    out.text = fields[0];
    switch (kind) {
        case LangKind::String:
        case LangKind::Message:
            break;
        case LangKind::Caption:
            out.extra = number(1);
            break;
        case LangKind::ComboItem:
            out.itemData = number(1);
            out.extra = number(2);
            break;
        case LangKind::ListColumn:
            out.column = number(1);
            out.width = number(2);
            out.alignment = number(3);
            out.extra = number(4);
            break;
    }
    return out;
}

}  // namespace qnu::lang
