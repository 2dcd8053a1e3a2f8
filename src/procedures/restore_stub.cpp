// Placeholder until the restore procedures exist.
#include "procedures/restore.h"

#include "qnu/bak_file.h"

namespace qnu {

int RestoreV2(CBakFileV2&) noexcept {
    return bak::kErrNotSupported;
}
int RestoreV1(CBakFileV1&) noexcept {
    return bak::kErrNotSupported;
}

}  // namespace qnu
