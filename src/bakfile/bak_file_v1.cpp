/*
 * Reads a version-1 file by keeping its fixed block as raw bytes and decoding the lengths and the
 * CRC from them on each call. Open fills the header through the base class, then the block, and
 * has the data area checked; the spans and ReadContent depend on an Open that succeeded.
 */
#include "bakfile/bak_file_v1.h"

#include <algorithm>

#include "platform/bytes.h"

namespace qnu {

using platform::File;

std::uint32_t CBakFileV1::LogoLength() const noexcept {
    return platform::LoadLe32(m_block.data() + 4);
}
std::uint32_t CBakFileV1::SettingsLength() const noexcept {
    return platform::LoadLe32(m_block.data() + 8);
}
std::uint32_t CBakFileV1::StoredCrc() const noexcept {
    return platform::LoadLe32(m_block.data() + 16);
}

int CBakFileV1::Open(std::u16string_view path) noexcept {
    // Clears the marks and lengths of an earlier file, and supplies the zeros for a block that the
    // file's end cuts short.
    m_block.fill(0);
    File file;
    std::uint64_t size = 0;
    int result = OpenAndReadHeader(path, file, &size);
    if (result != bak::kOk) return result;
    if (Version() != 1) return OpenFailed(BakOpenProblem::NotBackupFile, bak::kErrNotSupported);
    std::size_t got = 0;
    if (!file.ReadFull(m_block.data(), m_block.size(), &got))
        return OpenFailed(BakOpenProblem::CannotRead, bak::kErrReadFailed);
    // What the block describes: itself, the logo data, and the settings after the logo.
    std::uint64_t describedEnd = kBakHeaderSize + kBakV1BlockSize;
    // With data offset 256, logo length 1000 and settings length 500 the described end is 1756;
    // with settings marked absent and the logo present it is 1256. The 64-bit sum cannot wrap.
    if (SettingsPresent() != 0) {
        describedEnd = std::max<std::uint64_t>(describedEnd,
                                               std::uint64_t{DataOffset()} + LogoLength() + SettingsLength());
    } else if (LogoPresent() != 0) {
        describedEnd = std::max<std::uint64_t>(describedEnd, std::uint64_t{DataOffset()} + LogoLength());
    }
    // A data area that starts inside the common header is damaged; the
    // version-1 block may be cut short by it, as its missing bytes read as zero.
    return CheckDataArea(file, size, kBakHeaderSize, StoredCrc(), bak::kErrReadFailed, describedEnd);
}

int CBakFileV1::GetProperty(int type, int subId, ByteString& out) noexcept {
    if (type == bak::kTypeLogo || type == bak::kTypePrinterSettings) {
        out.clear();
        return out.push_back(type == bak::kTypeLogo ? LogoPresent() : SettingsPresent())
                   ? bak::kOk
                   : bak::kErrBadArgument;
    }
    return CBakFile::GetProperty(type, subId, out);
}

// The sub-id is ignored, as each kind has at most one block. A block marked absent gets another
// code than an unknown kind.
int CBakFileV1::ReadContent(int kind, int, ByteString& out) noexcept {
    out.clear();
    if (kind == bak::kTypeLogo) {
        if (LogoPresent() == 0) return bak::kErrContentAbsent;
        return ReadBlock(LogoSpan().m_offset, LogoSpan().m_length, out);
    }
    if (kind == bak::kTypePrinterSettings) {
        if (SettingsPresent() == 0) return bak::kErrContentAbsent;
        return ReadBlock(SettingsSpan().m_offset, SettingsSpan().m_length, out);
    }
    return bak::kErrNotSupported;
}

// A table may lack this entry, so the entry is tested as well as the table.
int CBakFileV1::Restore() noexcept {
    const BakFileProcedures* procedures = Procedures();
    return procedures && procedures->m_restoreV1 ? procedures->m_restoreV1(*this) : bak::kErrNotSupported;
}

}  // namespace qnu
