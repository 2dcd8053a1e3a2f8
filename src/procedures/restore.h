// The restore procedures: write the contents of an opened BAK file back to the
// printer. CBakFileV2::Restore and CBakFileV1::Restore call them.
#pragma once

namespace qnu {

class CBakFileV1;
class CBakFileV2;

[[nodiscard]] int RestoreV2(CBakFileV2& file) noexcept;
[[nodiscard]] int RestoreV1(CBakFileV1& file) noexcept;

}  // namespace qnu
