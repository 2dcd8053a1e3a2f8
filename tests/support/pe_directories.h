// The export and import directories of a 32-bit PE file, read from the file
// itself (not through the loader), every read bounds-checked.
#pragma once

#include <set>
#include <string>

namespace qnu::test {

struct PeDirectories {
    bool valid = false;
    std::set<std::string> exports;  // exported names
    std::set<std::string> imports;  // names of the imported DLLs, as written
};

PeDirectories ReadPeDirectories(const std::wstring& path);

}  // namespace qnu::test
