/*
 * Restores version-1 and version-2 backup files to the printer, and tells beforehand whether a
 * file would be refused. A restore opens the file, reads every block into memory and only then
 * hands the blocks to a procedure object whose Run does the sending, so an unreadable file stops
 * with nothing sent. The table check behind the early question also runs inside the version-2
 * restore, on the table just read again. Both restores first clear the caller's record, if there
 * is one; a file problem or the run's result then goes into it.
 */
#include "procedures/restore.h"

#include <utility>
#include <vector>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "device/json_parser.h"
#include "platform/file.h"
#include "procedures/file_procedures.h"
#include "procedures/restore_v1.h"
#include "procedures/restore_v2.h"

namespace qnu {

using procedures::RestoreFileProblem;
using procedures::RestoreResult;

namespace {

// The restore stops at the file, before anything is sent: `code`, and the
// record says why.
int FileRefused(RestoreResult* record, int code, RestoreFileProblem problem) noexcept {
    if (record) {
        *record = {};
        record->fileProblem = problem;
    }
    return code;
}

void Keep(RestoreResult* record, const RestoreResult& result) noexcept {
    if (record) *record = result;
}

// The entries before the end marker.
std::size_t EntriesBeforeEnd(const std::vector<ContentEntry>& table) noexcept {
    // Kind and sub-id must both match: an entry of the marker's kind with sub-id 1 still counts as
    // a block. A table without a marker counts in full.
    std::size_t n = 0;
    while (n < table.size() && !(table[n].m_kind == bak::kKindEndMarker && table[n].m_subId == 0)) ++n;
    return n;
}

// What the restore would refuse in a version-2 table, blocks checked through `reader`.
RestoreFileProblem TableProblem(const CBakFileV2& file, const BakBlockReader& reader) noexcept {
    const std::vector<ContentEntry>& table = file.Table();
    const std::size_t n = EntriesBeforeEnd(table);
    for (std::size_t i = 0; i < n; ++i) {
        // All sizes are tested before any span, so a file with both problems is reported as
        // BlockTooLarge.
        if (!procedures::BlockSizeRestorable(table[i].m_kind, table[i].m_length))
            return RestoreFileProblem::BlockTooLarge;
    }
    // The table's lengths lie outside the CRC: a block that runs past the end
    // of the file refuses the whole file rather than sending part of it.
    const std::vector<BakBlockSpan> spans = file.BlockSpans();
    for (std::size_t i = 0; i < n && i < spans.size(); ++i) {
        if (reader.Check(spans[i]) != bak::kOk) return RestoreFileProblem::NotReadInFull;
    }
    return RestoreFileProblem::None;
}

RestoreFileProblem V1Problem(const CBakFileV1& file, const BakBlockReader& reader) noexcept {
    // Any nonzero logo flag counts as present, but the settings flag must be exactly 1: a 2 there
    // means no settings. RestoreV1 tests the same conditions; if the two drift apart, the early
    // answer no longer matches the restore.
    if (file.LogoPresent() != 0 && reader.Check(file.LogoSpan()) != bak::kOk)
        return RestoreFileProblem::NotReadInFull;
    if (file.SettingsPresent() == 1 && reader.Check(file.SettingsSpan()) != bak::kOk)
        return RestoreFileProblem::NotReadInFull;
    return RestoreFileProblem::None;
}

}  // namespace

int RestoreV2(CBakFileV2& file, RestoreResult* record, std::string_view newPassword) noexcept {
    Keep(record, {});
    try {
        // A missing engine is no file problem, so the record stays cleared and only the code
        // tells.
        if (!file.Engine()) return bak::kErrBadArgument;
        platform::File opened = platform::File::OpenRead(file.FileName());
        if (!opened) return FileRefused(record, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
        // This must come before the handle is moved into the reader, and the table is taken from
        // `file` only after it.
        if (file.ReadTableFromFile(opened) != bak::kOk)
            return FileRefused(record, bak::kErrReadFailed, RestoreFileProblem::NotReadInFull);
        // The blocks are read through the handle the table was read with.
        BakBlockReader reader(file, std::move(opened));
        switch (TableProblem(file, reader)) {
            case RestoreFileProblem::BlockTooLarge:
                return FileRefused(record, bak::kErrNotSupported, RestoreFileProblem::BlockTooLarge);
            case RestoreFileProblem::NotReadInFull:
                return FileRefused(record, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
            case RestoreFileProblem::None:
                break;
        }

        procedures::CBakFileV2Restore restore;
        const std::vector<ContentEntry>& table = file.Table();
        std::vector<ByteString> blocks;
        bool commonName = false;
        const std::vector<BakBlockSpan> spans = file.BlockSpans();
        const std::size_t n = EntriesBeforeEnd(table);
        for (std::size_t i = 0; i < n; ++i) {
            ByteString block;
            // Every block is read before the first is sent: a read that fails
            // refuses the whole file rather than sending empty or zero-filled blocks.
            if (reader.Read(spans[i], block) != bak::kOk)
                return FileRefused(record, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
            // `restore` exists before the loop because its answer here feeds Configure below. Each
            // network-settings block is asked, and one yes is enough.
            if (table[i].m_kind == bak::kKindPrinterSettings &&
                table[i].m_subId == bak::kSubIdNetworkSettings && restore.CommonNameFlagOf(i, block)) {
                commonName = true;
            }
            blocks.push_back(std::move(block));
        }

        restore.Setup(file.Engine(), file.ProgressCallback(), file.UserValue(), file.ProgressStart(),
                      file.ProgressEnd());
        restore.Configure(file.PrinterSettings(), file.PasswordText(), commonName);
        restore.SetNewPassword(std::string(newPassword));
        const int r = restore.Run(table, blocks);
        // Stored whatever code the run returned, so a failed run sets it too.
        file.SetRestoredPassword(restore.ResultText());
        Keep(record, restore.Result());
        return r;
    } catch (...) {
        // Running out of memory while reading also ends here, with the printer's code. The record
        // is then still the cleared one, even when the exception came out of Run.
        return bak::kErrPrinterFailed;
    }
}

int RestoreV1(CBakFileV1& file, RestoreResult* record) noexcept {
    Keep(record, {});
    try {
        if (!file.Engine()) return bak::kErrBadArgument;
        platform::File opened = platform::File::OpenRead(file.FileName());
        if (!opened) return FileRefused(record, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
        BakBlockReader reader(file, std::move(opened));

        // Every block is read before the first is sent.
        std::vector<ByteString> blocks;
        // `parts[i]` names what `blocks[i]` is, so the two must grow in pairs. A file with
        // settings alone has them at index 0, where a file with both has the logo.
        std::vector<procedures::RestorePart> parts;
        if (file.LogoPresent() != 0) {
            ByteString logo;
            const int r = reader.Read(file.LogoSpan(), logo);
            // The reader's own code is passed on, where RestoreV2 answers kErrDamagedFile for a
            // failed block read.
            if (r != bak::kOk) return FileRefused(record, r, RestoreFileProblem::NotReadInFull);
            blocks.push_back(std::move(logo));
            parts.push_back(procedures::RestorePart::Logo);
        }
        if (file.SettingsPresent() == 1) {
            ByteString settings;
            const int r = reader.Read(file.SettingsSpan(), settings);
            if (r != bak::kOk) return FileRefused(record, r, RestoreFileProblem::NotReadInFull);
            blocks.push_back(std::move(settings));
            parts.push_back(procedures::RestorePart::PrinterSettings);
        }

        procedures::CBakFileV1Restore restore;
        restore.Setup(file.Engine(), file.ProgressCallback(), file.UserValue(), file.ProgressStart(),
                      file.ProgressEnd());
        const int r = restore.Run(blocks, parts);
        Keep(record, restore.Result());
        return r;
    } catch (...) {
        return bak::kErrPrinterFailed;
    }
}

int RestoreV2(CBakFileV2& file) noexcept {
    return RestoreV2(file, nullptr);
}

int RestoreV1(CBakFileV1& file) noexcept {
    return RestoreV1(file, nullptr);
}

namespace procedures {

// The limit is inclusive: a settings block of exactly kMaxSettingsBlockBytes passes, one byte more
// does not. Other kinds pass at any length.
bool BlockSizeRestorable(std::uint8_t kind, std::uint64_t length) noexcept {
    // The module parses a printer-settings block to put the administrator
    // password in: it takes none larger than it can work on.
    return kind != bak::kKindPrinterSettings || length <= device::kMaxSettingsBlockBytes;
}

RestoreFileProblem CheckFileForRestore(const CBakFileManager& manager, const IBakFile* file) noexcept {
    try {
        // Must stay ahead of the comparisons: a null `file` would equal a null V2() and be
        // dereferenced.
        if (!file) return RestoreFileProblem::NotReadInFull;
        if (const CBakFileV2* v2 = manager.V2(); file == v2) {
            // Checks the table the file object already holds, without reading it again; the file
            // may change before the restore, which is why RestoreV2 repeats the check.
            const BakBlockReader reader(*v2);
            return TableProblem(*v2, reader);
        }
        if (const CBakFileV1* v1 = manager.V1(); file == v1) {
            const BakBlockReader reader(*v1);
            return V1Problem(*v1, reader);
        }
        return RestoreFileProblem::NotReadInFull;
    } catch (...) {
        return RestoreFileProblem::NotReadInFull;
    }
}

int RestoreOpenedFile(const CBakFileManager& manager, IBakFile* file, RestoreResult& result,
                      std::string_view newPassword) noexcept {
    result = {};
    // The version is told by pointer identity with the manager's objects, so a file opened
    // elsewhere gets kErrBadArgument. `newPassword` has no effect on a version-1 file.
    if (file && file == manager.V2()) return RestoreV2(*manager.V2(), &result, newPassword);
    if (file && file == manager.V1()) return RestoreV1(*manager.V1(), &result);
    result.fileProblem = RestoreFileProblem::NotReadInFull;
    return bak::kErrBadArgument;
}

}  // namespace procedures
}  // namespace qnu
