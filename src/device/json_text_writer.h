// JsonTextWriter: JSON text written exactly as picojson's compact
// serialization writes it, for the documents that walk themselves out
// (CJSONParser's picojson tree, JsonTape): strings with picojson's escapes,
// numbers in its "%.f" / "%.17g" forms, no spaces. The walker writes the
// punctuation; a failed write is remembered and ends every later one.
// The text goes into one ByteString, or in pieces to a function (a large
// text need not be held whole).
//
//   JsonTextWriter writer(out);
//   writer.Put('{'); writer.String(name); writer.Put(':'); writer.Number(1.5); writer.Put('}');
//   if (!writer.Finish()) ...
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::device {

class JsonTextWriter {
public:
    // Pieces are handed on once they hold this much.
    static constexpr std::size_t kPieceBytes = 256 * 1024;
    // False when the piece could not be taken.
    using PieceFunction = std::function<bool(std::string_view piece)>;

    // The whole text into `out`.
    explicit JsonTextWriter(ByteString& out) noexcept : m_out(out) {}
    // The text in pieces to `put`, each gathered in `buffer` first.
    JsonTextWriter(ByteString& buffer, const PieceFunction& put) noexcept : m_out(buffer), m_put(&put) {}
    // Hands on the last piece: true when everything was written.
    [[nodiscard]] bool Finish() noexcept {
        if (m_put) HandOn();
        return m_ok;
    }

    void Put(char c) noexcept { Put(&c, 1); }
    void Put(std::string_view bytes) noexcept { Put(bytes.data(), bytes.size()); }
    // Quoted, with `"`, `\`, `/`, DEL and the control characters escaped;
    // every other byte as it is, valid UTF-8 or not.
    void String(std::string_view text) noexcept;
    // Throws only when memory runs out (picojson's own formatting).
    void Number(double d);
    void Boolean(bool b) noexcept { Put(b ? std::string_view("true") : std::string_view("false")); }
    void Null() noexcept { Put(std::string_view("null")); }

private:
    void Put(const char* bytes, std::size_t count) noexcept {
        if (m_ok && !m_out.append(bytes, count)) m_ok = false;
        if (m_put && m_out.size() >= kPieceBytes) HandOn();
    }
    void HandOn() noexcept;

    ByteString& m_out;
    const PieceFunction* m_put = nullptr;
    bool m_ok = true;
};

}  // namespace qnu::device
