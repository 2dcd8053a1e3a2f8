#include "procedures/restore_v1.h"

namespace qnu::procedures {

int CBakFileV1Restore::Run(const std::vector<ByteString>& blocks) noexcept {
    if (blocks.empty()) return kRestoreBadArgument;
    const int step = (m_progressEnd - m_progressStart) / static_cast<int>(blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const int r = SendBlock(blocks[k], kV1SendTimeoutMs);
        if (r != kRestoreOk) return r;
        ReportProgress(m_progressStart + static_cast<int>(k) * step);
    }
    return kRestoreOk;
}

}  // namespace qnu::procedures
