// What a restore reads of one JSON text, through each of the module's two
// documents: CJSONParser (picojson's tree) and JsonTape (the flat one the
// restore uses). The two readings of any text must be equal; the tests and
// the differential fuzz target compare them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/document_values.h"
#include "device/json_parser.h"
#include "device/json_tape.h"
#include "diag/debug_log.h"

namespace qnu::test {

struct JsonReading {
    bool accepted = false;
    bool empty = true;
    std::vector<bool> strings;  // a string at each of kJsonReadingPaths
    int serialized = 0;         // Serialize's result, and its text
    std::string text;
    std::string dump;  // the data dump's content

    bool operator==(const JsonReading&) const = default;
};

// The common-name check's path and paths that end early, run on, or have
// empty names.
inline constexpr std::string_view kJsonReadingPaths[] = {
    device::kPathCommonName, device::kPathAdminId, "a", "a/b", "a/b/c", "a/", "a//b", "/a", "", "\xC3\xA9"};

inline JsonReading ReadThroughParser(std::string_view text) {
    JsonReading r;
    device::CJSONParser json;
    r.accepted = json.Parse(text) == device::kJsonOk;
    r.empty = json.Empty();
    std::string value;
    for (std::string_view path : kJsonReadingPaths)
        r.strings.push_back(json.GetString(path, value) == device::kJsonOk);
    ByteString out;
    r.serialized = json.Serialize(out);
    r.text = std::string(out.view());
    r.dump = std::string(diag::CDebugLog::DataDumpContent(json, text.size()).view());
    return r;
}

inline JsonReading ReadThroughTape(std::string_view text) {
    JsonReading r;
    device::JsonTape tape;
    r.accepted = tape.Parse(text);
    r.empty = tape.Empty();
    for (std::string_view path : kJsonReadingPaths) r.strings.push_back(tape.HasString(path));
    ByteString out;
    r.serialized = tape.Serialize(out);
    r.text = std::string(out.view());
    r.dump = std::string(diag::CDebugLog::DataDumpContent(tape, text.size()).view());
    return r;
}

}  // namespace qnu::test
