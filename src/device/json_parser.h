// CJSONParser: the module's own JSON document, used to look into and change
// the JSON text that a backup block carries (network settings at backup time,
// printer settings at restore time, diagnostic dumps).
//
// The document is one JSON object (no members when empty). Paths are narrow
// byte strings of member names separated by "/" ("Setting/NwDevInfo/AdminId"),
// compared byte for byte; there is no escaping and no array index. The path
// operations read and write string values only.
//
// The JSON text is outside input: Parse takes it as picojson does (string
// bytes pass through, valid UTF-8 or not) and refuses (-1, empty document) a
// syntax error, a text cut short, a number that does not fit a double and
// nesting deeper than kMaxJsonNesting (device/json_parse.h). No operation
// throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <picojson.h>

#include "qnu/byte_string.h"

namespace qnu::device {

// Result codes of CJSONParser and of the document value functions.
inline constexpr int kJsonOk = 1;
inline constexpr int kJsonBadInput =
    -1;  // empty path; Parse: nothing to parse, syntax error, root not an object
inline constexpr int kJsonNotFound = -2;   // a member is missing, or one on the way is not an object
inline constexpr int kJsonWrongType = -3;  // the member at the end of the path has another type
inline constexpr int kJsonEmpty = -4;      // the document is empty
inline constexpr int kJsonRemoved = 2147483647;

// The largest printer-settings block (a JSON settings text and its command
// header) that the module takes in for a restore or gathers for a backup.
// A restore works on one in about three times its size in the module (the
// block and its JsonTape; the data dump goes out in pieces), and the host
// holds its own copy and document beside it: in a 32-bit process a
// block four times this size no longer fits. Larger blocks are refused
// before they are read.
inline constexpr std::size_t kMaxSettingsBlockBytes = 64u << 20;

class CJSONParser {
public:
    CJSONParser();
    virtual ~CJSONParser();
    CJSONParser(const CJSONParser&) = default;
    CJSONParser& operator=(const CJSONParser&) = default;

    // False for an empty path, a file that cannot be opened or read, an empty
    // file, or a content that Parse refuses.
    virtual bool LoadFile(std::u16string_view path) noexcept;
    // Empties the document, then parses `text`: 1, or -1 (document stays empty).
    [[nodiscard]] virtual int Parse(std::string_view text) noexcept;
    // Compact JSON (no spaces or line breaks, members in name order): 1, or -4
    // for an empty document (output cleared either way).
    [[nodiscard]] virtual int Serialize(ByteString& out) const noexcept;
    [[nodiscard]] virtual int GetString(std::string_view path, std::string& text) const noexcept;
    // count = the number of elements when the member is an array, else 0.
    [[nodiscard]] virtual int GetArrayCount(std::string_view path, std::size_t& count) const noexcept;
    // GetString(subPath) inside element `index` of the array at `path`, the
    // element taken as a document (-4 when it is an empty object); -3 when
    // that element is not an object, -2 when there is no such element.
    [[nodiscard]] virtual int GetArrayItemString(std::string_view path, std::size_t index,
                                                 std::string_view subPath, std::string& text) const noexcept;
    // Replaces an existing string member: 1, -3 other type, -2 missing.
    [[nodiscard]] virtual int SetString(std::string_view path, std::string_view text) noexcept;
    // Adds a string member, creating missing objects on the way: 1; -2 when the
    // member exists or a member on the way is not an object.
    [[nodiscard]] virtual int AddString(std::string_view path, std::string_view text) noexcept;
    // kJsonRemoved when the member existed (any type), else -2.
    [[nodiscard]] virtual int Remove(std::string_view path) noexcept;

    int Parse(const ByteString& bytes) noexcept { return Parse(bytes.view()); }
    bool Empty() const noexcept { return m_document.empty(); }
    // The document itself, for what walks it whole (the data dump empties
    // every secret member in it).
    picojson::object& Members() noexcept { return m_document; }

private:
    picojson::object m_document;
};

}  // namespace qnu::device
