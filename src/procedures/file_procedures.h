// The procedures as the file objects run them: the table to hand to a
// CBakFileManager, or to a CBakFileV1 / CBakFileV2 made directly, whose
// Backup and Restore are to reach the printer.
#pragma once

#include "bakfile/bak_file_procedures.h"

namespace qnu::procedures {

const BakFileProcedures& FileProcedures() noexcept;

}  // namespace qnu::procedures
