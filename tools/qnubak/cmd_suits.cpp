/*
 * Answers whether a backup file can be restored to a printer of the given model. CheckRestoreFile
 * decides, and its refusal selects both the text and the status: none is a yes, an unreadable file
 * is an error on standard error, and any other refusal is a no on standard output.
 */
#include "bak_access.h"
#include "commands.h"
#include "console.h"
#include "json_out.h"
#include "platform/text.h"
#include "tool_common.h"
#include "ui/portable/restorable.h"

namespace qnu::qnubak {

namespace {

// A failed write replaces the answer with kExitError, so a status of 0 or 1 means that the line
// was written.
int Answer(bool yes, const std::string& text) {
    if (!WriteStandardOutput((yes ? "suitable: " : "not suitable: ") + text + "\n")) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return yes ? kExitOk : kExitNo;
}

}  // namespace

int RunSuits(const SuitsOptions& options) {
    // The Restore command's own checks, in its order.
    const std::u16string path = PathArgument(options.file);
    CBakFileManager manager;
    const ui::RestoreFileCheck check = ui::CheckRestoreFile(manager, path, Utf8ToWide(options.model));
    const std::string models = "file model \"" + Printable(WideToUtf8(check.fileModel)) + "\", printer model \"" +
                               Printable(options.model) + "\"";
    switch (check.refusal) {
        case ui::RestoreRefusal::None:
            return Answer(true, models);
        case ui::RestoreRefusal::CannotRead:
            Message(options.file + ": " + RefusalSentence(check) + " (" +
                    ReadProblem(path, "cannot read the file") + ")");
            return kExitError;
        // Both models are named because they are what disagrees; the refusals below are given
        // without them.
        case ui::RestoreRefusal::OtherModel:
            return Answer(false, RefusalSentence(check) + " (" + models + ")");
        default:
            return Answer(false, RefusalSentence(check));
    }
}

}  // namespace qnu::qnubak
