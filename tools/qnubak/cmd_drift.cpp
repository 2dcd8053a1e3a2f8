// drift: many backups against one golden file, each compared as the Restore
// question compares a file with a printer (the golden file restored onto the
// printer each backup was taken of), and a summary a person reads at a glance.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bak_inspect.h"
#include "commands.h"
#include "compare_report.h"
#include "console.h"
#include "json_out.h"
#include "procedures/change_preview.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

using procedures::Verdict;

// The outcome for one backup takes one of three shapes. A file that does not open has a problem
// and no comparison; one with an unreadable block has both; any other has a comparison alone. The
// code below tells the first two apart by testing comparison, not problem.
struct FileDrift {
    std::string file;
    std::string problem;  // the file does not open, or a block of it cannot be read
    std::optional<procedures::ChangePreview> comparison;
    std::vector<std::string> differences;  // what the summary counts: setting paths and part names

    // A non-empty problem rules out sameness even when the parts that were compared all matched,
    // because the content of an unreadable block is unknown.
    bool Same() const { return problem.empty() && comparison && comparison->AllSame(); }
};

// The differences of one file, each once: the JSON settings by path, the
// other parts by name.
std::vector<std::string> DifferencesOf(const procedures::ChangePreview& c) {
    std::vector<std::string> out;
    for (const device::SettingChange& s : c.settings) out.push_back(s.path);
    for (const procedures::BlockComparison& b : c.blocks) {
        if (b.verdict == Verdict::Same) continue;
        // Settings blocks that differ are already represented by the paths pushed above, so adding
        // the part name would count one difference twice.
        if (b.group == procedures::BlockGroup::JsonSettings && b.verdict == Verdict::Differs) continue;
        std::string name = PartNameOf(b.group);
        // The verdict becomes part of the name, so a part that differs and a part that could not
        // be compared are counted as separate differences in the summary.
        if (b.verdict != Verdict::Differs) name += std::string(" (") + VerdictName(b.verdict) + ")";
        // Several blocks can share a part name. Summarise adds one per entry and reads the total
        // as a number of files, so a repeated name would inflate it.
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
    return out;
}

// Opens one backup and compares it with the golden blocks. Failures are recorded in the result
// rather than returned as errors, so one bad file does not stop the files after it.
FileDrift Compare(const std::vector<procedures::PreviewBlock>& golden, const std::string& file,
                  const device::SameSecret& sameSecret) {
    FileDrift d;
    d.file = file;
    ModuleFile module;
    std::string why;
    const ModuleFile::Opened opened = module.Open(PathArgument(file), &why);
    if (opened == ModuleFile::Opened::CannotRead) {
        d.problem = "cannot be read: " + ReadProblem(PathArgument(file), why);
        return d;
    }
    if (opened != ModuleFile::Opened::Yes) {
        // A file that was read but did not open can still be described, and the first error from
        // that description is used as the reason. Without one, the text is just "does not open".
        const std::vector<std::string> errors = Describe(module).errors;
        d.problem = "does not open" + (errors.empty() ? std::string() : ": " + errors.front());
        return d;
    }
    const std::vector<procedures::PreviewBlock> blocks = ComparisonBlocks(module);
    // There is no return here: the comparison still runs, and the result carries both a problem
    // and a comparison.
    if (std::any_of(blocks.begin(), blocks.end(), [](const auto& b) { return !b.readable; }))
        d.problem = "a block cannot be read; what it holds is not compared";
    // The argument order sets the direction: the golden blocks are what would be restored, and the
    // backup's blocks stand for the printer's present state.
    d.comparison = procedures::PreviewRestore(golden, procedures::PrinterNowOf(blocks), sameSecret);
    d.differences = DifferencesOf(*d.comparison);
    return d;
}

// Totals over all compared files. A file without a comparison is counted in both differ and
// unreadable, so unreadable is a subset of differ and the two must not be added together.
struct Summary {
    std::size_t files = 0, differ = 0, unreadable = 0;
    std::string mostCommon;
    std::size_t mostCommonFiles = 0;
    std::string text;
};

Summary Summarise(const std::vector<FileDrift>& drifts) {
    Summary s;
    s.files = drifts.size();
    std::map<std::string, std::size_t> counts;
    for (const FileDrift& d : drifts) {
        // With five files, of which two are the same, two differ and one does not open, differ is
        // 3 and unreadable is 1. The text then begins "3 of 5 differ from the golden file (1
        // cannot be read)".
        if (!d.Same()) ++s.differ;
        if (!d.comparison) ++s.unreadable;
        for (const std::string& difference : d.differences) ++counts[difference];
    }
    for (const auto& [difference, n] : counts) {
        // The map is walked in name order and only a strictly larger count replaces the current
        // one, so a tie goes to the name that sorts first. Counts of a=2, b=3, c=3 give b,
        // whatever the order of the files.
        if (n > s.mostCommonFiles) {
            s.mostCommon = difference;
            s.mostCommonFiles = n;
        }
    }
    s.text = std::to_string(s.differ) + " of " + std::to_string(s.files) + " differ from the golden file";
    if (s.unreadable) s.text += " (" + std::to_string(s.unreadable) + " cannot be read)";
    if (s.mostCommonFiles) {
        s.text += "; most common difference: " + s.mostCommon + ", " + std::to_string(s.mostCommonFiles) +
                  (s.mostCommonFiles == 1 ? " file" : " files");
    }
    return s;
}

// The lines that say how a file differs: its changed settings (golden file's
// value last), then the other parts that are not the same.
std::vector<std::string> DifferenceLines(const FileDrift& d) {
    std::vector<std::string> lines;
    // The problem comes first, and for a file that did not open it is the only line.
    if (!d.problem.empty()) lines.push_back(d.problem);
    if (!d.comparison) return lines;
    for (const device::SettingChange& c : d.comparison->settings) lines.push_back(device::DescribeSettingChange(c));
    for (const procedures::BlockComparison& b : d.comparison->blocks) {
        // A differing settings block is left out only when its changed settings were listed above.
        // If that list is empty the block gets its own line, so the reader still sees that
        // something differs.
        if (b.verdict == Verdict::Same || (b.group == procedures::BlockGroup::JsonSettings && b.verdict == Verdict::Differs &&
                                            !d.comparison->settings.empty()))
            continue;
        // The index keeps two golden blocks of the same group on separate lines, where
        // DifferencesOf would merge them into one name.
        std::string line = PartNameOf(b.group) + " (block " + std::to_string(b.index) + " of the golden file): ";
        switch (b.verdict) {
            case Verdict::Differs:
                line += "differs";
                break;
            case Verdict::NotCompared:
                line += "not compared: this file has none to compare it with";
                break;
            case Verdict::Unparsed:
                line += "does not parse, not compared";
                break;
            default:
                line += "cannot be read";
                break;
        }
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
    return lines;
}

std::string TextReport(const std::string& golden, const std::vector<FileDrift>& drifts, const Summary& s) {
    std::string out = "Golden file " + Printable(golden) + "\n";
    for (const FileDrift& d : drifts) {
        // Same is tested first, then comparison. A file with an unreadable block therefore reads
        // "differs", and only one without any comparison reads "cannot be compared".
        out += Printable(d.file) + (d.Same()         ? ": the same as the golden file\n"
                                    : d.comparison ? ": differs from the golden file\n"
                                                   : ": cannot be compared with the golden file\n");
        for (const std::string& line : DifferenceLines(d)) out += "  " + Printable(line) + "\n";
    }
    return out + Printable(s.text) + ".\n";
}

std::string JsonReport(const std::string& golden, const std::vector<FileDrift>& drifts, const Summary& s) {
    JsonWriter w;
    w.BeginObject();
    w.Key("golden");
    w.String(golden);
    w.Key("summary");
    w.BeginObject();
    w.Key("files");
    w.Number(static_cast<std::int64_t>(s.files));
    w.Key("differ");
    w.Number(static_cast<std::int64_t>(s.differ));
    w.Key("cannotBeRead");
    w.Number(static_cast<std::int64_t>(s.unreadable));
    w.Key("mostCommonDifference");
    // With no differences counted there is no name to give, so the key stays and its value is
    // null.
    if (s.mostCommonFiles) {
        w.BeginObject();
        w.Key("difference");
        w.String(s.mostCommon);
        w.Key("files");
        w.Number(static_cast<std::int64_t>(s.mostCommonFiles));
        w.EndObject();
    } else {
        w.Null();
    }
    w.Key("text");
    w.String(s.text);
    w.EndObject();
    w.Key("files");
    w.BeginArray();
    for (const FileDrift& d : drifts) {
        w.BeginObject();
        w.Key("file");
        w.String(d.file);
        w.Key("status");
        // A file with an unreadable block gets "differs" here, with the reason in the problem key.
        // "cannot-be-read" is kept for files that have no comparison.
        w.String(!d.comparison ? "cannot-be-read" : d.Same() ? "same" : "differs");
        w.StringOrNull("problem", !d.problem.empty(), d.problem);
        w.Key("differences");
        w.BeginArray();
        for (const std::string& difference : d.differences) w.String(difference);
        w.EndArray();
        // The comparison is written into the object of this file, which is still open. A file that
        // did not open has no such part, so readers of the JSON must not rely on it.
        if (d.comparison) WriteComparison(w, *d.comparison);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Finish();
}

// Makes text fit for HTML content and quoted attributes. Each character is replaced in a single
// pass, so the ampersand of a new entity is not escaped again: a<b&c becomes a&lt;b&amp;c.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : Printable(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// One page, nothing from elsewhere: the summary on top, one row per file.
std::string HtmlReport(const std::string& golden, const std::vector<FileDrift>& drifts, const Summary& s) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<title>Drift from the golden file</title>\n<style>\n"
        "body{font-family:sans-serif;margin:1.5em;color:#222}\n"
        "table{border-collapse:collapse;width:100%}td,th{border:1px solid #bbb;padding:.3em .5em;"
        "text-align:left;vertical-align:top}\n"
        ".same{background:#dff0d8}.differs{background:#fcf0c8}.unreadable{background:#f2c9c9}\n"
        ".summary{font-size:1.2em;margin:.5em 0 1em}ul{margin:0;padding-left:1.2em}\n</style></head><body>\n"
        "<h1>Drift from the golden file</h1>\n<p>Golden file: <code>" +
        Html(golden) + "</code></p>\n<p class=\"summary\">" + Html(s.text) + ".</p>\n" +
        "<table>\n<tr><th>File</th><th>Status</th><th>Differences</th></tr>\n";
    // Those that differ first, then those that cannot be read, then the same.
    std::vector<const FileDrift*> rows;
    // The rows point into drifts, which must stay unchanged while they are in use. Sorting
    // pointers leaves the caller's order alone and copies no comparisons.
    for (const FileDrift& d : drifts) rows.push_back(&d);
    auto rank = [](const FileDrift* d) { return d->Same() ? 2 : d->comparison ? 0 : 1; };
    // The stable sort keeps the given order within each rank. For A same, B differs, C unreadable
    // and D differs, the rows come out as B, D, C, A.
    std::stable_sort(rows.begin(), rows.end(), [&](auto* a, auto* b) { return rank(a) < rank(b); });
    for (const FileDrift* d : rows) {
        // These class names must match the selectors in the style block above, or the rows lose
        // their colour.
        const char* cls = d->Same() ? "same" : d->comparison ? "differs" : "unreadable";
        const char* status = d->Same() ? "the same" : d->comparison ? "differs" : "cannot be read";
        out += "<tr class=\"" + std::string(cls) + "\"><td><code>" + Html(d->file) + "</code></td><td>" + status +
               "</td><td>";
        const std::vector<std::string> lines = DifferenceLines(*d);
        if (!lines.empty()) {
            out += "<ul>";
            for (const std::string& line : lines) out += "<li>" + Html(line) + "</li>";
            out += "</ul>";
        }
        out += "</td></tr>\n";
    }
    return out + "</table>\n</body></html>\n";
}

}  // namespace

// Exit codes: kExitOk when every file is the same, kExitNo when at least one differs or cannot be
// read, kExitError when the run itself fails. An empty file list gives kExitOk, since nothing
// differs.
int RunDrift(const DriftOptions& options) {
    std::optional<std::string> passPhrase;
    if (!PassPhraseOption(options.passPhraseFile, &passPhrase)) return kExitError;
    const device::SameSecret sameSecret = ContainerComparer(passPhrase);
    ModuleFile golden;
    if (OpenForCommand(options.golden, &golden) != OpenOutcome::Open) return kExitError;
    const std::vector<procedures::PreviewBlock> goldenBlocks = ComparisonBlocks(golden);
    // Unlike a backup, the golden file must be readable in full. Every comparison rests on it, so
    // a gap here would affect all the results.
    if (std::any_of(goldenBlocks.begin(), goldenBlocks.end(), [](const auto& b) { return !b.readable; })) {
        Message(options.golden + ": a block of the golden file cannot be read");
        return kExitError;
    }
    std::vector<FileDrift> drifts;
    for (const std::string& file : options.files) {
        drifts.push_back(Compare(goldenBlocks, file, sameSecret));
        // The problem is also reported as a message, apart from the report, and the loop goes on
        // to the next file.
        if (!drifts.back().problem.empty()) Message(file + ": " + drifts.back().problem);
    }
    const Summary summary = Summarise(drifts);
    // The page is written before the report, so if that fails the command ends with nothing on
    // standard output.
    if (!options.html.empty() && !WriteResult(options.html, HtmlReport(options.golden, drifts, summary)))
        return kExitError;
    const std::string report =
        options.json ? JsonReport(options.golden, drifts, summary) : TextReport(options.golden, drifts, summary);
    if (!WriteStandardOutput(report)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return summary.differ == 0 ? kExitOk : kExitNo;
}

}  // namespace qnu::qnubak
