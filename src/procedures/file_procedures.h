// The procedures as the file objects run them: the table to hand to a
// CBakFileManager, or to a CBakFileV1 / CBakFileV2 made directly, whose
// Backup and Restore are to reach the printer; and what the module's own
// Restore command asks of an opened file beside its code: whether the
// restore would refuse it, and what the printer took.
#pragma once

#include <cstdint>
#include <string_view>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_procedures.h"
#include "bakfile/restore_result.h"

namespace qnu::procedures {

const BakFileProcedures& FileProcedures() noexcept;

// The one size rule of backup and restore: a block of `kind` and `length`
// bytes that the module may write into a file, and will send from one.
[[nodiscard]] bool BlockSizeRestorable(std::uint8_t kind, std::uint64_t length) noexcept;

// Why a restore of `file`, as `manager` opened it, would stop at the file
// before sending anything (None: it would not): a printer-settings block
// above the size rule, or a block that lies past the end of the file.
[[nodiscard]] RestoreFileProblem CheckFileForRestore(const CBakFileManager& manager,
                                                     const IBakFile* file) noexcept;

// The restore of `file`, as `manager` opened it, with its settings set; what
// the printer took and which part failed how in `result`; the codes of
// IBakFile::Restore. `newPassword`: the administrator password a version-2
// file's network settings are to give the printer (empty: their own).
[[nodiscard]] int RestoreOpenedFile(const CBakFileManager& manager, IBakFile* file, RestoreResult& result,
                                    std::string_view newPassword = {}) noexcept;

}  // namespace qnu::procedures
