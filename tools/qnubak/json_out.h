// Output formatting of the tool: an ordered, pretty-printing JSON writer for
// the --json reports (keys in the order a reader expects them, not sorted) and
// the escapes that keep texts from a file readable and valid in any output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::qnubak {

// Builds one JSON document into a string, two spaces per level, a line end at
// the end. Callers nest Begin/End correctly; Key comes before every member.
class JsonWriter {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void Key(std::string_view name);
    void String(std::string_view bytes);
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();
    // A member whose value may be unknown: the key, then the value or null.
    void NumberOrNull(std::string_view key, bool known, std::int64_t value);
    void StringOrNull(std::string_view key, bool known, std::string_view bytes);
    // An already serialised JSON value, on one line; bytes that are not
    // valid UTF-8 (only possible inside its strings) become U+FFFD.
    void Raw(std::string_view json);

    // The document, ending in a line end.
    std::string Finish() { return m_out + "\n"; }

private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void NewLine();

    std::string m_out;
    // Per open container: whether it has a member yet.
    std::vector<bool> m_hasMember;
    bool m_afterKey = false;
};

// The bytes as a JSON string literal, quotes included. Valid UTF-8 passes
// through; control characters are escaped; a byte that is not part of valid
// UTF-8 becomes U+FFFD, so the output is always valid JSON.
std::string JsonQuote(std::string_view bytes);

// A JSON text with every byte that is not part of valid UTF-8 (outside
// strings there are none) written as the escape \uFFFD, so that the text is
// valid JSON; `*replaced`, when given, counts those bytes.
std::string ValidUtf8Json(std::string_view json, std::size_t* replaced = nullptr);

// The bytes for a line of text output: printable ASCII and valid UTF-8 as they
// are, anything else as \xNN (a backslash as \\).
std::string Printable(std::string_view bytes);

// "0x" and eight upper-case hexadecimal digits.
std::string Hex32(std::uint32_t value);

}  // namespace qnu::qnubak
