// The backup procedure of a version-2 file: gathers every content into the
// file's in-memory image and completes it (CBakFileV2::CompleteImage).
// CBakFileV2::Backup calls it.
#pragma once

namespace qnu {

class CBakFileV2;

// 0 success, otherwise the code of the step that failed.
[[nodiscard]] int BackupV2(CBakFileV2& file) noexcept;

}  // namespace qnu
