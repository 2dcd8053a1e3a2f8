#include "bak_access.h"
#include "commands.h"
#include "console.h"
#include "core_access.h"
#include "json_out.h"
#include "platform/text.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// The restore takes only files named *.BAK: the text from the last "." on.
bool HasBakExtension(const std::string& file) {
    std::size_t dot = file.rfind('.');
    std::string extension = dot == std::string::npos ? file : file.substr(dot);
    if (extension.size() != 4) return false;
    const char* bak = ".BAK";
    for (int i = 0; i < 4; ++i) {
        char c = extension[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != bak[i]) return false;
    }
    return true;
}

int Answer(bool yes, const std::string& text) {
    if (!WriteStandardOutput((yes ? "suitable: " : "not suitable: ") + text + "\n")) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return yes ? kExitOk : kExitNo;
}

}  // namespace

int RunSuits(const SuitsOptions& options) {
    ModuleFile module;
    switch (OpenForCommand(options.file, &module)) {
        case OpenOutcome::Open:
            break;
        case OpenOutcome::DoesNotOpen:
            return Answer(false, "the file does not open");
        case OpenOutcome::CannotRead:
            return kExitError;
    }
    if (!HasBakExtension(options.file))
        return Answer(false, "the restore takes only files whose name ends in .BAK");
    const std::string model = module.Model();
    const std::string models =
        "file model \"" + Printable(model) + "\", printer model \"" + Printable(options.model) + "\"";
    return Answer(ModelSuits(Utf8ToWide(model), Utf8ToWide(options.model)), models);
}

}  // namespace qnu::qnubak
