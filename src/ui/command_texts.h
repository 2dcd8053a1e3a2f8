// The message texts of the Backup, Restore and JSON-export commands and of
// their dialogs (identifiers and built-in English texts: lang/module_texts.h):
// a message of a language manager's message table, or the built-in text when
// the language file lacks it; and the filling of the format texts (messages 9
// and 16, block 102) with their arguments.
//
// Format texts come from language files, which are outside input: only "%s"
// (also written "%ls" or "%S") takes an argument and "%%" gives "%"; any other
// "%" sequence stays as written, and a "%s" beyond the arguments becomes empty,
// so no file can make the formatting read what it was not given.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/lang_res_mgr.h"
#include "lang/module_texts.h"

namespace qnu::ui {

// The message `id` of `texts`, or `builtIn` when the table lacks it (a
// message the file has with an empty text stays empty).
std::u16string MessageText(const lang::CLangResMgr& texts, std::int32_t id, std::u16string_view builtIn = {});

// Messages 200 to 202 joined by "\n"; the built-in text when all three are missing.
std::u16string NotConfirmedText(const lang::CLangResMgr& texts);

// `format` with each "%s" (or "%ls", "%S") replaced by the next argument.
std::u16string FillFormat(std::u16string_view format, std::initializer_list<std::u16string_view> arguments);

}  // namespace qnu::ui
