/*
 * Supplies the dump root from an environment variable read afresh on every call.
 */
#include <cstdlib>

#include "diag/debug_log.h"
#include "platform/text.h"

namespace qnu::diag {

std::u16string SharedDataFolder() {
    const char* root = std::getenv("QNU_DUMP_ROOT");
    return Utf8ToWide(root && *root ? root : "/var/tmp");
}

}  // namespace qnu::diag
