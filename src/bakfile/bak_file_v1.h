// CBakFileV1: a version-1 BAK file, read and restored, never written.
// Layout (little-endian):
//   0    120  common header with version 1
//   120  136  version-1 block: +0 logo-present byte, +1 settings-present byte,
//             +4 logo length, +8 settings length, +16 CRC of the data area
//   data offset  logo data, then printer settings (at data offset + logo
//                length, whether or not the logo is marked present)
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bakfile/bak_file.h"

namespace qnu {

inline constexpr std::size_t kBakV1BlockSize = 136;

class CBakFileV1 final : public CBakFile {
public:
    using Block = std::array<std::uint8_t, kBakV1BlockSize>;

    explicit CBakFileV1(const BakFileProcedures* procedures = nullptr) noexcept : CBakFile(procedures) {}
    ~CBakFileV1() = default;

    // IBakFile.
    void Destroy() noexcept override { delete this; }
    // Types 1-6 header fields; 7 the logo-present byte, 8 the settings-present byte.
    int GetProperty(int type, int subId, ByteString& out) noexcept override;
    // `kind` is the public type: 7 logo data, 8 printer settings; -6 when marked absent.
    int ReadContent(int kind, int subId, ByteString& out) noexcept override;
    int Restore() noexcept override;

    // 0; -2 cannot open; -1 shorter than the header; -3 read error; -5 not
    // version 1; -4 damaged data area.
    [[nodiscard]] int Open(std::u16string_view path) noexcept;

    // The version-1 block as read by the last Open (zero beyond the file's end).
    const Block& V1Block() const noexcept { return m_block; }
    std::uint8_t LogoPresent() const noexcept { return m_block[0]; }
    std::uint8_t SettingsPresent() const noexcept { return m_block[1]; }
    std::uint32_t LogoLength() const noexcept;
    std::uint32_t SettingsLength() const noexcept;
    std::uint32_t StoredCrc() const noexcept;
    // Where the two blocks lie: the settings follow the logo's length, whether
    // or not the logo is marked present.
    BakBlockSpan LogoSpan() const noexcept { return {DataOffset(), LogoLength()}; }
    BakBlockSpan SettingsSpan() const noexcept {
        return {std::uint64_t{DataOffset()} + LogoLength(), SettingsLength()};
    }

private:
    Block m_block{};
};

}  // namespace qnu
