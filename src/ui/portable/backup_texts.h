// The paragraph a failed backup shows after message 2, from the backup's
// result record, through the module's message table and safe filler.
#pragma once

#include <string>

#include "bakfile/backup_result.h"
#include "lang/lang_res_mgr.h"

namespace qnu::ui {

// Why a backup failed: which part could not be gathered and how (who
// answered what), the logo file that cannot be used, or the file that could
// not be saved. Empty when the record names no part.
std::u16string BackupFailureText(const lang::CLangResMgr& texts, const procedures::BackupResult& result);

}  // namespace qnu::ui
