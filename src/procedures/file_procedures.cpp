/*
 * Hands out one constant table of the backup and restore functions, which CreateBakFileManager
 * passes to its manager.
 */
#include "procedures/file_procedures.h"

#include "procedures/backup.h"
#include "procedures/restore.h"

namespace qnu::procedures {

const BakFileProcedures& FileProcedures() noexcept {
    static constexpr BakFileProcedures kProcedures{&BackupV2, &RestoreV2, &RestoreV1};
    return kProcedures;
}

}  // namespace qnu::procedures
