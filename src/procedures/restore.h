// The restore procedures: write the contents of an opened BAK file back to the
// printer. CBakFileV2::Restore and CBakFileV1::Restore call them without a
// record; the module's own command passes one (procedures/file_procedures.h).
#pragma once

#include <string_view>

#include "bakfile/restore_result.h"

namespace qnu {

class CBakFileV1;
class CBakFileV2;

// `result`, when given, receives what the printer took and which part failed
// how. A file the restore refuses before sending anything gives the file
// classes' codes (a block above the size rule: "not supported"), and the
// record says why.
// `newPassword`: see CBakFileV2Restore::SetNewPassword.
[[nodiscard]] int RestoreV2(CBakFileV2& file, procedures::RestoreResult* result,
                            std::string_view newPassword = {}) noexcept;
[[nodiscard]] int RestoreV1(CBakFileV1& file, procedures::RestoreResult* result) noexcept;

// The file objects' entries: no record.
[[nodiscard]] int RestoreV2(CBakFileV2& file) noexcept;
[[nodiscard]] int RestoreV1(CBakFileV1& file) noexcept;

}  // namespace qnu
