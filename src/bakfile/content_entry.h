// One entry of a version-2 content table: kind, sub-id, 32-bit length. The
// file classes read and write the table; the restore walks it.
#pragma once

#include <cstdint>

namespace qnu {

struct ContentEntry {
    std::uint8_t m_kind = 0;
    std::uint8_t m_subId = 0;
    std::uint32_t m_length = 0;
    // A reader ends the table at the first entry whose first four bytes are
    // zero: kind, sub-id and the low 16 bits of the length.
    bool IsEndMarker() const noexcept { return m_kind == 0 && m_subId == 0 && (m_length & 0xFFFFu) == 0; }
    friend bool operator==(const ContentEntry&, const ContentEntry&) = default;
};

}  // namespace qnu
