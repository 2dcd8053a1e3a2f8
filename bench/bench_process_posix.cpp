/*
 * Runs a child with posix_spawn and takes its exit status and peak memory from a single wait4
 * call, timing it from just before the spawn to the end of the wait. This process's own figures
 * are read from /proc, so the code depends on Linux.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "bench_process.h"
#include "bench_workloads.h"

extern char** environ;

namespace qnu::bench {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, bool shareOutput) {
    ChildResult result;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings of `all`, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Takes effect in the child only; this program's standard output stays as it was.
    if (!shareOutput) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = Seconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return result;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return result;
    result.seconds = Seconds() - start;
    // A child ended by a signal gives `ran` false and exit -1, though its time and peak are filled
    // in.
    result.ran = WIFEXITED(status);
    result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux reports ru_maxrss in KiB.
    result.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    return result;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminating zero, so the length comes from `n`.
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

namespace {
// A "Vm…:" line of /proc/self/status, in bytes.
std::uint64_t StatusValue(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::uint64_t kib = 0;
    std::string unit;
    // Compares the first word of each line, colon included; "VmRSS: 2048 kB" gives 2,097,152.
    // Without a match the result is 0.
    while (status >> name) {
        if (name == key) {
            status >> kib;
            return kib * 1024;
        }
        std::getline(status, unit);
    }
    return 0;
}
}  // namespace

std::uint64_t ResidentBytes() {
    return StatusValue("VmRSS:");
}

std::uint64_t PeakResidentBytes() {
    return StatusValue("VmHWM:");
}

void SettleDisk() {
    ::sync();
}

}  // namespace qnu::bench
