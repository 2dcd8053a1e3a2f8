// What the Restore command says after a restore that did not complete,
// below the failure itself (messages 6, 15 and why): what the printer holds
// now, by the names of the parts it took, where the safety snapshot is and
// how to put it back later, or how the put-back went. From the module's
// message table of `texts`, the built-in English where it lacks a message.
#pragma once

#include <string>
#include <string_view>

#include "bakfile/restore_result.h"
#include "lang/lang_res_mgr.h"
#include "procedures/restore_session.h"

namespace qnu::ui {

// A part's name as the failure texts give it (messages 340 to 344).
std::u16string RestorePartName(const lang::CLangResMgr& texts, procedures::RestorePart part);

// The parts of which the printer took a block, by name, ", " between and
// message 440 before the last, in the order of RestorePart.
std::u16string TakenPartNames(const lang::CLangResMgr& texts, const procedures::RestoreResult& result);

// The paragraphs after the failure for a report that ended PartlyRestored,
// PutBack, PutBackNotBack, PutBackNotConfirmed or PutBackFailed (empty for
// the others). `snapshotExists`: the snapshot file is there now (its path is
// named only then).
std::u16string RestoreEndText(const lang::CLangResMgr& texts, const procedures::RestoreReport& report,
                              bool snapshotExists);

}  // namespace qnu::ui
