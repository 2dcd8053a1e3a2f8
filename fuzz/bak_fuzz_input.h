// What the BAK file fuzz targets share: the file objects read paths, not
// memory, so each input goes to a file of this process's own first; and the
// checks every answer must pass.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/text.h"

namespace qnu::fuzz {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Success or one of the file objects' own result codes.
inline bool IsFileCode(int r) {
    return r <= 0 && r >= -8;
}

// /tmp/fuzz_<target>_<pid>.bak, so parallel fuzzing jobs do not share a file.
inline std::u16string InputPath(std::string_view target) {
    return Utf8ToWide("/tmp/fuzz_" + std::string(target) + "_" + std::to_string(getpid()) + ".bak");
}

[[nodiscard]] inline bool WriteInput(const std::u16string& path, const std::uint8_t* data, std::size_t size) {
    return platform::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace qnu::fuzz
