#include <algorithm>

#include "bak_access.h"
#include "bak_inspect.h"
#include "commands.h"
#include "console.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

std::string Blocks(std::uint32_t n) { return std::to_string(n) + (n == 1 ? " block" : " blocks"); }

}  // namespace

int RunVerify(const VerifyOptions& options) {
    int status = kExitOk;
    std::string out;
    for (const std::string& file : options.files) {
        const std::u16string path = PathArgument(file);
        BakReport report;
        std::string why;
        ModuleFile module;
        if (module.Open(path)) {
            out += file + ": ok (version " + std::to_string(module.Version()) + ", " + Blocks(module.BlockCount()) +
                   ")\n";
            if (InspectBakFile(path, &report, &why)) {
                for (const std::string& w : report.warnings) Message(file + ": warning: " + w);
            }
        } else if (!InspectBakFile(path, &report, &why)) {
            out += file + ": cannot be read: " + ReadProblem(path, why) + "\n";
            status = kExitError;
        } else {
            out += file + ": does not open: " +
                   (report.errors.empty() ? std::string("the module refuses it") : report.errors.front()) + "\n";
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
