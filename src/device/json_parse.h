// ParseJsonValue: the one JSON parse of the project, picojson's with a guard.
//
// picojson's parser recurses once per nesting level and bounds only arrays;
// objects nested deeply enough overflow the stack of the thread that parses
// them, and copying, writing and destroying such a value recurse as deeply
// again. Every JSON text from outside (backup blocks, the printer's replies,
// the host's documents, files given to the tool) is parsed here, so that no
// value deeper than kMaxJsonNesting exists anywhere. Otherwise the text is
// taken as picojson takes it: the bytes of strings pass through as they are,
// valid UTF-8 or not.
//
//   picojson::value v;
//   std::string why;
//   if (!device::ParseJsonValue(text, v, &why)) ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <picojson.h>

namespace qnu::device {

// Objects and arrays nested deeper than this are refused. The printer's
// documents nest a handful of levels; at this depth the parse, a copy and the
// destruction of a value still take well under 1 MiB of stack in every build,
// the address-sanitizer one included.
inline constexpr std::size_t kMaxJsonNesting = 512;

// The deepest nesting of objects and arrays in `text` outside its strings,
// counted until it passes `limit`.
[[nodiscard]] std::size_t JsonNestingDepth(std::string_view text, std::size_t limit) noexcept;

// Parses the one JSON value at the start of `text`. True with the value in
// `out` and, when asked, the number of bytes the value took in `*consumed`
// (what follows it is the caller's to judge). False for a syntax error,
// nesting deeper than kMaxJsonNesting, a number beyond the range of a double or
// exhausted memory: `out` is null and `*error`, when asked, says which.
[[nodiscard]] bool ParseJsonValue(std::string_view text, picojson::value& out, std::string* error = nullptr,
                                  std::size_t* consumed = nullptr) noexcept;

}  // namespace qnu::device
