#include "tool_common.h"

#include "bak_inspect.h"
#include "console.h"
#include "platform/file.h"

namespace qnu::qnubak {

std::string ReadProblem(std::u16string_view path, const std::string& why) {
    if (platform::DirectoryExists(path)) return "is a folder, not a file";
    if (!platform::FileExists(path)) return "no such file";
    return why;
}

OpenOutcome OpenForCommand(const std::string& file, ModuleFile* module) {
    const std::u16string path = PathArgument(file);
    if (module->Open(path)) return OpenOutcome::Open;
    BakReport report;
    std::string why;
    if (!InspectBakFile(path, &report, &why)) {
        Message(file + ": " + ReadProblem(path, why));
        return OpenOutcome::CannotRead;
    }
    Message(file + ": the file does not open: " +
            (report.errors.empty() ? std::string("the module refuses it") : report.errors.front()));
    return OpenOutcome::DoesNotOpen;
}

bool WriteResult(const std::string& output, std::string_view bytes) {
    if (output.empty()) {
        if (WriteStandardOutput(bytes)) return true;
        Message("cannot write to standard output");
        return false;
    }
    switch (platform::WriteFileAtomically(PathArgument(output), bytes.data(), bytes.size())) {
    case platform::SaveResult::Ok: return true;
    case platform::SaveResult::CreateFailed: Message(output + ": cannot create the file"); return false;
    default: Message(output + ": cannot write the file"); return false;
    }
}

}  // namespace qnu::qnubak
