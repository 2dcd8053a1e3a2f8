/*
 * Checks that each given file opens and prints one result line for each, in the order given. The
 * lines are collected and written together at the end, while warnings go to standard error as they
 * are found. The status is the worst result of all files.
 */
#include <algorithm>

#include "bak_access.h"
#include "bak_inspect.h"
#include "commands.h"
#include "console.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

std::string Blocks(std::uint32_t n) {
    return std::to_string(n) + (n == 1 ? " block" : " blocks");
}

}  // namespace

int RunVerify(const VerifyOptions& options) {
    int status = kExitOk;
    std::string out;
    for (const std::string& file : options.files) {
        const std::u16string path = PathArgument(file);
        std::string why;
        ModuleFile module;
        ModuleFile::Opened opened = module.Open(path, &why);
        if (opened == ModuleFile::Opened::CannotRead) {
            out += file + ": cannot be read: " + RefusalSentence(ui::RestoreRefusal::CannotRead) + " (" +
                   ReadProblem(path, why) + ")\n";
            status = kExitError;
            continue;
        }
        const BakReport report = Describe(module);
        if (opened == ModuleFile::Opened::Yes) {
            out += file + ": ok (version " + std::to_string(module.Version()) + ", " +
                   Blocks(module.BlockCount()) + ")\n";
            for (const std::string& w : report.warnings) Message(file + ": warning: " + w);
        } else {
            // Needs at least one entry in the report's errors, since front() may not be called on
            // an empty vector.
            out += file + ": does not open: " + RefusalSentence(ui::WhyNotOpened(module.Manager())) + " (" +
                   report.errors.front() + ")\n";
            // The maximum keeps an earlier error: after an unreadable file the status is 2, and
            // max(2, 1) leaves it so.
            status = std::max(status, kExitNo);
        }
    }
    if (!WriteStandardOutput(out)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return status;
}

}  // namespace qnu::qnubak
