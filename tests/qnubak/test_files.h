// A folder of files for one test, with UTF-8 paths as the command line takes them.
#pragma once

#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace qnu::test {

class Files {
public:
    // Writes the bytes to `name` in the folder; returns its path.
    std::string Put(std::string_view name, std::string_view bytes) const;
    std::string Path(std::string_view name) const;
    std::string Read(std::string_view name) const;

private:
    TempDir m_dir;
};

}  // namespace qnu::test
