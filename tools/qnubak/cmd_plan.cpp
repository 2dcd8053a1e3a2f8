/*
 * Shows which settings would change if the JSON settings blocks of a backup file were applied to a
 * given current document. RunPlan opens the file, parses the current document, gathers the blocks
 * in index order, has FileSettings make one document of them and compares the two. The exit status
 * carries the answer: kExitOk for no change, kExitNo for at least one, and kExitError when the
 * comparison could not be made or written.
 */
#include <optional>
#include <string>

#include "commands.h"
#include "console.h"
#include "json_out.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/change_preview.h"
#include "settings_json.h"
#include "tool_common.h"
#include "ui/portable/safety_texts.h"

namespace qnu::qnubak {

namespace {

std::string TextReport(const std::vector<device::SettingChange>& changes) {
    if (changes.empty()) return "No setting will change.\n";
    // The restore question's lines, all of them, in the built-in English.
    const lang::CLangResMgr english;
    std::string out;
    for (const std::u16string& line : ui::SettingChangeLines(english, changes, changes.size()))
        out += Printable(WideToUtf8(line)) + "\n";
    return out;
}

std::string JsonReport(const PlanOptions& options, const std::vector<device::SettingChange>& changes) {
    JsonWriter w;
    w.BeginObject();
    w.Key("file");
    w.String(options.file);
    w.Key("current");
    w.String(options.current);
    w.Key("count");
    w.Number(static_cast<std::int64_t>(changes.size()));
    w.Key("changes");
    w.BeginArray();
    for (const device::SettingChange& c : changes) {
        w.BeginObject();
        w.Key("path");
        w.String(c.path);
        w.Key("secret");
        // A reader of the report must look at this first: for a secret the keys `now` and `inFile`
        // are missing altogether, not null.
        w.Bool(c.secret);
        w.Key("line");
        w.String(device::DescribeSettingChange(c));
        // A secret's values are never written.
        if (!c.secret) {
            w.Key("now");
            // A new setting has no current value, so null is written and c.now is not used.
            if (c.isNew) {
                w.Null();
            } else {
                // CompactJson already returns JSON text, so it goes out raw. As a string it would
                // be quoted, and the number 5 would become "5".
                w.Raw(CompactJson(c.now));
            }
            w.Key("inFile");
            w.Raw(CompactJson(c.file));
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Finish();
}

}  // namespace

int RunPlan(const PlanOptions& options) {
    ModuleFile module;
    // A file that does not open is an error here, not kExitNo as in the extract command, because
    // kExitNo already means that settings would change.
    if (OpenForCommand(options.file, &module) != OpenOutcome::Open) return kExitError;

    std::string text;
    const std::u16string currentPath = PathArgument(options.current);
    if (!platform::ReadWholeFile(currentPath, &text)) {
        Message(options.current + ": " + ReadProblem(currentPath, "cannot be read"));
        return kExitError;
    }
    picojson::value current;
    if (!device::ParseJsonObject(text, current)) {
        Message(options.current + ": not a printer-settings document (a JSON object)");
        return kExitError;
    }

    // Only the JSON settings blocks (kind 4) are planned; a version-1 file has none.
    std::vector<procedures::PreviewBlock> blocks;
    for (std::uint32_t i = 0; i < module.BlockCount(); ++i) {
        const ModuleFile::Entry e = module.EntryAt(i);
        if (e.kind != bak::kKindPrinterSettings) continue;
        procedures::PreviewBlock b{static_cast<std::uint8_t>(e.kind), static_cast<std::uint8_t>(e.subId), {}};
        const int code = module.ReadAt(i, &b.bytes);
        // An unreadable block ends the command, since a plan without it could miss changes. A
        // block that is read but does not parse only causes the message below, and the plan goes
        // on with the others.
        if (code != bak::kOk) {
            Message(options.file + ": block " + std::to_string(i) + " cannot be read: " + BakCodeText(code));
            return kExitError;
        }
        blocks.push_back(std::move(b));
    }
    bool unreadable = false;
    const std::optional<picojson::value> file = procedures::FileSettings(blocks, &unreadable);
    if (unreadable) Message(options.file + ": a JSON settings block does not parse; it is left out");
    // When FileSettings gives no document there is nothing to compare. The list is then empty, and
    // the command reports no change with kExitOk.
    const std::vector<device::SettingChange> changes =
        file ? device::PlanSettingChanges(current, *file) : std::vector<device::SettingChange>();

    const std::string report = options.json ? JsonReport(options, changes) : TextReport(changes);
    if (!WriteStandardOutput(report)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return changes.empty() ? kExitOk : kExitNo;
}

}  // namespace qnu::qnubak
