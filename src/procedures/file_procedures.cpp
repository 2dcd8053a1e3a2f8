/*
 * Gives file objects one shared table of backup and restore entry points.
 */
#include "procedures/file_procedures.h"

#include "procedures/backup.h"
#include "procedures/restore.h"

namespace qnu::procedures {

const BakFileProcedures& FileProcedures() noexcept {
    // The casts pick the overloads without a record or new password.
    static constexpr BakFileProcedures kProcedures{&BackupV2, static_cast<int (*)(CBakFileV2&) noexcept>(&RestoreV2),
                                                  static_cast<int (*)(CBakFileV1&) noexcept>(&RestoreV1)};
    return kProcedures;
}

}  // namespace qnu::procedures
