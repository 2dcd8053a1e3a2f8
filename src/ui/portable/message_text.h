// Message texts of the module's message tables, for the commands and for the
// tools that report the same things: a message of a language manager's
// message table, or the built-in English text when the table lacks it; and
// the filling of format texts with their arguments.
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

namespace qnu::ui {

// The message `id` of `texts` (an own text of the module from its own
// section), or `builtIn` when the table lacks it (a message the file has with
// an empty text stays empty).
std::u16string MessageText(const lang::CLangResMgr& texts, std::int32_t id, std::u16string_view builtIn = {});

// `format` with each "%s" (or "%ls", "%S") replaced by the next argument.
std::u16string FillFormat(std::u16string_view format, std::initializer_list<std::u16string_view> arguments);

}  // namespace qnu::ui
