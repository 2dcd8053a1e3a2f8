#include "tool_common.h"

#include "bak_inspect.h"
#include "console.h"
#include "json_out.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qnu::qnubak {

std::string ReadProblem(std::u16string_view path, const std::string& why) {
    if (platform::DirectoryExists(path)) return "is a folder, not a file";
    if (!platform::FileExists(path)) return "no such file";
    return why;
}

std::string RefusalSentence(const ui::RestoreFileCheck& check) {
    // A manager without a language file: the built-in English texts.
    const lang::CLangResMgr english;
    // The models in it come from the file and the command line.
    return Printable(WideToUtf8(ui::RefusalText(english, check)));
}

std::string RefusalSentence(ui::RestoreRefusal refusal) {
    ui::RestoreFileCheck check;
    check.refusal = refusal;
    return RefusalSentence(check);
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
