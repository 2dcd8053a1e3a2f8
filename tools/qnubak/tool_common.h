// Steps several commands share: opening a BAK file with a reason for the
// user when it does not open, and writing a result to a file or to
// standard output.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
OpenOutcome OpenForCommand(const std::string& file, ModuleFile* module, BakDataObserver* observer = nullptr);
// The same in two steps, for opens made elsewhere (on another thread):
// what ModuleFile::Open answered, said as OpenForCommand says it.
OpenOutcome ReportOpen(const std::string& file, const ModuleFile& module, ModuleFile::Opened opened,
                       const std::string& why);

// Writes `bytes` to `output` (replacing it only by a complete file), or to
// standard output when `output` is empty. Says why on failure.
[[nodiscard]] bool WriteResult(const std::string& output, std::string_view bytes);
// The same for a result too large to hold: `produce` puts it in pieces
// through the function it is given (which says why it failed) and returns
// false when it failed (having said why).
using PutPiece = std::function<bool(std::string_view)>;
[[nodiscard]] bool WriteResultInPieces(const std::string& output,
                                       const std::function<bool(const PutPiece&)>& produce);

// True, having said so, when `output` is one of the files the command reads:
// writing it would replace an input (a BAK file, a manifest) by the result.
[[nodiscard]] bool OutputIsAnInput(const std::string& output, const std::vector<std::u16string>& inputs);

// Pieces in which the commands that stream read blocks and write results.
inline constexpr std::size_t kStreamPiece = 256 * 1024;

}  // namespace qnu::qnubak
