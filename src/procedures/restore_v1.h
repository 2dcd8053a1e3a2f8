// CBakFileV1Restore: writes the blocks of a version-1 BAK file (logo data,
// then printer settings) to the printer exactly as stored. Nothing is read
// back and no reply is awaited.
#pragma once

#include <vector>

#include "procedures/restore_base.h"

namespace qnu::procedures {

inline constexpr std::uint32_t kV1SendTimeoutMs = 1000;

class CBakFileV1Restore : public BakFileRestore {
public:
    // Sends each block in order, reporting progress after each one. 0; -1 no
    // blocks; the first failing send's result otherwise. `parts` names the
    // blocks for the result record (printer settings where it is shorter).
    [[nodiscard]] virtual int Run(const std::vector<ByteString>& blocks,
                                  const std::vector<RestorePart>& parts = {}) noexcept;
};

}  // namespace qnu::procedures
