// JsonTextWriter: JSON text written exactly as picojson's compact
// serialization writes it, for the documents that walk themselves out
// (CJSONParser's picojson tree, JsonTape): strings with picojson's escapes,
// numbers in its "%.f" / "%.17g" forms, no spaces. The walker writes the
// punctuation; a failed append is remembered and ends every later write.
//
//   JsonTextWriter writer(out);
//   writer.Put('{'); writer.String(name); writer.Put(':'); writer.Number(1.5); writer.Put('}');
//   if (!writer.Ok()) ...
#pragma once

#include <cstddef>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::device {

class JsonTextWriter {
public:
    explicit JsonTextWriter(ByteString& out) noexcept : m_out(out) {}
    bool Ok() const noexcept { return m_ok; }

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
    }

    ByteString& m_out;
    bool m_ok = true;
};

}  // namespace qnu::device
