// The paragraph the success message of a restore gains from the check of the
// printer after its restart (procedures/read_back.h): that the printer holds
// the file's settings and what was compared, or which settings differ ("path:
// in the file → on the printer now", the first eight, secrets only
// "changed"), or why nothing was checked. From the module's message table of
// `texts`, the built-in English where it lacks a message.
#pragma once

#include <string>

#include "lang/lang_res_mgr.h"
#include "procedures/read_back.h"

namespace qnu::ui {

// What the printer was compared with: the file restored, or the safety
// snapshot put back after a restore that failed.
enum class ReadBackAgainst { File, Snapshot };

// Lines separated by "\n".
std::u16string ReadBackParagraph(const lang::CLangResMgr& texts, const procedures::ReadBackOutcome& outcome,
                                 ReadBackAgainst against = ReadBackAgainst::File);

}  // namespace qnu::ui
