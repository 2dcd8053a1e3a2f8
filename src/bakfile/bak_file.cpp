/*
 * Reads and checks a backup file in two stages. Opening fills a fixed header image, from which
 * fields are served as byte ranges, then runs a CRC over everything from the data offset to the
 * end of the file, on several threads when the range is large and nobody observes the bytes. Later
 * block reads go through a reader that opens the file anew or takes a given handle, and compares
 * its size with the one noted at opening, so the header must have been read first. Failures of an
 * open are returned as a code, with the reason kept beside it.
 */
#include "bakfile/bak_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "bakfile/crc32.h"
#include "platform/bytes.h"

namespace qnu {

using platform::File;

// A size of 0 is what marks an unknown type, since offset 0 is a real field; callers test the size
// before they touch the header. The spans do not overlap and the last one ends at 88 + 30 = 118,
// inside the 120-byte image, so no further bounds check is needed where they are used.
HeaderFieldSpan HeaderFieldOf(int type) noexcept {
    switch (type) {
        case bak::kFieldDataOffset:
            return {0, 2};
        case bak::kFieldVersion:
            return {2, 1};
        case bak::kFieldModel:
            return {4, 30};
        case bak::kFieldFirmware:
            return {36, 30};
        case bak::kFieldDate:
            return {68, 20};
        case bak::kFieldLanguage:
            return {88, 30};
        default:
            return {0, 0};
    }
}

CBakFile::CBakFile(const BakFileProcedures* procedures) noexcept : m_procedures(procedures) {}

std::uint16_t CBakFile::DataOffset() const noexcept {
    // The first two header bytes are little-endian: 78 02 (hex) gives 0x0278 = 632. The value
    // comes straight from the file and can be at most 65535; CheckDataArea compares it with the
    // file size before it is used for reading.
    return platform::LoadLe16(m_header.data());
}

std::string_view CBakFile::HeaderField(int type) const noexcept {
    const HeaderFieldSpan span = HeaderFieldOf(type);
    return {reinterpret_cast<const char*>(m_header.data()) + span.m_offset, span.m_size};
}

std::string CBakFile::HeaderText(int type) const {
    const std::string_view field = HeaderField(type);
    // A text that fills its field has no zero byte; find then gives npos and the minimum takes the
    // whole field.
    return std::string(field.substr(0, std::min(field.size(), field.find('\0'))));
}

// The integer carries either a number or a pointer, depending on the type, so the caller must pass
// the kind that the type expects. Texts are copied, with null giving an empty text, while the
// engine and the plug-in table are kept as bare pointers and must outlive their use here. Unknown
// types are ignored.
void CBakFile::SetProperty(int type, std::intptr_t value) noexcept {
    try {
        switch (type) {
            case bak::kPropProgressCallback:
                m_callback = reinterpret_cast<BakProgressCallback>(value);
                break;
            case bak::kPropUserValue:
                m_userValue = value;
                break;
            case bak::kPropProgressStart:
                m_progressStart = static_cast<int>(value);
                break;
            case bak::kPropProgressEnd:
                m_progressEnd = static_cast<int>(value);
                break;
            case bak::kPropLogoPath: {
                const auto* text = reinterpret_cast<const char16_t*>(value);
                // The copy is built before the assignment, so an allocation that throws leaves the
                // member as it was.
                m_logoPath = text ? std::u16string(text) : std::u16string();
                break;
            }
            case bak::kPropEngine:
                m_engine = reinterpret_cast<host::ICommEngine*>(value);
                break;
            case bak::kPropPassword: {
                const auto* text = reinterpret_cast<const char*>(value);
                m_password = text ? std::string(text) : std::string();
                break;
            }
            case bak::kPropPluginTable:
                m_pluginTable = reinterpret_cast<host::PluginTable*>(value);
                break;
            case bak::kPropFallbackModel: {
                const auto* text = reinterpret_cast<const char*>(value);
                m_fallbackModel = text ? std::string(text) : std::string();
                break;
            }
            case bak::kPropPrinterSettingsOn:
                m_includeSettings = value != 0;
                break;
            default:
                break;
        }
    } catch (...) {
        // Out of memory copying a text: the setting keeps its earlier value.
    }
}

int CBakFile::GetProperty(int type, int, ByteString& out) noexcept {
    out.clear();
    const HeaderFieldSpan span = HeaderFieldOf(type);
    if (span.m_size == 0) return bak::kErrNotSupported;
    // The whole field is handed out, including its zero padding; HeaderText is the variant that
    // stops at the first zero.
    if (!out.assign(m_header.data() + span.m_offset, span.m_size)) return bak::kErrBadArgument;
    return bak::kOk;
}

int CBakFile::SetHeaderField(int type, int, const ByteString& bytes) noexcept {
    const HeaderFieldSpan span = HeaderFieldOf(type);
    if (span.m_size == 0) return bak::kErrNotSupported;
    // Clearing comes first so that a value shorter than the field is padded with zeros and no tail
    // of the earlier value remains. A value longer than the field is refused, not cut, and leaves
    // the field zeroed.
    std::memset(m_header.data() + span.m_offset, 0, span.m_size);
    if (bytes.size() > span.m_size) return bak::kErrBadArgument;
    if (!bytes.empty()) std::memcpy(m_header.data() + span.m_offset, bytes.data(), bytes.size());
    return bak::kOk;
}

int CBakFile::ReadContent(int, int, ByteString& out) noexcept {
    out.clear();
    return bak::kErrNotSupported;
}

int CBakFile::AddContent(int, int, const ByteString&) noexcept {
    return bak::kErrNotSupported;
}

int CBakFile::Save(const WideTextRef&) noexcept {
    return bak::kErrNotSupported;
}

void CBakFile::GetRestoredPassword(ByteString& out) noexcept {
    // There is no return code, so a failed copy shows up as an empty result.
    if (!out.assign(m_restoredPassword.data(), m_restoredPassword.size())) out.clear();
}

void CBakFile::ReportProgress(int percent) const noexcept {
    if (m_callback) m_callback(percent, m_userValue);
}

int CBakFile::OpenAndReadHeader(std::u16string_view path, File& file, std::uint64_t* size) noexcept {
    // Everything the previous open left is reset before the first step that can fail, so a failed
    // open never shows the earlier file's header, size or problem. The old CRC value stays, but
    // m_crcComputed says it does not count.
    m_header.fill(0);
    m_openedSize = 0;
    m_openProblem = BakOpenProblem::None;
    m_crcComputed = false;
    try {
        m_fileName.assign(path);
    } catch (...) {
        m_fileName.clear();
        return OpenFailed(BakOpenProblem::CannotRead, bak::kErrOpenFailed);
    }
    file = File::OpenRead(path);
    if (!file) return OpenFailed(BakOpenProblem::CannotRead, bak::kErrOpenFailed);
    if (!file.Size(size)) return OpenFailed(BakOpenProblem::CannotRead, bak::kErrReadFailed);
    m_openedSize = *size;
    // Tested before reading, so a 119-byte file is reported as no backup file, not as a read
    // problem.
    if (*size < kBakHeaderSize) return OpenFailed(BakOpenProblem::NotBackupFile, bak::kErrBadArgument);
    std::size_t got = 0;
    if (!file.ReadFull(m_header.data(), m_header.size(), &got))
        return OpenFailed(BakOpenProblem::CannotRead, bak::kErrReadFailed);
    // Shrank since the size was taken.
    if (got < m_header.size()) return OpenFailed(BakOpenProblem::CannotRead, bak::kErrBadArgument);
    return bak::kOk;
}

int CBakFile::CheckDataArea(File& file, std::uint64_t size, std::uint64_t dataStart, std::uint32_t storedCrc,
                            int readError, std::uint64_t describedEnd) noexcept {
    // The checks run from cheap to costly, and the offset is compared with the size before any
    // data is read. An empty area has to be refused here, because CrcOfFileRange succeeds with CRC
    // 0 for an empty range and a stored 0 would then match.
    const std::uint64_t dataOffset = DataOffset();
    // The file ends before all it describes: cut short rather than damaged.
    const BakOpenProblem mismatch = describedEnd > size ? BakOpenProblem::CutShort : BakOpenProblem::Damaged;
    if (dataOffset > size) return OpenFailed(BakOpenProblem::CutShort, bak::kErrDamagedFile);
    if (size == dataOffset) return OpenFailed(mismatch, bak::kErrDamagedFile);
    if (dataOffset < dataStart) return OpenFailed(BakOpenProblem::Damaged, bak::kErrDamagedFile);
    std::uint32_t crc = 0;
    bool read = false;
    if (m_dataObserver) {
        // Having an observer also keeps the CRC on a single reader, which is what gives it the
        // pieces in file order.
        const FilePieceObserver piece = [this](std::uint64_t offset, const std::uint8_t* bytes,
                                               std::size_t count) {
            m_dataObserver->DataPiece(*this, offset, bytes, count);
        };
        read = CrcOfFileRange(file, dataOffset, size, &crc, &piece);
    } else {
        read = CrcOfFileRange(file, dataOffset, size, &crc);
    }
    if (!read) return OpenFailed(BakOpenProblem::CannotRead, readError);
    // Noted before the comparison, so the computed CRC can also be queried after a mismatch.
    m_crcComputed = true;
    m_computedCrc = crc;
    return crc == storedCrc ? bak::kOk : OpenFailed(mismatch, bak::kErrDamagedFile);
}

int CBakFile::ReadBlock(std::uint64_t offset, std::uint64_t length, ByteString& out) noexcept {
    BakBlockReader reader(*this);
    return reader.Read({offset, length}, out);
}

BakBlockReader::BakBlockReader(const CBakFile& file) noexcept : m_file(File::OpenRead(file.FileName())) {
    Start(file.OpenedSize());
}

BakBlockReader::BakBlockReader(const CBakFile& file, File opened) noexcept : m_file(std::move(opened)) {
    Start(file.OpenedSize());
}

// The outcome is stored, not returned, because constructors call this; Check reports it on each
// later read. A missing handle and an unknown size are kept apart as different codes.
void BakBlockReader::Start(std::uint64_t openedSize) noexcept {
    if (!m_file) {
        m_state = bak::kErrDamagedFile;
    } else if (!m_file.Size(&m_size)) {
        m_state = bak::kErrReadFailed;
    } else {
        m_state = bak::kOk;
        // Another file now stands under the name, or this one was changed:
        // the table read at Open no longer describes it.
        m_changed = m_size != openedSize;
    }
}

int BakBlockReader::Check(BakBlockSpan span) const noexcept {
    if (m_state != bak::kOk) return m_state;
    // The length is compared with what is left after the offset, because offset + length could
    // wrap around in 64 bits. With a size of 1000, offset 900 and length 200, 200 > 100 is
    // refused. This test precedes the change test, so when a file has shrunk, a span past the new
    // end gives the bad-argument code and one that still fits gives the damaged-file code.
    if (span.m_offset > m_size || span.m_length > m_size - span.m_offset) return bak::kErrBadArgument;
    return m_changed ? bak::kErrDamagedFile : bak::kOk;
}

int BakBlockReader::ReadPiece(std::uint64_t offset, void* buffer, std::size_t count) noexcept {
    const int checked = Check({offset, count});
    if (checked != bak::kOk) return checked;
    // Consecutive pieces need no seek. The first read does seek, even to offset 0, since a handle
    // taken over from elsewhere may stand anywhere. The flag is dropped before seeking so that a
    // failed seek forces another one next time.
    if (!m_positionKnown || m_position != offset) {
        m_positionKnown = false;
        if (!m_file.Seek(offset)) return bak::kErrReadFailed;
        m_position = offset;
        m_positionKnown = true;
    }
    std::size_t got = 0;
    const bool read = m_file.ReadFull(buffer, count, &got);
    m_position += got;
    if (!read) {
        // After a failed read the handle's real position is uncertain, so the next piece must
        // seek.
        m_positionKnown = false;
        return bak::kErrReadFailed;
    }
    return got < count ? bak::kErrBadArgument : bak::kOk;  // shrank since its size was taken
}

// The result has three channels: a failure on the reading side is the return code, while an
// unavailable system copy or a failed write returns kOk with its flag set. A caller must therefore
// look at both flags before taking kOk as success.
int BakBlockReader::SendToStandardOutput(BakBlockSpan span, bool* unavailable, bool* writeFailed) noexcept {
    *unavailable = false;
    *writeFailed = false;
    const int checked = Check(span);
    if (checked != bak::kOk) return checked;
    // The copy may move the handle, so the remembered position no longer counts.
    m_positionKnown = false;
    std::uint64_t sent = 0;
    switch (m_file.SendToStandardOutput(span.m_offset, span.m_length, &sent)) {
        case File::Send::Ok:
            return bak::kOk;
        case File::Send::Unavailable:
            *unavailable = true;
            return bak::kOk;
        case File::Send::FileEnded:
            return bak::kErrBadArgument;  // shrank since its size was taken
        case File::Send::ReadFailed:
            return bak::kErrReadFailed;
        case File::Send::WriteFailed:
            break;
    }
    *writeFailed = true;
    return bak::kOk;
}

std::optional<BakBlockReader> BakBlockReader::Again() const noexcept {
    if (!m_file) return std::nullopt;
    BakBlockReader again;
    try {
        again.m_file = m_file.OpenAgain();
    } catch (...) {
        return std::nullopt;
    }
    if (!again.m_file) return std::nullopt;
    // Size and state are copied, not taken afresh, so both readers judge every span alike even if
    // the file changes in between. The position is left unknown, which makes the new reader's
    // first piece seek.
    again.m_size = m_size;
    again.m_state = m_state;
    again.m_changed = m_changed;
    return again;
}

int BakBlockReader::Read(BakBlockSpan span, ByteString& out) noexcept {
    out.clear();
    const int checked = Check(span);
    if (checked != bak::kOk) return checked;
    // Check has already bounded the length by the file size, so a wild length from a table cannot
    // cause a huge allocation. The SIZE_MAX test matters where size_t is narrower than 64 bits. If
    // memory runs out, `out` stays empty.
    if (span.m_length > SIZE_MAX || !out.resize(static_cast<std::size_t>(span.m_length))) {
        return bak::kErrReadFailed;
    }
    if (out.empty()) return bak::kOk;
    const int r = ReadPiece(span.m_offset, out.data(), out.size());
    // A failed read may have filled part of the buffer; zeroing it keeps partial data from passing
    // as content, while the length stays as asked. A file that ended early gives an empty result
    // instead.
    if (r == bak::kErrReadFailed) std::memset(out.data(), 0, out.size());
    if (r == bak::kErrBadArgument) out.clear();
    return r;
}

namespace {

// A 64-byte-aligned buffer: a read into a misaligned one was measured several
// times slower from the page cache.
struct AlignedBuffer {
    // Allocation does not throw; a failure leaves m_data null, which the user of the buffer has to
    // test.
    explicit AlignedBuffer(std::size_t size) noexcept
        : m_data(static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{64}, std::nothrow))),
          m_size(size) {}
    ~AlignedBuffer() {
        // Memory from the aligned operator new must be released by the delete form with the same
        // alignment.
        if (m_data) ::operator delete (m_data, std::align_val_t{64});
    }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    std::uint8_t* m_data;
    std::size_t m_size;
};

// An observer is handed larger pieces: what it does with each (a compare
// with another file's piece on another thread, a write) costs per piece.
constexpr std::size_t kObservedPieceSize = 4 * kCrcPieceSize;

// The CRC of [begin, end) of `file`, read in pieces from the 64-byte boundary
// at or before `begin`, so that file position and buffer share their
// alignment (the bytes before `begin` are skipped). Stops, false, at a read
// error, an early end of the file or once `stop` is set.
bool CrcOfPieces(File& file, std::uint64_t begin, std::uint64_t end, std::uint32_t* crc,
                 const FilePieceObserver* piece, const std::atomic<bool>* stop) noexcept {
    *crc = 0;
    if (begin >= end) return true;
    // For begin 100 and end 1000, start is 64 and the span 936, so the buffer gets 960 bytes. The
    // one read takes 936 bytes, the first 36 are skipped, and the CRC covers the 900 bytes asked
    // for, shown to an observer as offset 100.
    const std::uint64_t start = begin & ~std::uint64_t{63};
    const std::uint64_t span = end - start;
    const std::size_t pieceSize = piece ? kObservedPieceSize : kCrcPieceSize;
    const std::size_t bufferSize =
        span < pieceSize ? static_cast<std::size_t>((span + 63) & ~std::uint64_t{63}) : pieceSize;
    AlignedBuffer buffer(bufferSize);
    if (!buffer.m_data || !file.Seek(start)) return false;
    std::uint64_t position = start;
    std::uint32_t value = 0;
    while (position < end) {
        if (stop && stop->load(std::memory_order_relaxed)) return false;
        const std::uint64_t left = end - position;
        const std::size_t want = left < bufferSize ? static_cast<std::size_t>(left) : bufferSize;
        std::size_t got = 0;
        // A short read fails the whole range, since a CRC over fewer bytes would look like a valid
        // result.
        if (!file.ReadFull(buffer.m_data, want, &got) || got < want) return false;
        // Only the first piece can have bytes to skip, at most 63, and it always reaches beyond
        // them because end lies after begin.
        const std::size_t skip = position < begin ? static_cast<std::size_t>(begin - position) : 0;
        // Passing the running value back in makes the pieces count as one continuous stream.
        value = Crc32(buffer.m_data + skip, want - skip, value);
        if (piece) (*piece)(position + skip, buffer.m_data + skip, want - skip);
        position += want;
    }
    *crc = value;
    return true;
}

// A range of two or more parts of at least this length is checked in parts,
// each on a thread with a handle of its own (File::OpenAgain): reading and
// checking a large file from the page cache costs the CPU more than the copy
// alone, and the parts overlap.
constexpr std::uint64_t kCrcPartFrom = 16u << 20;
constexpr unsigned kMaxCrcParts = 4;

// Each part has its own result and handle, so the threads share nothing they write except the
// failure flag.
struct CrcPart {
    std::uint64_t m_begin = 0, m_end = 0;
    std::uint32_t m_crc = 0;
    File m_file;  // empty: read through the caller's handle
    std::thread m_thread;
};

// Needs 2 to kMaxCrcParts parts. With begin 100, end 40 MiB and two parts, start is 64 and there
// are 160 pieces, so each part spans 80 pieces or 20 MiB: the first runs from 100 to 20 MiB + 64,
// the second from there to the end. Rounding up can make the last part shorter, which the clamp to
// `end` handles.
bool CrcInParts(File& file, std::uint64_t begin, std::uint64_t end, unsigned count,
                std::uint32_t* crc) noexcept {
    std::array<CrcPart, kMaxCrcParts> parts;
    // Parts of whole pieces from the 64-byte boundary, so that every part
    // but the first starts on one.
    const std::uint64_t start = begin & ~std::uint64_t{63};
    const std::uint64_t pieces = (end - start + kCrcPieceSize - 1) / kCrcPieceSize;
    const std::uint64_t partLength = (pieces + count - 1) / count * kCrcPieceSize;
    std::atomic<bool> failed{false};
    // A failure in one part makes the others stop at their next piece. Relaxed order is enough,
    // because the flag publishes no other data and the CRCs are read only after the joins.
    auto check = [&failed](CrcPart& part, File& from) noexcept {
        if (!CrcOfPieces(from, part.m_begin, part.m_end, &part.m_crc, nullptr, &failed)) {
            failed.store(true, std::memory_order_relaxed);
        }
    };
    for (unsigned i = 0; i < count; ++i) {
        CrcPart& part = parts[i];
        part.m_begin = i == 0 ? begin : std::min(end, start + i * partLength);
        part.m_end = std::min(end, start + (i + 1) * partLength);
        if (i == 0) continue;
        // Threads cannot share a handle, since each one seeks and reads at its own position.
        part.m_file = file.OpenAgain();
        if (!part.m_file) continue;
        try {
            part.m_thread = std::thread([&check, &part] { check(part, part.m_file); });
        } catch (...) {
            part.m_file.Close();  // no thread to be had: the caller reads this part too
        }
    }
    // The calling thread does the first part while the others run, then any part left without a
    // thread. These can use the same handle one after another, because each check seeks to its own
    // start.
    check(parts[0], file);
    for (unsigned i = 1; i < count; ++i) {
        if (!parts[i].m_thread.joinable()) check(parts[i], file);
    }
    for (CrcPart& part : parts) {
        // Joining comes before the failure return: destroying a joinable std::thread ends the
        // program, and the threads still refer to locals of this function.
        if (part.m_thread.joinable()) part.m_thread.join();
    }
    if (failed.load(std::memory_order_relaxed)) return false;
    std::uint32_t value = parts[0].m_crc;
    for (unsigned i = 1; i < count; ++i)
        value = Crc32Combine(value, parts[i].m_crc, parts[i].m_end - parts[i].m_begin);
    *crc = value;
    return true;
}

}  // namespace

bool CrcOfFileRange(File& file, std::uint64_t begin, std::uint64_t end, std::uint32_t* crc,
                    const FilePieceObserver* piece) noexcept {
    // An observer sees the pieces in file order: one reader.
    const std::uint64_t span = end > begin ? end - begin : 0;
    const unsigned cores = std::thread::hardware_concurrency();
    // 30 MiB gives one part and so a plain read, 40 MiB gives two, and 100 MiB would give six but
    // is held to four. The minimum is taken in 64 bits, before the cast to unsigned.
    unsigned parts = static_cast<unsigned>(std::min<std::uint64_t>(span / kCrcPartFrom, kMaxCrcParts));
    // hardware_concurrency may return 0 when the number is not known; the core limit is then left
    // out.
    if (cores != 0) parts = std::min(parts, cores);
    if (piece || parts < 2) return CrcOfPieces(file, begin, end, crc, piece, nullptr);
    return CrcInParts(file, begin, end, parts, crc);
}

}  // namespace qnu
