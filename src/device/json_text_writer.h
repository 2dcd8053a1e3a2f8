// JsonTextWriter: JSON text written exactly as picojson's compact
// serialization writes it, for the documents that walk themselves out
// (CJSONParser's picojson tree, JsonTape): strings with picojson's escapes,
// numbers in its "%.f" / "%.17g" forms, no spaces. The walker writes the
// punctuation; a failed write is remembered and ends every later one.
// The text is gathered in pieces, which go into one ByteString or to a
// function (a large text need not be held whole).
//
//   JsonTextWriter writer(out);
//   writer.Put('{'); writer.String(name); writer.Put(':'); writer.Number(1.5); writer.Put('}');
//   if (!writer.Finish()) ...
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::device {

class JsonTextWriter {
public:
    // The text is gathered in pieces of this size (a short text in less).
    static constexpr std::size_t kPieceBytes = 256 * 1024;
    static constexpr std::size_t kFirstPieceBytes = 4096;
    // False when the piece could not be taken.
    using PieceFunction = std::function<bool(std::string_view piece)>;

    // The whole text into `out`, after what it holds.
    explicit JsonTextWriter(ByteString& out) noexcept : m_out(&out) { Start(); }
    // The text in pieces to `put`, which must outlive the writer.
    explicit JsonTextWriter(const PieceFunction& put) noexcept : m_put(&put) { Start(); }
    explicit JsonTextWriter(PieceFunction&&) = delete;
    JsonTextWriter(const JsonTextWriter&) = delete;
    JsonTextWriter& operator=(const JsonTextWriter&) = delete;
    // Hands on the last piece: true when everything was written.
    [[nodiscard]] bool Finish() noexcept {
        HandOn();
        return m_ok;
    }

    void Put(char c) noexcept {
        if (m_next != m_end) {
            *m_next++ = c;
        } else {
            Spill(&c, 1);
        }
    }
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
        if (count == 0) return;
        if (static_cast<std::size_t>(m_end - m_next) >= count) {
            std::memcpy(m_next, bytes, count);
            m_next += count;
        } else {
            Spill(bytes, count);
        }
    }
    void Start() noexcept;
    void Grow(std::size_t size) noexcept;
    void Spill(const char* bytes, std::size_t count) noexcept;
    void HandOn() noexcept;

    ByteString* m_out = nullptr;
    const PieceFunction* m_put = nullptr;
    ByteString m_piece;
    char* m_next = nullptr;  // the free part of m_piece
    char* m_end = nullptr;
    bool m_ok = true;
};

}  // namespace qnu::device
