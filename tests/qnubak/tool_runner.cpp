/*
 * Starts the tool as a child process with its three standard streams tied to files in a temporary
 * folder, waits for it to end, then reads the output files back. Both public functions go through
 * Run and differ in whether standard output is truncated or appended to. The folder lasts only for
 * the call, so the result holds copies of the text.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

extern char** environ;

namespace qnu::test {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

ToolResult Run(const std::vector<std::string>& args, std::string_view input, bool append,
               std::string_view before) {
    // Files rather than pipes: no deadlock whatever the tool writes or reads.
    TempDir streams;
    const std::filesystem::path dir(streams.Path());
    const std::string in = (dir / "stdin").string(), out = (dir / "stdout").string(),
                      err = (dir / "stderr").string();
    std::ofstream(in, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    // Must be written before the start: with O_APPEND the tool's output lands after it, and the
    // result then begins with `before`.
    std::ofstream(out, std::ios::binary).write(before.data(), static_cast<std::streamsize>(before.size()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = {QNUBAK_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which must not change from here until the
    // spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    ToolResult result;
    pid_t pid = 0;
    if (posix_spawn(&pid, QNUBAK_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        // The exit stays -1, and the reason reaches the tests that print err.
        result.err = "cannot start " QNUBAK_PATH;
        return result;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Tries again when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) result.exit = WEXITSTATUS(status);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    return result;
}

}  // namespace

ToolResult RunQnubak(const std::vector<std::string>& args, std::string_view input) {
    return Run(args, input, false, {});
}

ToolResult RunQnubakAppending(const std::vector<std::string>& args, std::string_view before) {
    return Run(args, {}, true, before);
}

}  // namespace qnu::test
