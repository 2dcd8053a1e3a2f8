// JSON settings blocks as the tool shows and compares them: recognising the
// JSON settings command (function 0x32, parameter 0x00, long form) and its
// JSON text, parsing hostile JSON safely, pretty-printing, and comparing two
// documents member by member (with the core's comparison).
#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_bytes.h"
#include "device/json_diff.h"

namespace qnu::qnubak {

// The JSON text of a JSON settings command. False with `why` when the block is
// not one (prefix, function or parameter byte differ, or the length field does
// not count exactly the bytes after it).
bool SettingsCommandText(std::string_view block, std::string_view* text, std::string* why);
// The same check from the block's command header (its first 9 bytes: 1D 38 49,
// the 4-byte length, 32 00; fewer when the block is shorter) and its length alone.
bool FramedAsSettingsCommand(std::string_view head, std::uint64_t blockLength, std::string* why);
// The command for a JSON text.
std::string MakeSettingsCommand(std::string_view text);

// Parses one JSON value; trailing white space and zero bytes are allowed.
// Nesting is bounded (device::kMaxJsonNesting), so hostile input fails cleanly.
bool ParseJson(std::string_view text, picojson::value* out, std::string* why);

// Two spaces per level, members in name order, a line end at the end.
std::string PrettyJson(const picojson::value& value);
// On one line, as the module writes JSON.
std::string CompactJson(const picojson::value& value);

// Documents are compared by the core's comparison (device/json_diff.h), the
// one the module's restore question uses.
using device::DiffJson;
using device::JsonChange;

}  // namespace qnu::qnubak
