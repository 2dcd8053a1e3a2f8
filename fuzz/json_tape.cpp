// JsonTape against CJSONParser on hostile text: the two documents must read
// every text alike (acceptance, string lookups, serialized bytes, data dump).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/json_readings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!(qnu::test::ReadThroughTape(text) == qnu::test::ReadThroughParser(text))) std::abort();
    return 0;
}
