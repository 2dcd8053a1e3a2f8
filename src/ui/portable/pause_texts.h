// The restore question says how long the printer will be given when the
// pauses a file prescribes are long (a large logo on a network connection is
// paced at minutes per megabyte), so that a long wait is known before it
// starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bakfile/bak_file_manager.h"
#include "host_interface/host_interface.h"
#include "lang/lang_res_mgr.h"

namespace qnu::ui {

// Pauses up to this long are not mentioned: every restore keeps about a minute.
inline constexpr std::uint64_t kLongPausesMs = 3 * 60 * 1000;

// "5 h 41 min" or "7 min", minutes rounded up.
std::u16string DurationText(const lang::CLangResMgr& texts, std::uint64_t ms);

// A blank line and the paragraph for the question, when `file` (opened by
// `manager`) prescribes more than kLongPausesMs on the connection `context`
// describes; empty otherwise.
std::u16string PausesParagraph(const lang::CLangResMgr& texts, const CBakFileManager& manager,
                               const IBakFile* file, const host::PluginContext* context);

}  // namespace qnu::ui
