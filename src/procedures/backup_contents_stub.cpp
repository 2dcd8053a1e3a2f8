// Placeholder until the content sources exist: nothing is stored, every
// content is "not supported".
#include "procedures/backup_contents.h"

namespace qnu {

void CBakFileV2Backup::SetSource(int, std::intptr_t) noexcept {}

int CBakFileV2Backup::GetContent(int, int, ByteString& out) noexcept {
    out.clear();
    return bak::kErrNotSupported;
}

}  // namespace qnu
