// CBakFileV2: a version-2 BAK file. Layout (little-endian):
//   0    120     common header (data offset, version 2, model, firmware, date, language)
//   120  6 n     content table: kind, sub-id, 32-bit length; the last entry is the end marker
//   +    4       CRC-32/BZIP2 of the data area
//   data offset  the blocks back to back in table order, to the end of the file
//
// An object is either opened (Open, then GetProperty / ReadContent /
// ReadContentAt / Restore) or filled (SetProperty, Backup or AddContent, then
// Save). Open checks the header, the table and the data-area CRC; blocks are
// read on demand. The backup and restore procedures work through the public
// members below (settings, image, table, CompleteImage, ReadTableFromFile).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bakfile/bak_file.h"
#include "bakfile/content_entry.h"
#include "contents/backup_contents.h"
#include "platform/file.h"

namespace qnu {

inline constexpr std::size_t kBakEntrySize = 6;
inline constexpr std::size_t kBakTableOffset = kBakHeaderSize;
// The data offset is a 16-bit field: at most this many entries, end marker included.
inline constexpr std::size_t kBakMaxEntries = (0xFFFF - kBakHeaderSize - 4) / kBakEntrySize;
// The CRC stored for an empty data area.
inline constexpr std::uint32_t kBakEmptyAreaCrc = 0xFFFFFFFFu;
inline constexpr std::size_t kBakModelFieldSize = 30;

// Where SaveStreamed takes the bytes of the blocks from: Copy puts block
// `index`'s bytes, exactly its entry's length, through `sink` in pieces.
class BakBlockSink {
public:
    [[nodiscard]] virtual bool Put(const void* bytes, std::size_t count) noexcept = 0;

protected:
    ~BakBlockSink() = default;
};
class BakBlockSource {
public:
    // 0, or a negative code that SaveStreamed then returns.
    [[nodiscard]] virtual int Copy(std::size_t index, BakBlockSink& sink) noexcept = 0;

protected:
    ~BakBlockSource() = default;
};

class CBakFileV2 final : public CBakFile {
public:
    explicit CBakFileV2(const BakFileProcedures* procedures = nullptr);
    ~CBakFileV2() = default;

    // IBakFile.
    void Destroy() noexcept override { delete this; }
    IBackupContens* GetContents() noexcept override { return m_contents.get(); }
    void SetProperty(int type, std::intptr_t value) noexcept override;
    int GetProperty(int type, int subId, ByteString& out) noexcept override;
    int ReadContent(int kind, int subId, ByteString& out) noexcept override;
    int AddContent(int kind, int subId, const ByteString& bytes) noexcept override;
    int Backup() noexcept override;
    int Save(const WideTextRef& path) noexcept override;
    int Restore() noexcept override;
    // The twelfth operation (slot 11): block `index` of the table, 0-based.
    virtual int ReadContentAt(int index, ByteString& out) noexcept;

    // 0; -2 cannot open; -1 shorter than the header; -3 read error or no
    // readable table; -5 not version 2; -4 damaged data area.
    [[nodiscard]] int Open(std::u16string_view path) noexcept;
    // A link at `path` is followed, as the caller named it; a file of the
    // module's own naming passes AtLink::Replace.
    [[nodiscard]] int Save(std::u16string_view path, platform::AtLink link = platform::AtLink::Follow) noexcept;

    // Settings of version 2.
    host::IHostDocument* PrinterSettings() const noexcept { return m_printerSettings; }
    host::IHostDocument* Supplementary() const noexcept { return m_supplementary; }
    bool IncludeWebContents() const noexcept { return m_includeWebContents; }
    int CertificateSelection() const noexcept { return m_certificates; }
    CBakFileV2Backup& Contents() noexcept { return *m_contents; }

    // The table (end marker included when complete) and the data-area image.
    const std::vector<ContentEntry>& Table() const noexcept { return m_table; }
    const ByteString& Image() const noexcept { return m_image; }
    std::uint32_t StoredCrc() const noexcept { return m_crc; }
    // Where each table entry's block lies (the offsets summed once).
    std::vector<BakBlockSpan> BlockSpans() const;

    // Building: an empty table and image; then one AddBlock per block (false
    // when the table is full, the block is 4 GiB or more, or memory runs out).
    void ClearImage() noexcept;
    [[nodiscard]] bool AddBlock(std::uint8_t kind, std::uint8_t subId, const ByteString& bytes) noexcept;
    // The last step of a backup: end marker, CRC, and a new header with the
    // data offset, version 2, the texts and the local date and time. A text
    // that is nullopt is missing; a missing model name takes the fallback
    // model (setting 12). False when memory runs out.
    [[nodiscard]] bool CompleteImage(std::optional<std::string_view> modelName,
                                     std::optional<std::string_view> firmware,
                                     std::optional<std::string_view> language) noexcept;

    // Building a file whose blocks are too large to hold: after ClearImage,
    // one AddStreamedBlock per block gives the table (false when it is full),
    // CompleteImage the header; SaveStreamed then writes the file with the
    // blocks' bytes from `source` and the CRC computed on the way. Save
    // refuses such an object. SaveStreamed: the codes of Save, -1 when a block
    // comes out of another length than its entry's, or the source's code.
    [[nodiscard]] bool AddStreamedBlock(std::uint8_t kind, std::uint8_t subId, std::uint32_t length) noexcept;
    [[nodiscard]] int SaveStreamed(std::u16string_view path, BakBlockSource& source,
                                   platform::AtLink link = platform::AtLink::Follow) noexcept;

    // Restore: reads the content table again from `file`, which is open on
    // this object's file. 0, or -3 (the table is then empty).
    [[nodiscard]] int ReadTableFromFile(platform::File& file) noexcept;
    void SetRestoredPassword(std::string text) noexcept { m_restoredPassword = std::move(text); }

private:
    // Fills the header's data offset and version from the table.
    void StampLayout() noexcept;
    // The header, the table and the CRC field as they start the file.
    [[nodiscard]] bool HeadBytes(ByteString& out) const noexcept;
    // Ends the table with the end marker unless it already ends with one.
    [[nodiscard]] bool AppendEndMarker() noexcept;
    // The file offset of entry `index` (sum of the lengths before it).
    std::uint64_t BlockOffset(std::size_t index) const noexcept;

    struct ContentsDeleter {
        void operator()(CBakFileV2Backup* contents) const noexcept { contents->Destroy(); }
    };

    std::vector<ContentEntry> m_table;
    ByteString m_image;
    std::uint32_t m_imageCrc = 0;  // CRC of m_image as it grows
    std::uint32_t m_crc = 0;       // the CRC field: as read by Open, or as the image needs it
    // True while the table describes a file on disk rather than the image.
    bool m_tableFromFile = false;
    // True while the table describes blocks that SaveStreamed takes from a source.
    bool m_streamed = false;
    host::IHostDocument* m_printerSettings = nullptr;
    host::IHostDocument* m_supplementary = nullptr;
    bool m_includeWebContents = true;
    int m_certificates = -1;
    std::unique_ptr<CBakFileV2Backup, ContentsDeleter> m_contents;
};

// Maps a public type (7, 8, 9, 10, 203) to its kind byte; 0 for other types.
std::uint8_t KindOfPublicType(int type) noexcept;

}  // namespace qnu
