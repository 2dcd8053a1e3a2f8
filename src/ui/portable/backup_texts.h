// The paragraph a failed backup shows after message 2, from the backup's
// result record, through the module's message table and safe filler.
#pragma once

#include <span>
#include <string>

#include "bakfile/backup_result.h"
#include "bakfile/content_entry.h"
#include "lang/lang_res_mgr.h"

namespace qnu::ui {

// Why a backup failed: which part could not be gathered and how (who
// answered what), the logo file that cannot be used, or the file that could
// not be saved. Empty when the record names no part.
std::u16string BackupFailureText(const lang::CLangResMgr& texts, const procedures::BackupResult& result);

// The options of a backup that were ticked, each with its name as the screen
// shows it (empty: not ticked).
struct TickedOptions {
    std::u16string printerSettings;
    std::u16string webContents;
    std::u16string certificate;  // with the certificate chosen, e.g. "Certificate (Certificate 2)"
};

// After message 3: each ticked option that the saved file's table holds no
// block of, and why. Empty when the file holds every one.
std::u16string BackupLeftOutText(const lang::CLangResMgr& texts, const TickedOptions& ticked,
                                 std::span<const ContentEntry> table);

}  // namespace qnu::ui
