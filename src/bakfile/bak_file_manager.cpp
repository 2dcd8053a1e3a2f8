/*
 * Turns a path or a version number into a BAK file object. Open runs one reader after the other on
 * the path and returns the first that accepts it; Create puts a blank object into a slot. Callers
 * get borrowed pointers: a later Open reuses the same objects, so an earlier pointer may then
 * describe another file, and Create destroys the object its version had before. Logo files are
 * told apart by their first bytes, without touching the slots.
 */
#include "bakfile/bak_file_manager.h"

#include <new>

namespace qnu {

namespace {
// A null text becomes an empty view, which Open and GetLogoFileKind refuse; building the view
// straight from null would be undefined behaviour.
std::u16string_view ViewOf(const WideTextRef& text) noexcept {
    return text.m_text ? std::u16string_view(text.m_text) : std::u16string_view();
}
}  // namespace

bool DetectLogoFileKind(platform::File& file, std::uint8_t& kind) noexcept {
    kind = kLogoNotALogo;
    std::uint8_t head[3] = {};
    std::size_t got = 0;
    if (!file.ReadFull(head, sizeof head, &got) || got < sizeof head) return false;
    if (head[0] == 0x1D && (head[1] == 0x28 || head[1] == 0x38) && head[2] == 0x4C) {
        kind = kLogoNvGraphics;
        return true;
    }
    // Two bytes decide here, though a file holding only 1C 71 has already failed the length test
    // above.
    if (head[0] == 0x1C && head[1] == 0x71) {
        kind = kLogoNvBitImage;
        return true;
    }
    return false;
}

IBakFile* CBakFileManager::Open(std::u16string_view path, BakDataObserver* observer) noexcept {
    if (path.empty()) return nullptr;
    // Each object shows this one open's data area, no later one's.
    auto opened = [observer, path](auto& file) {
        file.SetDataObserver(observer);
        const bool ok = file.Open(path) == bak::kOk;
        file.SetDataObserver(nullptr);
        return ok;
    };
    try {
        if (!m_v2) m_v2 = std::make_unique<CBakFileV2>(m_procedures);
        if (opened(*m_v2)) return m_v2.get();
        if (!m_v1) m_v1 = std::make_unique<CBakFileV1>(m_procedures);
        if (opened(*m_v1)) return m_v1.get();
    } catch (...) {
        // Out of memory making a slot's object: as if neither version opened it.
    }
    return nullptr;
}

IBakFile* CBakFileManager::Open(const WideTextRef& path) noexcept {
    return Open(ViewOf(path));
}

IBakFile* CBakFileManager::Create(std::uint8_t version) noexcept {
    try {
        if (version == 1) {
            m_v1.reset();
            m_v1 = std::make_unique<CBakFileV1>(m_procedures);
            return m_v1.get();
        }
        if (version == 2 || version == 255) {
            // The old object goes first, so if making the new one fails, the slot is left empty.
            m_v2.reset();
            m_v2 = std::make_unique<CBakFileV2>(m_procedures);
            return m_v2.get();
        }
    } catch (...) {
    }
    return nullptr;
}

bool CBakFileManager::GetLogoFileKind(std::u16string_view path, std::uint8_t& kind) noexcept {
    if (path.empty()) return false;
    platform::File file = platform::File::OpenRead(path);
    if (!file) return false;
    return DetectLogoFileKind(file, kind);
}

bool CBakFileManager::GetLogoFileKind(const WideTextRef& path, std::uint8_t& kind) noexcept {
    return GetLogoFileKind(ViewOf(path), kind);
}

}  // namespace qnu
