// The message texts of the Backup, Restore and JSON-export commands and of
// their dialogs (identifiers and built-in English texts: lang/module_texts.h;
// the lookup and the safe filling of format texts: ui/portable/message_text.h).
#pragma once

#include <string>

#include "bakfile/restore_result.h"
#include "lang/lang_res_mgr.h"
#include "lang/module_texts.h"
#include "ui/portable/backup_texts.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

// Messages 200 to 202 joined by "\n"; the built-in text when all three are missing.
std::u16string NotConfirmedText(const lang::CLangResMgr& texts);

// Why a restore failed, from its result record: that it stopped at the file
// before sending anything, or how which part failed, then how many parts the
// printer took. Empty when the record names neither.
// Whether the parts the printer took still stay applied, or a put-back of the
// snapshot was sent over them since.
enum class TakenParts { StayApplied, PutBackSent };
std::u16string RestoreFailureText(const lang::CLangResMgr& texts, const procedures::RestoreResult& result,
                                  TakenParts taken = TakenParts::StayApplied);

}  // namespace qnu::ui
