// Steps several commands share: opening a BAK file with a reason for the
// user when it does not open, and writing a result to a file or to
// standard output.
#pragma once

#include <string>
#include <string_view>

#include "bak_access.h"
#include "ui/portable/restorable.h"

namespace qnu::qnubak {

// Why a file could not be read, for a message ("no such file", ...).
std::string ReadProblem(std::u16string_view path, const std::string& why);

// The module's own sentence for why the Restore command refuses a file (its
// built-in English text), the same the screen shows.
std::string RefusalSentence(const ui::RestoreFileCheck& check);
std::string RefusalSentence(ui::RestoreRefusal refusal);

enum class OpenOutcome { Open, DoesNotOpen, CannotRead };
// Opens the file as the module does; otherwise says why on standard error.
OpenOutcome OpenForCommand(const std::string& file, ModuleFile* module);

// Writes `bytes` to `output` (replacing it only by a complete file), or to
// standard output when `output` is empty. Says why on failure.
[[nodiscard]] bool WriteResult(const std::string& output, std::string_view bytes);

}  // namespace qnu::qnubak
