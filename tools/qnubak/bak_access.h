// The BAK file as the module itself opens, reads and writes it: through the
// backup-file manager and the file classes of the core, so that the tool's
// answers (opens or not, which block a kind selects, what a file written from
// a manifest holds) are the module's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bakfile/bak_file_manager.h"
#include "bakfile/restore_result.h"
#include "qnu/bak_file.h"
#include "qnu/byte_string.h"

namespace qnu::qnubak {

class ModuleFile {
public:
    enum class Opened { Yes, No, CannotRead };

    // Opens the file with a backup-file manager (version 2 tried first, then 1).
    // CannotRead (with `why`) when the file cannot be opened or read at all.
    // `observer` sees the data area while the open checks it.
    Opened Open(std::u16string_view path, std::string* why, BakDataObserver* observer = nullptr);

    // The file object of the file's version, also when it did not open: it
    // holds what its open read (header, table, CRCs) for the description.
    // nullptr before Open.
    const CBakFile* Object() const;
    const CBakFileV1* V1() const { return m_manager.V1(); }
    const CBakFileV2* V2() const { return m_manager.V2(); }

    bool IsOpen() const { return m_file != nullptr; }
    // The manager of the last Open, which knows why a file did not open.
    const CBakFileManager& Manager() const { return m_manager; }

    // The rest needs a file that opened.
    int Version() const { return m_file ? m_object->Version() : 0; }
    // Version 2: the table entries before the end marker; version 1: 2 (logo
    // data, printer settings).
    std::uint32_t BlockCount() const;
    struct Entry {
        int kind = -1;   // version 1: -1
        int subId = -1;  // version 1: -1
        std::uint32_t length = 0;
        int publicType = -1;
        bool present = true;  // version 1: the present byte is not zero
    };
    // The table entry of block `index` (< BlockCount()).
    Entry EntryAt(std::uint32_t index) const;
    // The entries and where each block lies, of a file object whose open has
    // read its table (an observer's view of an open still under way).
    static std::vector<Entry> EntriesOf(const CBakFile& object);
    static std::vector<BakBlockSpan> SpansOf(const CBakFile& object);
    // Blocks are read as ReadContentAt and ReadContent read them, with their
    // codes, but through one handle on the file, opened at the first read and
    // closed with this object.
    // Block `index` in table order (version 1: 0 logo data, 1 printer settings).
    [[nodiscard]] int ReadAt(std::uint32_t index, ByteString* out);
    // As ReadContent takes them: the stored kind byte (version 2) or the
    // public type (version 1), and a sub-id or -1 for any. Sets `*index` to
    // the block found.
    [[nodiscard]] int Find(int kind, int subId, std::uint32_t* index) const;
    [[nodiscard]] int Read(int kind, int subId, ByteString* out);
    // Whether block `index` can be read in full (0), or the code a read gives
    // before reading anything.
    [[nodiscard]] int CheckAt(std::uint32_t index);
    // `count` bytes of block `index` from `offset` in the block; 0 or the
    // code of a read.
    [[nodiscard]] int ReadPieceAt(std::uint32_t index, std::uint64_t offset, void* buffer, std::size_t count);
    // Block `index` to standard output by the system's own copy
    // (BakBlockReader::SendToStandardOutput): 0 or the code of a read.
    [[nodiscard]] int SendAt(std::uint32_t index, bool* unavailable, bool* writeFailed);
    // Another reader of the file ReadPieceAt reads (BakBlockReader::Again),
    // for reading pieces on another thread; nullopt where there is none.
    [[nodiscard]] std::optional<BakBlockReader> ReaderAgain();
    // Where block `index` (< BlockCount()) lies in the file.
    BakBlockSpan Span(std::uint32_t index) const { return m_spans.at(index); }
    // Header field 3, up to its first zero byte.
    std::string Model() const;
    // Why the Restore command would stop at this opened file before sending
    // anything (None: it would not, or the file is not open).
    procedures::RestoreFileProblem RestoreProblem() const;

private:
    BakBlockReader& Reader();

    CBakFileManager m_manager;
    IBakFile* m_file = nullptr;
    const CBakFile* m_object = nullptr;
    std::vector<BakBlockSpan> m_spans;  // of every block, in table order
    std::optional<BakBlockReader> m_reader;
};

struct NewBlock {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    std::string bytes;
    // When not empty: the block is this file's content instead, of `length`
    // bytes (copied in pieces when the file is written).
    std::u16string file;
    std::uint64_t length = 0;
};

// Header texts of a new file; each fits its field (checked by the caller).
struct NewHeader {
    std::string model, firmware, date, language;
};

// At most this many blocks fit the 16-bit data offset, with the end marker.
inline constexpr std::size_t kMaxNewBlocks = kBakMaxEntries - 1;

// Writes a version-2 file with the version-2 file class; 0 or its code.
// -3 when a block's file cannot be read or is no longer `length` bytes
// long (`why` says which and why).
[[nodiscard]] int SaveVersion2(std::u16string_view path, const NewHeader& header,
                               const std::vector<NewBlock>& blocks, std::string* why);

// A one-line reason for a code of the file classes.
std::string BakCodeText(int code);

}  // namespace qnu::qnubak
