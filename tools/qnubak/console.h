// The tool's edge to its process: arguments, standard streams and messages.
// Both streams are binary on every platform, so block bytes, plaintexts and
// text output are the same on Linux and Windows (LF line ends).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qnu::qnubak {

// Exit status of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNo = 1;     // a negative answer: invalid, differs, unsuitable
inline constexpr int kExitError = 2;  // usage or I/O error

// The tool proper; `args` are UTF-8, the program name first.
int Run(const std::vector<std::string>& args);

// All of standard input. False on a read error.
bool ReadStandardInput(std::string* out);
// Writes the bytes exactly and flushes; false when they could not be written.
[[nodiscard]] bool WriteStandardOutput(std::string_view bytes);
// "qnubak: <text>" and a line end on standard error.
void Message(std::string_view text);

// A path given on the command line (UTF-8) as the platform layer takes it.
std::u16string PathArgument(std::string_view utf8);

}  // namespace qnu::qnubak
