// Parse and the path operations of CJSONParser on hostile text. The input is
// a path, a line break, then the JSON text. Besides not crashing, a parsed
// document must serialise to a text that parses back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qnu::device;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view path;
    const auto newline = input.find('\n');
    if (newline != std::string_view::npos && newline <= 64) {
        path = input.substr(0, newline);
        input.remove_prefix(newline + 1);
    }

    CJSONParser json;
    if (json.Parse(input) != kJsonOk) {
        if (!json.Empty()) std::abort();
        return 0;
    }
    qnu::ByteString first;
    if (json.Serialize(first) == kJsonOk) {
        CJSONParser again;
        qnu::ByteString second;
        if (again.Parse(first) != kJsonOk || again.Serialize(second) != kJsonOk || !(first == second))
            std::abort();
    }

    std::string text;
    std::size_t count = 0;
    (void)json.GetString(path, text);
    (void)json.GetArrayCount(path, count);
    for (std::size_t i = 0; i < count && i < 4; ++i) (void)json.GetArrayItemString(path, i, path, text);
    (void)json.SetString(path, "value");
    (void)json.AddString(path, text);
    (void)json.AddString(std::string(path) + "/x", "y");
    (void)json.Remove(path);
    qnu::ByteString out;
    (void)json.Serialize(out);
    return 0;
}
