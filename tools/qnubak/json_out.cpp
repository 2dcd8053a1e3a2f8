/*
 * Turns arbitrary bytes into valid JSON strings or readable text, and builds an indented JSON
 * document piece by piece. The escaping functions walk their input with Utf8SequenceLength,
 * copying a valid sequence whole and replacing a bad byte singly. In the writer, each key, value
 * and opening bracket first goes through BeforeValue, which decides on comma, line break and
 * indentation from m_afterKey and the m_hasMember stack.
 */
#include "json_out.h"

#include <cstdio>

namespace qnu::qnubak {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not valid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t value;
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, so the range leaves them out
    // and the overlong test below needs only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Callers pass i below text.size(), so the difference cannot wrap; a sequence cut off by the
    // end of the text is invalid.
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000)) return 0;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

void AppendHexByte(std::string* out, const char* prefix, unsigned value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
    out->append(buffer);
}

}  // namespace

std::string JsonQuote(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == '\r') {
            out += "\\r";
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendHexByte(&out, "\\u", c, 4);
            ++i;
        } else if (std::size_t n = Utf8SequenceLength(bytes, i); n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\\uFFFD";
            // Only the one byte is skipped, so a valid character right after it is still found.
            ++i;
        }
    }
    out.push_back('"');
    return out;
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else if (std::size_t n = c >= 0x80 ? Utf8SequenceLength(bytes, i) : 0; n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            // Control characters come here as well as invalid bytes: the test for 0x80 keeps
            // Utf8SequenceLength from accepting them as one-byte sequences. A line feed becomes
            // \x0A.
            AppendHexByte(&out, "\\x", c, 2);
            ++i;
        }
    }
    return out;
}

std::string Hex32(std::uint32_t value) {
    std::string out;
    AppendHexByte(&out, "0x", value, 8);
    return out;
}

void JsonWriter::NewLine() {
    m_out.push_back('\n');
    m_out.append(2 * m_hasMember.size(), ' ');
}

// A value after its key stays on the key's line, since Key has already written the comma and line
// break for the whole member.
void JsonWriter::BeforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_hasMember.empty()) return;  // the top-level value
    if (m_hasMember.back()) m_out.push_back(',');
    m_hasMember.back() = true;
    NewLine();
}

void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    m_out += JsonQuote(name);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    m_out.push_back(bracket);
    m_hasMember.push_back(false);
}

void JsonWriter::Close(char bracket) {
    // Needs a matching Open, because back() of an empty stack is undefined. Popping before NewLine
    // puts the bracket at the parent's indentation; an empty container closes on the same line, as
    // [] or {}.
    bool hadMember = m_hasMember.back();
    m_hasMember.pop_back();
    if (hadMember) NewLine();
    m_out.push_back(bracket);
}

void JsonWriter::String(std::string_view bytes) {
    BeforeValue();
    m_out += JsonQuote(bytes);
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    m_out += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    m_out += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    m_out += "null";
}

void JsonWriter::NumberOrNull(std::string_view key, bool known, std::int64_t value) {
    Key(key);
    if (known) {
        Number(value);
    } else {
        Null();
    }
}

void JsonWriter::StringOrNull(std::string_view key, bool known, std::string_view bytes) {
    Key(key);
    if (known) {
        String(bytes);
    } else {
        Null();
    }
}

void JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    m_out += ValidUtf8Json(json);
}

// Unlike JsonQuote, this leaves quotes, backslashes and control characters alone, because the
// input is already JSON text; its syntax is not checked.
std::string ValidUtf8Json(std::string_view json, std::size_t* replaced) {
    std::string out;
    out.reserve(json.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < json.size();) {
        if (std::size_t n = Utf8SequenceLength(json, i); n > 0) {
            out.append(json.substr(i, n));
            i += n;
        } else {
            out += "\\uFFFD";
            ++count;
            ++i;
        }
    }
    if (replaced) *replaced = count;
    return out;
}

}  // namespace qnu::qnubak
