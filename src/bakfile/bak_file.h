// CBakFile: the common base of the two BAK file versions. It holds what both
// share: the file name, the 120-byte header image with its six fields, the
// settings given with SetProperty, and the checked reads of a file that comes
// from anywhere (every offset and length is checked against the file size in
// 64-bit arithmetic before anything is allocated or read).
//
// Its own versions of ReadContent, AddContent, Backup, Save and Restore answer
// "not supported"; CBakFileV1 and CBakFileV2 implement what their version
// offers. The procedures (backup, restore) read the settings through the
// getters below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bakfile/backup_result.h"
#include "bakfile/bak_file_procedures.h"
#include "bakfile/restore_result.h"
#include "host_interface/host_interface.h"
#include "platform/file.h"
#include "qnu/bak_file.h"

namespace qnu {

inline constexpr std::size_t kBakHeaderSize = 120;

// Offset and size of each header field (types 1 to 6).
struct HeaderFieldSpan {
    std::size_t m_offset;
    std::size_t m_size;
};
// Empty span for types outside 1 to 6.
HeaderFieldSpan HeaderFieldOf(int type) noexcept;

// Why the last Open did not open a file, in the order Open checks.
enum class BakOpenProblem : std::uint8_t {
    None,           // it opened
    CannotRead,     // missing, not readable, or a read failed
    NotBackupFile,  // no whole header, or a format version the class does not read
    CutShort,       // the file ends before what its header and table describe
    Damaged,        // the contents do not match their check value, or the layout is impossible
};

class CBakFile;

// Sees the data area piece by piece, in file order, while Open checks its
// CRC, so that a caller that needs the bytes anyway reads the file once. The
// pieces are those of an intact file only when Open then succeeds; an open
// that fails may have shown some or all of them.
class BakDataObserver {
public:
    virtual void DataPiece(const CBakFile& file, std::uint64_t offset, const std::uint8_t* bytes,
                           std::size_t count) noexcept = 0;

protected:
    ~BakDataObserver() = default;
};

class CBakFile : public IBakFile {
public:
    using Header = std::array<std::uint8_t, kBakHeaderSize>;

    // IBakFile, the behaviour both versions share.
    IBackupContens* GetContents() noexcept override { return nullptr; }
    void SetProperty(int type, std::intptr_t value) noexcept override;
    int GetProperty(int type, int subId, ByteString& out) noexcept override;
    int SetHeaderField(int type, int subId, const ByteString& bytes) noexcept override;
    int ReadContent(int kind, int subId, ByteString& out) noexcept override;
    int AddContent(int kind, int subId, const ByteString& bytes) noexcept override;
    int Backup() noexcept override { return bak::kErrNotSupported; }
    int Save(const WideTextRef& path) noexcept override;
    int Restore() noexcept override { return bak::kErrNotSupported; }
    void GetRestoredPassword(ByteString& out) noexcept override;

    // The path of the last Open.
    const std::u16string& FileName() const noexcept { return m_fileName; }
    const Header& HeaderImage() const noexcept { return m_header; }
    std::uint16_t DataOffset() const noexcept;
    std::uint8_t Version() const noexcept { return m_header[2]; }
    // The raw bytes of header field `type` (1 to 6); empty for other types.
    std::string_view HeaderField(int type) const noexcept;
    // The field up to its first zero byte (texts 3 to 6).
    std::string HeaderText(int type) const;
    // The CRC computed over the data area by the last Open, when it got that far.
    bool CrcComputed() const noexcept { return m_crcComputed; }
    std::uint32_t ComputedCrc() const noexcept { return m_computedCrc; }
    // The size the file had at the last Open.
    std::uint64_t OpenedSize() const noexcept { return m_openedSize; }
    // Why the last Open failed (None after one that succeeded).
    BakOpenProblem OpenProblem() const noexcept { return m_openProblem; }

    // Settings.
    BakProgressCallback ProgressCallback() const noexcept { return m_callback; }
    std::intptr_t UserValue() const noexcept { return m_userValue; }
    int ProgressStart() const noexcept { return m_progressStart; }
    int ProgressEnd() const noexcept { return m_progressEnd; }
    const std::u16string& LogoPath() const noexcept { return m_logoPath; }
    host::ICommEngine* Engine() const noexcept { return m_engine; }
    // The administrator password container (empty when not set).
    const std::string& PasswordText() const noexcept { return m_password; }
    host::PluginTable* PluginTable() const noexcept { return m_pluginTable; }
    const std::string& FallbackModel() const noexcept { return m_fallbackModel; }
    bool IncludePrinterSettings() const noexcept { return m_includeSettings; }
    // Which part the last Backup could not gather, and how (empty after one that succeeded).
    const procedures::BackupResult& LastBackupResult() const noexcept { return m_backupResult; }
    void SetBackupResult(procedures::BackupResult result) noexcept { m_backupResult = std::move(result); }
    // The observer the next Opens show the data area to (nullptr: none).
    void SetDataObserver(BakDataObserver* observer) noexcept { m_dataObserver = observer; }
    // Calls the progress callback with `percent` when one is set.
    void ReportProgress(int percent) const noexcept;
    // What Backup and Restore run (null: they are not supported).
    const BakFileProcedures* Procedures() const noexcept { return m_procedures; }

protected:
    explicit CBakFile(const BakFileProcedures* procedures = nullptr) noexcept;
    ~CBakFile() = default;
    CBakFile(const CBakFile&) = delete;
    CBakFile& operator=(const CBakFile&) = delete;

    // Open steps both versions share: remembers the path, opens the file and
    // reads the header. 0, or -2 (open), -1 (shorter than the header), -3.
    int OpenAndReadHeader(std::u16string_view path, platform::File& file, std::uint64_t* size) noexcept;
    // The data-area checks both versions share: a data area that is empty,
    // lies beyond the end of the file or starts before `dataStart`, the end of
    // what precedes it, is damaged (-4). Otherwise reads it and compares its
    // CRC with `storedCrc`: a mismatch gives -4, a read error `readError`.
    // `describedEnd`, where the data the file describes ends, tells a file
    // cut short from a damaged one.
    int CheckDataArea(platform::File& file, std::uint64_t size, std::uint64_t dataStart,
                      std::uint32_t storedCrc, int readError, std::uint64_t describedEnd) noexcept;
    // Returns `code`, noting `problem` as the reason the open failed.
    int OpenFailed(BakOpenProblem problem, int code) noexcept {
        m_openProblem = problem;
        return code;
    }
    // Reads `length` bytes at `offset` of the opened file, opening it again
    // by name: the codes of BakBlockReader::Read.
    int ReadBlock(std::uint64_t offset, std::uint64_t length, ByteString& out) noexcept;

    std::u16string m_fileName;
    Header m_header{};
    std::uint64_t m_openedSize = 0;
    BakOpenProblem m_openProblem = BakOpenProblem::None;
    bool m_crcComputed = false;
    std::uint32_t m_computedCrc = 0;
    std::string m_restoredPassword;
    procedures::BackupResult m_backupResult;

private:
    const BakFileProcedures* m_procedures = nullptr;
    BakProgressCallback m_callback = nullptr;
    std::intptr_t m_userValue = 0;
    int m_progressStart = 0;
    int m_progressEnd = 0;
    std::u16string m_logoPath;
    host::ICommEngine* m_engine = nullptr;
    std::string m_password;
    host::PluginTable* m_pluginTable = nullptr;
    std::string m_fallbackModel;
    bool m_includeSettings = true;
    BakDataObserver* m_dataObserver = nullptr;
};

// Where a block lies in the file.
struct BakBlockSpan {
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
};

// Reads blocks of an opened file object's file through one handle, for an
// operation that reads many of them (a restore, a command of the tool): the
// by-name reads of ReadContent and ReadContentAt open the file again for
// every block. The handle is closed when the reader goes, so a reader lives
// inside the one operation that reads.
class BakBlockReader {
public:
    // Opens the file of `file`'s last Open by name.
    explicit BakBlockReader(const CBakFile& file) noexcept;
    // Takes over `opened`, a handle on that file.
    BakBlockReader(const CBakFile& file, platform::File opened) noexcept;

    // `span.m_length` bytes at `span.m_offset` into `out`: 0; -4 when the file
    // cannot be opened or is no longer the size it had at Open; -1 when it is
    // shorter than the span; -3 on a read error (`out` then holds the span's
    // length in zero bytes).
    [[nodiscard]] int Read(BakBlockSpan span, ByteString& out) noexcept;
    // Whether the span can be read: 0, -4 or -1 as Read gives them.
    [[nodiscard]] int Check(BakBlockSpan span) const noexcept;
    // `count` bytes at `offset` into `buffer`: 0, -4, -1, or -3 on a read error.
    [[nodiscard]] int ReadPiece(std::uint64_t offset, void* buffer, std::size_t count) noexcept;
    // The span to standard output by the system's own copy (File::SendToStandardOutput):
    // 0, -4, -1 or -3 as ReadPiece gives them; `*unavailable` (nothing written)
    // or `*writeFailed` otherwise.
    [[nodiscard]] int SendToStandardOutput(BakBlockSpan span, bool* unavailable, bool* writeFailed) noexcept;
    // Another reader of this same file, through a handle of its own
    // (File::OpenAgain), that takes the file's size as this one took it: for
    // reading pieces on another thread. nullopt where the system gives no
    // second handle, or when this reader has no file.
    [[nodiscard]] std::optional<BakBlockReader> Again() const noexcept;

private:
    BakBlockReader() noexcept = default;
    void Start(std::uint64_t openedSize) noexcept;

    platform::File m_file;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
    bool m_positionKnown = false;
    int m_state = bak::kErrDamagedFile;  // 0 once the file is open and its size known
    bool m_changed = false;              // its size is not the one it had at Open
};

// The CRC of bytes [begin, end) of `file`, read in 64-byte-aligned pieces of
// at most kCrcPieceSize bytes, each checked while it is in cache and then
// shown to `piece` (file offset, bytes) when one is given. Without one, a
// large range is read in parts on a few threads at once, each through a
// handle of its own on the same file. False on a read error or when the file
// ends early.
inline constexpr std::size_t kCrcPieceSize = 256 * 1024;
using FilePieceObserver =
    std::function<void(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count)>;
[[nodiscard]] bool CrcOfFileRange(platform::File& file, std::uint64_t begin, std::uint64_t end,
                                  std::uint32_t* crc, const FilePieceObserver* piece = nullptr) noexcept;

}  // namespace qnu
