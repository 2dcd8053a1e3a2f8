// Paths into the JSON of the simulated printer and the host's documents:
// member names separated by "/", from the root object downwards.
#pragma once

#include <picojson.h>

#include <string_view>

namespace qnu::sim {

// The value at `path` ("Setting/NwDevInfo/AdminId"); null when a name is
// empty or missing, or a value on the way is not an object.
const picojson::value* FindJsonPath(const picojson::object& root, std::string_view path);
picojson::value* FindJsonPath(picojson::object& root, std::string_view path);

}  // namespace qnu::sim
