// BAK file images for the tests, built field by field, with a CRC of their
// own (bit by bit) so that the reader's CRC is checked against an
// independent one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::test {

using Bytes = std::vector<std::uint8_t>;

// CRC-32/BZIP2, one bit at a time.
std::uint32_t ReferenceCrc(const std::uint8_t* data, std::size_t size);
inline std::uint32_t ReferenceCrc(const Bytes& b, std::size_t from = 0) {
    return ReferenceCrc(b.data() + from, b.size() - from);
}

void Put8(Bytes& b, std::uint8_t v);
void Put16(Bytes& b, std::uint16_t v);
void Put32(Bytes& b, std::uint32_t v);
void Set16(Bytes& b, std::size_t at, std::uint16_t v);
void Set32(Bytes& b, std::size_t at, std::uint32_t v);
// `text` then zeros up to `size` bytes.
void PutField(Bytes& b, std::string_view text, std::size_t size);
void Append(Bytes& b, std::string_view text);

struct Block {
    std::uint8_t kind;
    std::uint8_t subId;
    std::string bytes;
};

// The common header of either version.
Bytes CommonHeader(std::uint16_t dataOffset, std::uint8_t version);

// A version-2 file written the way this system writes one.
Bytes MakeV2(const std::vector<Block>& blocks);

// The golden version-2 image of the tests (see the .cpp for every field).
Bytes GoldenV2();
// Its blocks, in table order.
std::vector<Block> GoldenBlocks();

// Recomputes the stored CRC of a version-2 image from its header's data
// offset and its table, so that one defect can be shown on its own. When the
// CRC field lies inside the area it covers, it takes the value that makes it
// right, if there is one (false when there is none).
bool FixV2Crc(Bytes& image);

struct V1Layout {
    std::uint8_t logoPresent = 1;
    std::uint8_t settingsPresent = 1;
    std::string logo = "LOGO-DATA";
    std::string settings = "SETTINGS";
    std::uint16_t dataOffset = 256;
};
Bytes MakeV1(const V1Layout& layout);
// Recomputes the CRC of a version-1 image (as FixV2Crc).
bool FixV1Crc(Bytes& image);

std::string ToString(const Bytes& b);

}  // namespace qnu::test
