#include "bak_fixture.h"

#include <utility>

namespace qnu::test {

std::uint32_t ReferenceCrc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t reg = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        reg ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int k = 0; k < 8; ++k) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    }
    return ~reg;
}

void Put8(Bytes& b, std::uint8_t v) {
    b.push_back(v);
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutField(Bytes& b, std::string_view text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
void Append(Bytes& b, std::string_view text) {
    b.insert(b.end(), text.begin(), text.end());
}

Bytes CommonHeader(std::uint16_t dataOffset, std::uint8_t version) {
    Bytes b;
    Put16(b, dataOffset);                 // 0   data offset
    Put8(b, version);                     // 2   format version
    Put8(b, 0);                           // 3   zero
    PutField(b, "QN-T20VII", 30);         // 4   model name, zero-filled
    PutField(b, "", 2);                   // 34  zero
    PutField(b, "30.01 QN/CMDS", 30);     // 36  firmware version with its terminator
    PutField(b, "", 2);                   // 66  zero
    PutField(b, "12/22/2026 09:30", 20);  // 68  date and time, then zeros
    PutField(b, "ANK", 30);               // 88  printer language with its terminator
    PutField(b, "", 2);                   // 118 zero
    return b;
}

Bytes MakeV2(const std::vector<Block>& blocks) {
    const std::size_t entries = blocks.size() + 1;
    Bytes b = CommonHeader(static_cast<std::uint16_t>(124 + 6 * entries), 2);
    for (const Block& block : blocks) {  // 120 content table
        Put8(b, block.kind);
        Put8(b, block.subId);
        Put32(b, static_cast<std::uint32_t>(block.bytes.size()));
    }
    PutField(b, "", 6);  //     end marker
    Bytes data;
    for (const Block& block : blocks) Append(data, block.bytes);
    Put32(b, data.empty() ? 0xFFFFFFFFu : ReferenceCrc(data));  // CRC of the data area
    b.insert(b.end(), data.begin(), data.end());                // data area
    return b;
}

std::vector<Block> GoldenBlocks() {
    return {
        {1, 1, std::string("\x1D\x28\x4C", 3) + "logo"},  // logo, NV graphics
        {5, 2, "<html>web</html>"},                       // web contents
        {5, 1, "certificate one"},                        // certificate
        {5, 1, "certificate two"},                        // certificate
        {4, 2, "network settings"},                       // printer settings, JSON command
        {4, 1, "sibling settings"},                       // printer settings of the siblings
        {3, 1, ""},                                       // further settings, empty
    };
}

Bytes GoldenV2() {
    // 120 header, 8 entries (7 blocks and the end marker) = 48, CRC 4: data at 172.
    return MakeV2(GoldenBlocks());
}

namespace {

// Stores at `at` the CRC of image[from, end). When the CRC field lies inside
// that range, the value is the fixed point x = CRC(image with x at `at`):
// the CRC is affine in x, so x solves (I + L) x = CRC(image with 0), with L
// the linear part, by elimination over GF(2).
bool StoreCrc(Bytes& image, std::size_t at, std::size_t from) {
    if (at + 4 <= from || at >= image.size()) {
        Set32(image, at, ReferenceCrc(image, from));
        return true;
    }
    auto crcWith = [&](std::uint32_t x) {
        Set32(image, at, x);
        return ReferenceCrc(image, from);
    };
    const std::uint32_t base = crcWith(0);
    // Row r of the system: bit r of (x + L x) = bit r of base.
    std::uint64_t rows[32] = {};
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t column = (crcWith(1u << i) ^ base) ^ (1u << i);
        for (int r = 0; r < 32; ++r)
            if (column >> r & 1) rows[r] |= std::uint64_t{1} << i;
    }
    for (int r = 0; r < 32; ++r) rows[r] |= static_cast<std::uint64_t>(base >> r & 1) << 32;
    int rank = 0;
    for (int c = 0; c < 32 && rank < 32; ++c) {
        int pivot = rank;
        while (pivot < 32 && !(rows[pivot] >> c & 1)) ++pivot;
        if (pivot == 32) continue;
        std::swap(rows[rank], rows[pivot]);
        for (int r = 0; r < 32; ++r)
            if (r != rank && (rows[r] >> c & 1)) rows[r] ^= rows[rank];
        ++rank;
    }
    std::uint32_t x = 0;
    for (int r = 0; r < rank; ++r) {
        const int c = __builtin_ctzll(rows[r] & 0xFFFFFFFFull);
        if (rows[r] >> 32 & 1) x |= 1u << c;
    }
    // (I + L) may be singular: then there may be no fixed point.
    return crcWith(x) == x;
}

}  // namespace

bool FixV2Crc(Bytes& image) {
    std::size_t pos = 120;
    while (pos + 6 <= image.size()) {
        const bool end = image[pos] == 0 && image[pos + 1] == 0 && image[pos + 2] == 0 && image[pos + 3] == 0;
        pos += 6;
        if (end) break;
    }
    const std::size_t dataOffset = image[0] | (image[1] << 8);
    return pos + 4 <= image.size() && dataOffset <= image.size() && StoreCrc(image, pos, dataOffset);
}

Bytes MakeV1(const V1Layout& layout) {
    Bytes b = CommonHeader(layout.dataOffset, 1);
    Put8(b, layout.logoPresent);                                   // 120 logo-present byte
    Put8(b, layout.settingsPresent);                               // 121 settings-present byte
    Put16(b, 0);                                                   // 122 not used
    Put32(b, static_cast<std::uint32_t>(layout.logo.size()));      // 124 logo length
    Put32(b, static_cast<std::uint32_t>(layout.settings.size()));  // 128 settings length
    Put32(b, 0);                                                   // 132 not used
    Put32(b, 0);                                                   // 136 CRC, below
    PutField(b, "", 116);                                          // 140 not used
    b.resize(layout.dataOffset, 0);
    Append(b, layout.logo);      // data offset: logo data
    Append(b, layout.settings);  //              then printer settings
    FixV1Crc(b);
    return b;
}

bool FixV1Crc(Bytes& image) {
    const std::size_t dataOffset = image[0] | (image[1] << 8);
    return image.size() >= 140 && dataOffset <= image.size() && StoreCrc(image, 136, dataOffset);
}

std::string ToString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

}  // namespace qnu::test
