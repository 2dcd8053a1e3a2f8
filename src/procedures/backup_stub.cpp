// Placeholder until the backup procedure exists.
#include "procedures/backup.h"

#include "qnu/bak_file.h"

namespace qnu {

int BackupV2(CBakFileV2&) noexcept {
    return bak::kErrNotSupported;
}

}  // namespace qnu
