/*
 * Reads and builds version-2 backup files around one table of entries and one data area. On the
 * reading side, the table is parsed in buffered pieces and a block's position is never stored but
 * summed from the lengths before it. On the building side, blocks either collect in a memory image
 * or are only announced by length and fetched from a source while the file is written; flags keep
 * the two ways apart. Data offset, CRC and end marker all depend on the table, so they are set
 * after the last entry is in. Saving writes header, table and CRC as one head, then the data.
 */
#include "bakfile/bak_file_v2.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bakfile/crc32.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace qnu {

using platform::File;
using platform::LoadLe32;
using platform::StoreLe32;

namespace {

// A full table of 10901 entries plus its CRC takes 65406 + 4 = 65410 bytes, so a buffer of 65536
// holds the largest valid table.
constexpr std::size_t kTableReadPiece = 64 * 1024;

// Reads entries from the current position to the end marker, then the CRC
// after it. Keeps at most kBakMaxEntries entries but counts them all in
// `*entries`, so that a table running past any possible data offset is told
// apart from one that has no end marker at all. 0 or -3 (table emptied).
int ReadTable(File& file, std::uint64_t size, std::vector<ContentEntry>& table, std::uint32_t* crc,
              std::uint64_t* entries) {
    table.clear();
    *entries = 0;
    const std::uint64_t rest = size > kBakTableOffset ? size - kBakTableOffset : 0;
    // The lower bound of 16 keeps the buffer larger than an entry (6) or the CRC (4) even when the
    // file ends at the header; fill could not work with less.
    const std::size_t capacity =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(rest, 16, kTableReadPiece));
    std::vector<std::uint8_t> buffer(capacity);
    std::size_t have = 0, pos = 0;
    // True when `n` bytes are buffered at `pos`.
    auto fill = [&](std::size_t n) {
        // Unread bytes move to the front only when too few are left, so a piece that ends in the
        // middle of an entry is joined with the next one.
        if (have - pos >= n) return true;
        std::memmove(buffer.data(), buffer.data() + pos, have - pos);
        have -= pos;
        pos = 0;
        while (have < n) {
            std::size_t got = 0;
            // Asks for as much as the buffer can take, not just `n`, so most entries need no read
            // of their own. A read of 0 bytes is the end of the file and counts as failure here.
            if (!file.Read(buffer.data() + have, buffer.size() - have, &got) || got == 0) return false;
            have += got;
        }
        return true;
    };
    for (;;) {
        if (!fill(kBakEntrySize)) {
            table.clear();
            return bak::kErrReadFailed;
        }
        platform::ByteCursor cursor(std::span<const std::uint8_t>(buffer.data() + pos, kBakEntrySize));
        // Braced initialisation evaluates from left to right, which is what makes the three cursor
        // reads follow the file's order: kind, sub-id, length.
        const ContentEntry entry{cursor.U8(), cursor.U8(), cursor.U32()};
        pos += kBakEntrySize;
        ++*entries;
        if (table.size() < kBakMaxEntries) table.push_back(entry);
        if (entry.IsEndMarker()) break;
    }
    // On this failure the table keeps its entries, unlike above; Open uses that difference to tell
    // a missing CRC from a missing entry.
    if (!fill(4)) return bak::kErrReadFailed;
    *crc = LoadLe32(buffer.data() + pos);
    return bak::kOk;
}

// Copies `text` into a header field under the rules of completing a backup.
void PutText(std::uint8_t* field, std::string_view text, bool withTerminator) noexcept {
    text = UntilNul(text);
    // A model name of 30 characters fills its field with no terminator, while a firmware or
    // language text may have 29 at most. Nothing is truncated and no terminator is written, so the
    // field must be zero beforehand.
    const std::size_t room = withTerminator ? kBakModelFieldSize - 1 : kBakModelFieldSize;
    if (text.size() > room) return;  // too long: the field stays empty
    std::memcpy(field, text.data(), text.size());
}

}  // namespace

std::uint8_t KindOfPublicType(int type) noexcept {
    switch (type) {
        case bak::kTypeLogo:
            return bak::kKindLogo;
        case bak::kTypePrinterSettings:
            return bak::kKindPrinterSettings;
        case bak::kTypeSettingsData:
            return bak::kKindSettingsData;
        case bak::kTypeFurtherSettings:
            return bak::kKindFurtherSettings;
        case bak::kTypeCertificate:
            return bak::kKindCertificate;
        default:
            // 0 tells GetProperty that the type is no block type and belongs to the base class.
            return 0;
    }
}

// The contents object is released through its Destroy, by the pointer's deleter, and not by a
// plain delete.
CBakFileV2::CBakFileV2(const BakFileProcedures* procedures)
    : CBakFile(procedures), m_contents(new CBakFileV2Backup()) {}

// The two document pointers arrive as integers and are kept as they are. This class does not
// release them, so they must stay valid for as long as a procedure may use them.
void CBakFileV2::SetProperty(int type, std::intptr_t value) noexcept {
    switch (type) {
        case bak::kPropPrinterSettings:
            m_printerSettings = reinterpret_cast<host::IHostDocument*>(value);
            break;
        case bak::kPropSupplementary:
            m_supplementary = reinterpret_cast<host::IHostDocument*>(value);
            break;
        case bak::kPropWebContents:
            m_includeWebContents = value != 0;
            break;
        case bak::kPropCertificates:
            m_certificates = static_cast<int>(value);
            break;
        default:
            CBakFile::SetProperty(type, value);
            break;
    }
}

int CBakFileV2::GetProperty(int type, int subId, ByteString& out) noexcept {
    const std::uint8_t kind = KindOfPublicType(type);
    if (kind == 0) return CBakFile::GetProperty(type, subId, out);
    out.clear();
    // The first match in table order wins. The answer is a single byte, the sub-id of that entry,
    // so a caller passing the any-sub-id value learns which one is present.
    for (const ContentEntry& entry : m_table) {
        if (entry.m_kind == kind && (subId == bak::kAnySubId || entry.m_subId == subId))
            return out.push_back(entry.m_subId) ? bak::kOk : bak::kErrBadArgument;
    }
    return bak::kErrNotSupported;
}

std::uint64_t CBakFileV2::BlockOffset(std::size_t index) const noexcept {
    // At most kBakMaxEntries lengths below 2^32: the sum cannot wrap.
    std::uint64_t offset = DataOffset();
    // With a data offset of 142 and lengths 10 and 20, entry 2 starts at 172. The cost grows with
    // the index, so a walk over all blocks should use BlockSpans, which keeps a running sum.
    for (std::size_t i = 0; i < index; ++i) offset += m_table[i].m_length;
    return offset;
}

std::vector<BakBlockSpan> CBakFileV2::BlockSpans() const {
    std::vector<BakBlockSpan> spans;
    spans.reserve(m_table.size());
    std::uint64_t offset = DataOffset();
    for (const ContentEntry& entry : m_table) {
        spans.push_back({offset, entry.m_length});
        offset += entry.m_length;
    }
    return spans;
}

// Here `kind` is the kind byte of the table, whereas GetProperty takes a public type and maps it
// first.
int CBakFileV2::ReadContent(int kind, int subId, ByteString& out) noexcept {
    out.clear();
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        const ContentEntry& entry = m_table[i];
        if (entry.m_kind == kind && (subId == bak::kAnySubId || entry.m_subId == subId))
            return ReadBlock(BlockOffset(i), entry.m_length, out);
    }
    return bak::kErrNotSupported;
}

int CBakFileV2::ReadContentAt(int index, ByteString& out) noexcept {
    out.clear();
    // The end marker is an entry of the table too, so its index passes this check.
    if (index < 0 || static_cast<std::size_t>(index) >= m_table.size()) return bak::kErrNotSupported;
    return ReadBlock(BlockOffset(static_cast<std::size_t>(index)),
                     m_table[static_cast<std::size_t>(index)].m_length, out);
}

int CBakFileV2::Open(std::u16string_view path) noexcept {
    // Everything from an earlier file or image goes first, so a failed Open cannot leave old
    // blocks behind. The flag is set before any step can fail and makes AddContent refuse from
    // here on.
    m_table.clear();
    m_image.clear();
    m_imageCrc = 0;
    m_crc = 0;
    m_tableFromFile = true;
    File file;
    std::uint64_t size = 0;
    int result = OpenAndReadHeader(path, file, &size);
    if (result != bak::kOk) return result;
    if (Version() != 2) return OpenFailed(BakOpenProblem::NotBackupFile, bak::kErrNotSupported);
    std::uint64_t entries = 0;
    // Growing the table or the buffer can throw, and this method is noexcept: an exception that
    // got out would end the process.
    try {
        result = ReadTable(file, size, m_table, &m_crc, &entries);
    } catch (...) {
        m_table.clear();
        return OpenFailed(BakOpenProblem::CannotRead, bak::kErrReadFailed);
    }
    if (result != bak::kOk) {
        // The table read stops at the end of the file, or at a read error:
        // an entry (no end marker yet, table emptied) or the CRC after it.
        const std::uint64_t needed =
            kBakTableOffset + entries * kBakEntrySize + (m_table.empty() ? kBakEntrySize : 4);
        // Example: a file of 135 bytes holds two entries and 3 bytes of a third. Needed is 120 +
        // 12 + 6 = 138, more than 135, so it was cut short. When the size covers what was needed,
        // the read itself failed.
        return OpenFailed(needed > size ? BakOpenProblem::CutShort : BakOpenProblem::CannotRead, result);
    }
    if (entries > kBakMaxEntries) {
        m_table.clear();  // runs past any data offset a 16-bit field can hold
        return OpenFailed(BakOpenProblem::Damaged, bak::kErrDamagedFile);
    }
    // Adds up where the table says the last block ends, for the check against the actual file. The
    // sum is 64-bit because a single length can already come close to 4 GiB.
    std::uint64_t describedEnd = DataOffset();
    for (const ContentEntry& entry : m_table) describedEnd += entry.m_length;
    return CheckDataArea(file, size, kBakTableOffset + entries * kBakEntrySize + 4, m_crc,
                         bak::kErrDamagedFile, describedEnd);
}

int CBakFileV2::ReadTableFromFile(File& file) noexcept {
    std::uint64_t size = 0, entries = 0;
    std::uint32_t crc = 0;
    int result = bak::kErrReadFailed;
    try {
        // ReadTable starts at the current position, so the seek is required. The CRC goes into a
        // local variable and m_crc keeps its value.
        if (file.Size(&size) && file.Seek(kBakTableOffset))
            result = ReadTable(file, size, m_table, &crc, &entries);
    } catch (...) {
        result = bak::kErrReadFailed;
    }
    if (result != bak::kOk || entries > kBakMaxEntries) {
        // Also needed when only the CRC was missing, since ReadTable then leaves the entries in
        // place.
        m_table.clear();
        return bak::kErrReadFailed;
    }
    m_tableFromFile = true;
    return bak::kOk;
}

// Both flags are reset as well, which allows either way of building again. The header and the
// settings stay as they are.
void CBakFileV2::ClearImage() noexcept {
    m_table.clear();
    m_image.clear();
    m_imageCrc = 0;
    m_crc = 0;
    m_tableFromFile = false;
    m_streamed = false;
}

bool CBakFileV2::AddStreamedBlock(std::uint8_t kind, std::uint8_t subId, std::uint32_t length) noexcept {
    // Streamed blocks and image bytes cannot share a table, because Save takes data only from the
    // image and SaveStreamed only from the source. One entry stays free for the end marker: 10900
    // blocks at most.
    if (!m_image.empty() || m_table.size() + 1 >= kBakMaxEntries) return false;
    try {
        m_table.push_back({kind, subId, length});
    } catch (...) {
        return false;
    }
    m_tableFromFile = false;
    m_streamed = true;
    return true;
}

bool CBakFileV2::AddBlock(std::uint8_t kind, std::uint8_t subId, const ByteString& bytes) noexcept {
    // One entry stays free for the end marker.
    if (m_streamed || m_table.size() + 1 >= kBakMaxEntries || bytes.size() > 0xFFFFFFFFu) return false;
    const std::size_t before = m_image.size();
    try {
        m_table.push_back({kind, subId, static_cast<std::uint32_t>(bytes.size())});
    } catch (...) {
        return false;
    }
    // The entry went in first, so a failed append takes it out again and cuts the image back.
    // Table and image must match, as block positions come from the lengths alone.
    if (!m_image.append(bytes)) {
        m_table.pop_back();
        m_image.resize(before);
        return false;
    }
    // Continues the CRC over the new bytes only, so adding a block does not go through the earlier
    // image again.
    m_imageCrc = Crc32(bytes.data(), bytes.size(), m_imageCrc);
    m_tableFromFile = false;
    return true;
}

void CBakFileV2::StampLayout() noexcept {
    // Two blocks and the end marker give 120 + 18 + 4 = 142. At the limit of 10901 entries the
    // result is 65530, which still fits the 16-bit field.
    const std::size_t dataOffset = kBakTableOffset + kBakEntrySize * m_table.size() + 4;
    platform::StoreLe16(m_header.data(), static_cast<std::uint16_t>(dataOffset));
    m_header[2] = 2;
}

bool CBakFileV2::AppendEndMarker() noexcept {
    // Makes a repeated call harmless, so CompleteImage can follow AddContent without a second
    // marker.
    if (!m_table.empty() && m_table.back().IsEndMarker()) return true;
    try {
        m_table.push_back({});
    } catch (...) {
        return false;
    }
    return true;
}

// Each successful call leaves marker, CRC and data offset up to date, so Save may follow at once.
// The text fields of the header are not touched.
int CBakFileV2::AddContent(int kind, int subId, const ByteString& bytes) noexcept {
    if (m_tableFromFile) return bak::kErrBadArgument;  // the blocks of an opened file are not in the image
    if (kind < bak::kKindLogo || kind > bak::kKindSiblingData) return bak::kErrNotSupported;
    if (subId < 0 || subId > 0xFF) return bak::kErrBadArgument;
    // Kind 1 to 6 never reads as the end marker; an earlier end marker moves
    // behind the new entry.
    const bool hadEndMarker = !m_table.empty() && m_table.back().IsEndMarker();
    if (hadEndMarker) m_table.pop_back();
    if (!AddBlock(static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(subId), bytes)) {
        // Cannot fail here: the marker was just removed, so the vector still has room for it.
        if (hadEndMarker) (void)AppendEndMarker();
        return bak::kErrBadArgument;
    }
    if (!AppendEndMarker()) return bak::kErrBadArgument;
    // The running CRC of no bytes is 0, but an empty data area is stored as 0xFFFFFFFF, hence the
    // separate case.
    m_crc = m_image.empty() ? kBakEmptyAreaCrc : m_imageCrc;
    StampLayout();
    return bak::kOk;
}

bool CBakFileV2::CompleteImage(std::optional<std::string_view> modelName,
                               std::optional<std::string_view> firmware,
                               std::optional<std::string_view> language) noexcept {
    if (!AppendEndMarker()) return false;
    m_crc = m_image.empty() ? kBakEmptyAreaCrc : m_imageCrc;
    // Clears texts of an earlier backup, so a missing or overlong text leaves zeros. It also wipes
    // offset and version, so StampLayout has to come after it.
    m_header.fill(0);
    StampLayout();
    const HeaderFieldSpan model = HeaderFieldOf(bak::kFieldModel);
    PutText(m_header.data() + model.m_offset, modelName ? *modelName : std::string_view(FallbackModel()),
            false);
    if (firmware) PutText(m_header.data() + HeaderFieldOf(bak::kFieldFirmware).m_offset, *firmware, true);
    const platform::LocalTime now = platform::LocalNow();
    // Limits each number to its digits, even a negative one after the cast, so the text is always
    // 16 characters plus terminator and fits the 20 bytes. The zeros behind it are copied too.
    auto part = [](int value, unsigned modulo) { return static_cast<unsigned>(value) % modulo; };
    char date[20] = {};
    std::snprintf(date, sizeof date, "%02u/%02u/%04u %02u:%02u", part(now.month, 100), part(now.day, 100),
                  part(now.year, 10000), part(now.hour, 100), part(now.minute, 100));
    std::memcpy(m_header.data() + HeaderFieldOf(bak::kFieldDate).m_offset, date, sizeof date);
    if (language) PutText(m_header.data() + HeaderFieldOf(bak::kFieldLanguage).m_offset, *language, true);
    m_tableFromFile = false;
    return true;
}

bool CBakFileV2::HeadBytes(ByteString& out) const noexcept {
    // The same sum as in StampLayout, so the data written right after these bytes begins at the
    // stored data offset.
    if (!out.resize(kBakHeaderSize + kBakEntrySize * m_table.size() + 4)) return false;
    std::uint8_t* p = out.data();
    std::memcpy(p, m_header.data(), kBakHeaderSize);
    p += kBakHeaderSize;
    for (const ContentEntry& entry : m_table) {
        p[0] = entry.m_kind;
        p[1] = entry.m_subId;
        StoreLe32(p + 2, entry.m_length);
        p += kBakEntrySize;
    }
    StoreLe32(p, m_crc);
    return true;
}

namespace {

int SaveCode(platform::SaveResult result) noexcept {
    switch (result) {
        case platform::SaveResult::Ok:
            return bak::kOk;
        case platform::SaveResult::CreateFailed:
            return bak::kErrDamagedFile;
        case platform::SaveResult::WriteFailed:
            return bak::kErrWriteFailed;
    }
    // Reached only by a value outside the enumeration.
    return bak::kErrWriteFailed;
}

// Puts a block's bytes into the file, counting them and computing the CRC.
class FileSink final : public BakBlockSink {
public:
    explicit FileSink(File& file) noexcept : m_file(file) {}
    bool Put(const void* bytes, std::size_t count) noexcept override {
        // CRC and count move on only after a successful write. One sink serves all blocks of a
        // file, so both run on across block borders.
        if (count == 0) return true;
        if (!m_file.Write(bytes, count)) {
            m_failed = true;
            return false;
        }
        m_crc = Crc32(bytes, count, m_crc);
        m_count += count;
        return true;
    }
    File& m_file;
    std::uint32_t m_crc = 0;
    std::uint64_t m_count = 0;
    // Stays set once a write fails, so SaveStreamed notices it even if the source ignores the
    // result of Put and returns 0.
    bool m_failed = false;
};

}  // namespace

int CBakFileV2::Save(std::u16string_view path, platform::AtLink link) noexcept {
    if (path.empty()) return bak::kErrDamagedFile;
    // The image of a streamed object is empty; saving it would give a table with no data behind
    // it.
    if (m_streamed) return bak::kErrBadArgument;
    ByteString head;
    if (!HeadBytes(head)) return bak::kErrWriteFailed;
    // The data area goes from the image itself, not from a copy of it.
    return SaveCode(platform::WriteFileAtomically(path, [&](File& file) {
        return file.Write(head.data(), head.size()) &&
               (m_image.empty() || file.Write(m_image.data(), m_image.size()));
    }, link));
}

int CBakFileV2::SaveStreamed(std::u16string_view path, BakBlockSource& source, platform::AtLink link) noexcept {
    if (path.empty()) return bak::kErrDamagedFile;
    ByteString head;
    if (!HeadBytes(head)) return bak::kErrWriteFailed;
    // Lives outside the lambda, which can only return true or false, so that the precise code gets
    // out.
    int result = bak::kOk;
    const platform::SaveResult saved = platform::WriteFileAtomically(path, [&](File& file) {
        if (!file.Write(head.data(), head.size())) return false;
        FileSink sink(file);
        for (std::size_t i = 0; i < m_table.size(); ++i) {
            // The source is never asked for the end marker. Index `i` is the position in which the
            // block was added.
            if (m_table[i].IsEndMarker()) break;
            const std::uint64_t before = sink.m_count;
            result = source.Copy(i, sink);
            // A failed write takes precedence over whatever code the source made of it.
            if (sink.m_failed) {
                result = bak::kErrWriteFailed;
                return false;
            }
            // A block one byte too short or too long would shift every block after it, since
            // readers find blocks by summing lengths.
            if (result == bak::kOk && sink.m_count - before != m_table[i].m_length)
                result = bak::kErrBadArgument;
            if (result != bak::kOk) return false;
        }
        // The CRC comes before the data it covers: put in last.
        std::uint8_t crc[4];
        StoreLe32(crc, sink.m_count == 0 ? kBakEmptyAreaCrc : sink.m_crc);
        // The CRC field is the last 4 bytes of the head: at 138 when the head is 142 long. The
        // head written first held only a placeholder there, and m_crc is not updated with the real
        // value.
        return file.Seek(head.size() - 4) && file.Write(crc, sizeof crc);
    }, link);
    // A code from the copying says more than the general write failure that `saved` would give.
    if (result != bak::kOk) return result;
    return SaveCode(saved);
}

int CBakFileV2::Save(const WideTextRef& path) noexcept {
    if (!path.m_text) return bak::kErrDamagedFile;
    return Save(std::u16string_view(path.m_text));
}

int CBakFileV2::Backup() noexcept {
    const BakFileProcedures* procedures = Procedures();
    // Both the table and the single pointer may be null, and either one gives "not supported".
    return procedures && procedures->m_backupV2 ? procedures->m_backupV2(*this) : bak::kErrNotSupported;
}

int CBakFileV2::Restore() noexcept {
    const BakFileProcedures* procedures = Procedures();
    return procedures && procedures->m_restoreV2 ? procedures->m_restoreV2(*this) : bak::kErrNotSupported;
}

}  // namespace qnu
