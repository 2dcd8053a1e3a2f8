#include "device/json_text_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <picojson.h>

namespace qnu::device {
namespace {

// How picojson writes each byte of a string: as it is (0), as a backslash
// and this letter, or ('u') as \u00XX.
constexpr auto kEscapes = [] {
    struct Table {
        char form[256] = {};
    } table;
    for (int c = 0; c < 0x20; ++c) table.form[c] = 'u';
    table.form[0x7F] = 'u';
    const char named[][2] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},  {'\b', 'b'},
                             {'\f', 'f'}, {'\n', 'n'},  {'\r', 'r'}, {'\t', 't'}};
    for (const auto& [byte, letter] : named) table.form[static_cast<unsigned char>(byte)] = letter;
    return table;
}();

// The numbers picojson writes with "%.f": whole and below 2^53 in size.
bool WholeNumber(double d) noexcept {
    return std::fabs(d) < 9007199254740992.0 && std::floor(d) == d;
}

}  // namespace

void JsonTextWriter::String(std::string_view text) noexcept {
    Put('"');
    const char* run = text.data();
    const char* const end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const char form = kEscapes.form[c];
        if (!form) continue;
        Put(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        if (form != 'u') {
            const char escape[2] = {'\\', form};
            Put(escape, sizeof escape);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            Put(escape, sizeof escape);
        }
    }
    Put(run, static_cast<std::size_t>(end - run));
    Put('"');
}

void JsonTextWriter::Start() noexcept {
    Grow(kFirstPieceBytes);
}

// Small texts are gathered in a small piece: the piece doubles until it is
// kPieceBytes.
void JsonTextWriter::Grow(std::size_t size) noexcept {
    const std::size_t used =
        m_next ? static_cast<std::size_t>(m_next - reinterpret_cast<char*>(m_piece.data())) : 0;
    if (!m_piece.resize(size)) {
        m_ok = false;
        m_next = m_end = nullptr;
        return;
    }
    m_next = reinterpret_cast<char*>(m_piece.data()) + used;
    m_end = reinterpret_cast<char*>(m_piece.data()) + size;
}

void JsonTextWriter::Spill(const char* bytes, std::size_t count) noexcept {
    while (m_ok && count) {
        const std::size_t room = std::min(count, static_cast<std::size_t>(m_end - m_next));
        std::memcpy(m_next, bytes, room);
        m_next += room;
        bytes += room;
        count -= room;
        if (m_next != m_end) continue;
        if (m_piece.size() < kPieceBytes) {
            Grow(std::min(2 * m_piece.size(), kPieceBytes));
        } else {
            HandOn();
        }
    }
}

void JsonTextWriter::HandOn() noexcept {
    if (!m_ok) return;
    const char* const first = reinterpret_cast<const char*>(m_piece.data());
    const std::string_view piece(first, static_cast<std::size_t>(m_next - first));
    m_next = reinterpret_cast<char*>(m_piece.data());
    if (piece.empty()) return;
    try {
        if (m_out ? !m_out->append(piece) : !(*m_put)(piece)) m_ok = false;
    } catch (...) {
        m_ok = false;
    }
}

void JsonTextWriter::Number(double d) {
    if (!WholeNumber(d)) {
        const std::string text = picojson::value(d).to_str();
        Put(text.data(), text.size());
        return;
    }
    // As "%.f" writes it, -0 included, without the formatting machinery.
    char digits[24];
    char* p = digits + sizeof digits;
    const bool negative = std::signbit(d);
    auto n = static_cast<std::uint64_t>(negative ? -d : d);
    // 32-bit division where it will do: a 32-bit build divides 64-bit
    // numbers in a library call.
    for (; n > UINT32_MAX; n /= 10) *--p = static_cast<char>('0' + n % 10);
    auto small = static_cast<std::uint32_t>(n);
    do {
        *--p = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small);
    if (negative) *--p = '-';
    Put(p, static_cast<std::size_t>(digits + sizeof digits - p));
}

}  // namespace qnu::device
