/*
 * Turns the outcome of opening, checking and writing files into one-line messages and simple
 * results, so that commands word the same failure alike. An open goes through ModuleFile::Open and
 * then ReportOpen, which asks ReadProblem for a plainer reason when the file could not be read.
 * Results take one path too: WriteResult is a single piece handed to WriteResultInPieces, which
 * chooses between standard output and an atomic file write.
 */
#include "tool_common.h"

#include <filesystem>

#include "bak_inspect.h"
#include "console.h"
#include "json_out.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qnu::qnubak {

// Looks at the path again after the failure. The order matters: a folder also exists without being
// a regular file, so it must be tested first to get its own wording. `why` is used only when a
// regular file is there.
std::string ReadProblem(std::u16string_view path, const std::string& why) {
    if (platform::DirectoryExists(path)) return "is a folder, not a file";
    if (platform::PathExists(path) && !platform::FileExists(path)) return "is not a regular file";
    if (!platform::FileExists(path)) return "no such file";
    return why;
}

std::string RefusalSentence(const ui::RestoreFileCheck& check) {
    // A manager without a language file: the built-in English texts.
    const lang::CLangResMgr english;
    // The line names the file already.
    ui::RestoreFileCheck unnamed = check;
    // Only the copy loses its path; the caller's check stays as it was.
    unnamed.path.clear();
    // The models in it come from the file and the command line.
    return Printable(WideToUtf8(ui::RefusalText(english, unnamed)));
}

std::string RefusalSentence(ui::RestoreRefusal refusal) {
    ui::RestoreFileCheck check;
    check.refusal = refusal;
    return RefusalSentence(check);
}

OpenOutcome OpenForCommand(const std::string& file, ModuleFile* module, BakDataObserver* observer) {
    std::string why;
    const ModuleFile::Opened opened = module->Open(PathArgument(file), &why, observer);
    return ReportOpen(file, *module, opened, why);
}

// `module` must be the object the open was tried on, as its description supplies the reason. For a
// file that did not open, that description must hold at least one error, because front() needs
// one.
OpenOutcome ReportOpen(const std::string& file, const ModuleFile& module, ModuleFile::Opened opened,
                       const std::string& why) {
    switch (opened) {
        case ModuleFile::Opened::Yes:
            return OpenOutcome::Open;
        case ModuleFile::Opened::CannotRead:
            Message(file + ": " + ReadProblem(PathArgument(file), why));
            return OpenOutcome::CannotRead;
        case ModuleFile::Opened::No:
            break;
    }
    Message(file + ": the file does not open: " + Describe(module).errors.front());
    return OpenOutcome::DoesNotOpen;
}

bool OutputIsAnInput(const std::string& output, const std::vector<std::u16string>& inputs) {
    if (output.empty()) return false;
    const std::filesystem::path out(PathArgument(output));
    for (const std::u16string& input : inputs) {
        // The error code overload does not throw: an output that does not exist yet gives false,
        // so it counts as no input. Comparing the files rather than their names also finds the
        // same file under another spelling or through a link.
        std::error_code ignored;
        if (std::filesystem::equivalent(out, std::filesystem::path(input), ignored)) {
            Message(output + ": is a file this command reads; write the result to another file");
            return true;
        }
    }
    return false;
}

bool WriteResult(const std::string& output, std::string_view bytes) {
    return WriteResultInPieces(output, [&](const PutPiece& put) { return put(bytes); });
}

bool WriteResultInPieces(const std::string& output, const std::function<bool(const PutPiece&)>& produce) {
    if (output.empty()) {
        // Nothing can be taken back here: pieces written before a failure stay in the output.
        return produce([](std::string_view bytes) {
            if (WriteStandardOutput(bytes)) return true;
            Message("cannot write to standard output");
            return false;
        });
    }
    bool produced = true;
    bool written = true;
    const platform::SaveResult saved =
        platform::WriteFileAtomically(PathArgument(output), [&](platform::File& f) {
            produced = produce([&](std::string_view bytes) {
                // Remembers whether the write itself failed, so that a producer's own failure is
                // not reported twice.
                written = f.Write(bytes.data(), bytes.size());
                return written;
            });
            return produced;
        }, platform::AtLink::Follow);
    switch (saved) {
        case platform::SaveResult::Ok:
            return true;
        case platform::SaveResult::CreateFailed:
            Message(output + ": cannot create the file");
            return false;
        default:
            // A failure of the producer's own has been told already.
            if (!written) Message(output + ": cannot write the file");
            return false;
    }
}

}  // namespace qnu::qnubak
