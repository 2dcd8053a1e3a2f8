// CBakFileManager: the one door through which BAK files are opened and
// created, inside the module and (through CreateBakFileManager) for other
// modules. It recognises a file's version (2 first, then 1), hands out the
// matching file object and keeps ownership of it: one slot per version,
// filled on demand by Open and replaced by Create.
#pragma once

#include <cstdint>
#include <memory>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "platform/file.h"
#include "qnu/bak_file.h"

namespace qnu {

// Logo file kinds.
inline constexpr std::uint8_t kLogoNotALogo = 0;
inline constexpr std::uint8_t kLogoNvGraphics = 1;  // begins 1D 28 4C or 1D 38 4C
inline constexpr std::uint8_t kLogoNvBitImage = 2;  // begins 1C 71

// The logo file kind of an open file, read from its current position: sets
// `kind` (0 first) and gives true for a logo file; false for anything else,
// a file of fewer than 3 bytes or a read error.
[[nodiscard]] bool DetectLogoFileKind(platform::File& file, std::uint8_t& kind) noexcept;

class CBakFileManager final : public IBakFileManager {
public:
    // `procedures` go to every file object it makes (null: objects that
    // neither back up nor restore, for reading files only).
    explicit CBakFileManager(const BakFileProcedures* procedures = nullptr) noexcept
        : m_procedures(procedures) {}
    ~CBakFileManager() = default;
    CBakFileManager(const CBakFileManager&) = delete;
    CBakFileManager& operator=(const CBakFileManager&) = delete;

    void Destroy() noexcept override { delete this; }
    IBakFile* Open(const WideTextRef& path) noexcept override;
    IBakFile* Create(std::uint8_t version) noexcept override;
    bool GetLogoFileKind(const WideTextRef& path, std::uint8_t& kind) noexcept override;

    // The same, for callers inside the module; `observer` sees the data area
    // of the file while it is checked (BakDataObserver).
    IBakFile* Open(std::u16string_view path, BakDataObserver* observer = nullptr) noexcept;
    bool GetLogoFileKind(std::u16string_view path, std::uint8_t& kind) noexcept;

    // The objects in the two slots (nullptr while empty).
    CBakFileV1* V1() const noexcept { return m_v1.get(); }
    CBakFileV2* V2() const noexcept { return m_v2.get(); }

private:
    const BakFileProcedures* m_procedures;
    std::unique_ptr<CBakFileV1> m_v1;
    std::unique_ptr<CBakFileV2> m_v2;
};

}  // namespace qnu
