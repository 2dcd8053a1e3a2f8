#include "tool_common.h"

#include "bak_inspect.h"
#include "console.h"
#include "platform/file.h"

namespace qnu::qnubak {

std::string ReadProblem(std::u16string_view path, const std::string& why) {
    if (platform::DirectoryExists(path)) return "is a folder, not a file";
    if (platform::PathExists(path) && !platform::FileExists(path)) return "is not a regular file";
    if (!platform::FileExists(path)) return "no such file";
    return why;
}

OpenOutcome OpenForCommand(const std::string& file, ModuleFile* module) {
    const std::u16string path = PathArgument(file);
    std::string why;
    switch (module->Open(path, &why)) {
        case ModuleFile::Opened::Yes:
            return OpenOutcome::Open;
        case ModuleFile::Opened::CannotRead:
            Message(file + ": " + ReadProblem(path, why));
            return OpenOutcome::CannotRead;
        case ModuleFile::Opened::No:
            break;
    }
    Message(file + ": the file does not open: " + Describe(*module).errors.front());
    return OpenOutcome::DoesNotOpen;
}

bool WriteResult(const std::string& output, std::string_view bytes) {
    if (output.empty()) {
        if (WriteStandardOutput(bytes)) return true;
        Message("cannot write to standard output");
        return false;
    }
    switch (platform::WriteFileAtomically(PathArgument(output), bytes.data(), bytes.size())) {
        case platform::SaveResult::Ok:
            return true;
        case platform::SaveResult::CreateFailed:
            Message(output + ": cannot create the file");
            return false;
        default:
            Message(output + ": cannot write the file");
            return false;
    }
}

}  // namespace qnu::qnubak
