/*
 * Runs a whole restore for one file object: opens the file, reads the blocks into memory, hands
 * them to a restore object and stores the outcome back in the file object. RestoreV2 takes its
 * blocks from the content table, checks settings sizes and looks for a common name before Setup,
 * Configure and Run. RestoreV1 has at most two blocks, logo and settings, and needs only Setup and
 * Run. Exceptions end in kErrPrinterFailed, since both functions are noexcept.
 */
#include "procedures/restore.h"

#include <utility>
#include <vector>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "device/json_parser.h"
#include "platform/file.h"
#include "procedures/restore_v1.h"
#include "procedures/restore_v2.h"

namespace qnu {

using procedures::RestoreFileProblem;

namespace {

// The restore stops at the file, before anything is sent: `code`, and the
// record says why.
int FileRefused(CBakFile& file, int code, RestoreFileProblem problem) noexcept {
    procedures::RestoreResult result;
    result.fileProblem = problem;
    file.SetRestoreResult(result);
    return code;
}

}  // namespace

int RestoreV2(CBakFileV2& file) noexcept {
    // Drops the record of an earlier restore, so that a return before Run, such as the one for a
    // missing engine, cannot leave old results standing.
    file.SetRestoreResult({});
    try {
        if (!file.Engine()) return bak::kErrBadArgument;
        platform::File opened = platform::File::OpenRead(file.FileName());
        if (!opened) return FileRefused(file, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
        if (file.ReadTableFromFile(opened) != bak::kOk)
            return FileRefused(file, bak::kErrReadFailed, RestoreFileProblem::NotReadInFull);
        // The blocks are read through the handle the table was read with.
        BakBlockReader reader(file, std::move(opened));

        procedures::CBakFileV2Restore restore;
        const std::vector<ContentEntry>& table = file.Table();
        std::vector<ByteString> blocks;
        bool commonName = false;
        const std::vector<BakBlockSpan> spans = file.BlockSpans();
        // The sizes come from the table alone, so an oversized settings block is refused before
        // the memory for any block is taken.
        for (const ContentEntry& entry : table) {
            if (entry.m_kind == bak::kKindEndMarker && entry.m_subId == 0) break;
            if (entry.m_kind == bak::kKindPrinterSettings && entry.m_length > device::kMaxSettingsBlockBytes) {
                return FileRefused(file, procedures::kRestoreBlockTooLarge, RestoreFileProblem::BlockTooLarge);
            }
        }
        // Each entry before the end marker adds exactly one block, so blocks[i] belongs to
        // table[i]; Run relies on this match. Skipping an entry here would shift all later blocks.
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].m_kind == bak::kKindEndMarker && table[i].m_subId == 0) break;
            ByteString block;
            // Every block is read before the first is sent: a table whose
            // lengths run past the end of the file (they are outside the CRC),
            // or a read that fails, refuses the whole file rather than sending
            // empty or zero-filled blocks.
            if (reader.Read(spans[i], block) != bak::kOk)
                return FileRefused(file, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
            // The parse made here is kept under index i and found again in Run by the block's
            // address and size; if the move below changed the address, the block would simply be
            // parsed again.
            if (table[i].m_kind == bak::kKindPrinterSettings &&
                table[i].m_subId == bak::kSubIdNetworkSettings && restore.CommonNameFlagOf(i, block)) {
                commonName = true;
            }
            blocks.push_back(std::move(block));
        }

        restore.Setup(file.Engine(), file.ProgressCallback(), file.UserValue(), file.ProgressStart(),
                      file.ProgressEnd());
        restore.Configure(file.PrinterSettings(), file.PasswordText(), commonName);
        const int r = restore.Run(table, blocks);
        // Both values are handed over whatever r is, so a failed run still reports how far it
        // came.
        file.SetRestoredPassword(restore.ResultText());
        file.SetRestoreResult(restore.Result());
        return r;
    } catch (...) {
        return bak::kErrPrinterFailed;
    }
}

int RestoreV1(CBakFileV1& file) noexcept {
    file.SetRestoreResult({});
    try {
        if (!file.Engine()) return bak::kErrBadArgument;
        platform::File opened = platform::File::OpenRead(file.FileName());
        if (!opened) return FileRefused(file, bak::kErrDamagedFile, RestoreFileProblem::NotReadInFull);
        BakBlockReader reader(file, std::move(opened));

        // Every block is read before the first is sent.
        std::vector<ByteString> blocks;
        // Runs parallel to `blocks`: without a logo the settings are blocks[0], and only this list
        // tells Run what that block is.
        std::vector<procedures::RestorePart> parts;
        if (file.LogoPresent() != 0) {
            ByteString logo;
            const int r = reader.Read(file.LogoSpan(), logo);
            if (r != bak::kOk) return FileRefused(file, r, RestoreFileProblem::NotReadInFull);
            blocks.push_back(std::move(logo));
            parts.push_back(procedures::RestorePart::Logo);
        }
        if (file.SettingsPresent() == 1) {
            ByteString settings;
            const int r = reader.Read(file.SettingsSpan(), settings);
            if (r != bak::kOk) return FileRefused(file, r, RestoreFileProblem::NotReadInFull);
            blocks.push_back(std::move(settings));
            parts.push_back(procedures::RestorePart::PrinterSettings);
        }

        procedures::CBakFileV1Restore restore;
        restore.Setup(file.Engine(), file.ProgressCallback(), file.UserValue(), file.ProgressStart(),
                      file.ProgressEnd());
        // With neither part present `blocks` is empty, and Run answers kRestoreBadArgument without
        // sending.
        const int r = restore.Run(blocks, parts);
        file.SetRestoreResult(restore.Result());
        return r;
    } catch (...) {
        return bak::kErrPrinterFailed;
    }
}

}  // namespace qnu
