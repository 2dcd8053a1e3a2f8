// The files of one folder, for code that keeps a bounded number of its own
// files there (the safety snapshots before a restore).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qnu::platform {

// The names (not paths) of the plain files directly in `folder`, in no
// particular order; empty when the folder cannot be read.
std::vector<std::u16string> ListFileNames(std::u16string_view folder);

}  // namespace qnu::platform
