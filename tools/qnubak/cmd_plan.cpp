/*
 * Shows what restoring a BAK file would change on a printer. RunPlan opens the file, takes the
 * optional pass phrase, and has ReadCurrent turn CURRENT into the printer's present state; a
 * failure in any of these ends the command before a report is written. PreviewRestore compares the
 * two, and the result goes to standard output as text or JSON. Blocks that cannot be read or
 * parsed are named on standard error, and the report is still written.
 */
#include <optional>
#include <string>

#include "commands.h"
#include "compare_report.h"
#include "console.h"
#include "json_out.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/change_preview.h"
#include "settings_json.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

enum class CurrentKind { Document, Backup };

// What the printer holds, from CURRENT: its settings document, or a fresh
// backup of it. Nothing, having said why, when CURRENT is neither.
std::optional<procedures::PrinterNow> ReadCurrent(const std::string& current, CurrentKind* kind) {
    std::string text;
    const std::u16string path = PathArgument(current);
    if (!platform::ReadWholeFile(path, &text)) {
        Message(current + ": " + ReadProblem(path, "cannot be read"));
        return std::nullopt;
    }
    procedures::PrinterNow now;
    picojson::value json;
    std::string jsonWhy;
    // Both conditions matter: valid JSON that is no object, such as a list, goes on to be tried as
    // a BAK file.
    if (ParseJson(text, &json, &jsonWhy) && json.is<picojson::object>()) {
        *kind = CurrentKind::Document;
        now.settings = std::move(json);
        return now;
    }
    // Text that opens as a JSON object is meant as a document: say what is wrong with it.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // Decided while the text is still there, used only if the BAK open fails too. For two spaces
    // and then "{", first is 2 and the message gives the JSON parser's reason; text starting with
    // "[" gets the general message.
    const bool meantAsJson = first != std::string::npos && text[first] == '{';
    text.clear();
    ModuleFile backup;
    std::string why;
    if (backup.Open(path, &why) != ModuleFile::Opened::Yes) {
        if (meantAsJson) {
            Message(current + ": not a printer-settings document: " + jsonWhy);
        } else {
            Message(current +
                    ": neither a printer-settings document (a JSON object) nor a BAK file that opens" +
                    (why.empty() ? std::string() : " (" + why + ")"));
        }
        return std::nullopt;
    }
    *kind = CurrentKind::Backup;
    bool unparsed = false;
    std::vector<procedures::PreviewBlock> blocks = ComparisonBlocks(backup);
    // Unreadable blocks are only reported here; they stay in the list handed to PrinterNowOf.
    for (const procedures::PreviewBlock& b : blocks) {
        if (!b.readable) Message(current + ": a block cannot be read; what it holds is not compared");
    }
    now = procedures::PrinterNowOf(blocks, &unparsed);
    // Not fatal: the comparison goes on with what the other blocks gave.
    if (unparsed) Message(current + ": a JSON settings block does not parse; the settings are not compared");
    return now;
}

std::string JsonReport(const PlanOptions& options, CurrentKind kind, const procedures::ChangePreview& plan) {
    JsonWriter w;
    w.BeginObject();
    w.Key("file");
    w.String(options.file);
    w.Key("current");
    w.String(options.current);
    w.Key("currentIs");
    w.String(kind == CurrentKind::Document ? "settings-document" : "backup");
    // Adds its members to the object opened above, so it has to run before EndObject.
    WriteComparison(w, plan);
    w.EndObject();
    return w.Finish();
}

}  // namespace

int RunPlan(const PlanOptions& options) {
    ModuleFile module;
    if (OpenForCommand(options.file, &module) != OpenOutcome::Open) return kExitError;
    std::optional<std::string> passPhrase;
    if (!PassPhraseOption(options.passPhraseFile, &passPhrase)) return kExitError;
    // ReadCurrent sets this on success only, and just the JSON report uses it.
    CurrentKind kind = CurrentKind::Document;
    const std::optional<procedures::PrinterNow> now = ReadCurrent(options.current, &kind);
    if (!now) return kExitError;

    const std::vector<procedures::PreviewBlock> blocks = ComparisonBlocks(module);
    const procedures::ChangePreview plan = procedures::PreviewRestore(blocks, *now, ContainerComparer(passPhrase));
    for (const procedures::BlockComparison& b : plan.blocks) {
        if (b.verdict == procedures::Verdict::Unparsed)
            Message(options.file + ": block " + std::to_string(b.index) + " (JSON settings) does not parse; it is not compared");
        if (b.verdict == procedures::Verdict::Refused)
            Message(options.file + ": block " + std::to_string(b.index) + " cannot be read; the restore refuses the file");
    }

    const std::string report = options.json ? JsonReport(options, kind, plan) : ComparisonText(plan);
    // The report is complete before the first byte goes out. A failed write returns kExitError,
    // whatever the comparison found.
    if (!WriteStandardOutput(report)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    // As an exit status, "something would change" is the negative answer, 1, and not an error.
    return plan.NothingChanges() ? kExitOk : kExitNo;
}

}  // namespace qnu::qnubak
