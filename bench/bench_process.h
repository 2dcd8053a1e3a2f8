// Whole programs and memory for the benchmarks that compare qnubak with cat
// and cp, or need the peak memory of one operation: a child process run with
// its standard output on the null device, its time and peak resident memory,
// and this process's own resident memory. Native and Windows alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qnu::bench {

struct ChildResult {
    bool ran = false;
    int exit = -1;
    double seconds = 0;
    std::uint64_t peakBytes = 0;  // the child's peak resident memory
};

// Runs `program` with `args` (UTF-8), its standard output on the null device
// (or this program's when `shareOutput`), and waits for it.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     bool shareOutput = false);

// This program's own path, and the folder separator of the platform.
std::string SelfPath();
inline constexpr char kSeparator =
#if defined(_WIN32)
    '\\';
#else
    '/';
#endif

// This process's resident memory now, and its peak so far.
std::uint64_t ResidentBytes();
std::uint64_t PeakResidentBytes();

// Writes what the system still holds for the disk (natively; under Wine a
// no-op), so that a run that writes a file does not pay for the one before.
void SettleDisk();

}  // namespace qnu::bench
