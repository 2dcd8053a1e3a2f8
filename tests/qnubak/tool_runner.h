// Runs the built qnubak program as a user would: arguments, bytes on standard
// input, and back its exit status and both output streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qnu::test {

struct ToolResult {
    int exit = -1;  // the exit status; -1 when it did not exit normally
    std::string out, err;
};

ToolResult RunQnubak(const std::vector<std::string>& args, std::string_view input = {});
// The same with standard output opened for appending, after `before`.
ToolResult RunQnubakAppending(const std::vector<std::string>& args, std::string_view before);

}  // namespace qnu::test
