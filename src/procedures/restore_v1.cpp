#include "procedures/restore_v1.h"

namespace qnu::procedures {

int CBakFileV1Restore::Run(const std::vector<ByteString>& blocks,
                           const std::vector<RestorePart>& parts) noexcept {
    m_result = RestoreResult{};
    m_result.partsTotal = static_cast<int>(blocks.size());
    if (blocks.empty()) return kRestoreBadArgument;
    const int step = (m_progressEnd - m_progressStart) / static_cast<int>(blocks.size());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const int r = SendBlock(blocks[k], kV1SendTimeoutMs);
        if (r != kRestoreOk) {
            const RestorePart part = k < parts.size() ? parts[k] : RestorePart::PrinterSettings;
            NoteFailure(part, part == RestorePart::Logo ? 0 : 1, m_lastFault);
            return r;
        }
        m_result.NoteTaken(k < parts.size() ? parts[k] : RestorePart::PrinterSettings);
        ReportProgress(m_progressStart + static_cast<int>(k) * step);
    }
    return kRestoreOk;
}

}  // namespace qnu::procedures
