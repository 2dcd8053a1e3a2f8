/*
 * Turns the records of a fleet run into JSON, CSV, an HTML page and a one-line summary, and reads
 * a single record back from JSON. The table kOutcomes ties each outcome name to a group and to
 * words for people; the counts, row order, colours and wording follow from it through GroupOf and
 * OutcomeWords. An outcome outside the table is reported as failed, but ParseRunRecord refuses it.
 * The reports are returned as strings, and text is escaped per format: by CsvField, by HtmlEscape,
 * or by picojson.
 */
#include "fleet_report.h"

#include <picojson.h>

#include <algorithm>
#include <cstdio>

#include "device/json_parse.h"

namespace qnu::fleet {
namespace {

struct OutcomeInfo {
    const char* name;
    Group group;
    const char* words;
};
// A new outcome needs a row here: without one it is counted as failed, shown as "failed (name)",
// and its record cannot be read back. The words stand alone in a table cell, so they have to make
// sense without the printer's name.
constexpr OutcomeInfo kOutcomes[] = {
    {kBackedUp, Group::Ok, "backed up"},
    {kRestored, Group::Ok, "restored"},
    {kSame, Group::Ok, "holds the file's settings"},
    {kDiffers, Group::Differs, "differs from the file"},
    {kReadBackDiffers, Group::Differs, "restored, but the read-back differs"},
    {kRefused, Group::Refused, "refused"},
    {kFailed, Group::Failed, "failed"},
    {kPutBack, Group::Failed, "failed; the settings before were put back"},
    {kPartlyRestored, Group::Failed, "failed; partly restored"},
    {kTimeLimit, Group::Failed, "no end within the time limit"},
    {kCrashed, Group::Failed, "the host crashed"},
    {kHostError, Group::Failed, "the host could not run"},
    {kNotStarted, Group::NotStarted, "not started"},
};

// Compares by text and returns a pointer into the constant table, or nullptr for an unknown name,
// which callers have to handle.
const OutcomeInfo* Find(const std::string& outcome) {
    for (const OutcomeInfo& o : kOutcomes)
        if (outcome == o.name) return &o;
    return nullptr;
}

// An empty string is written as JSON null. StringOf turns null back into an empty string, so a
// record survives the round trip.
picojson::value Text(const std::string& s) {
    return s.empty() ? picojson::value() : picojson::value(s);
}

// The one place that lays out a record, shared by RunRecordJson and FleetJson. A key added here
// also has to be read in ParseRunRecord, or it is lost on the way back; outcomeWords is the
// exception, since it is derived from outcome. picojson keeps an object as a sorted map, so the
// output follows the key names, not the order below.
picojson::object RecordObject(const RunRecord& r) {
    picojson::array changes;
    for (const std::string& c : r.changes) changes.emplace_back(c);
    return picojson::object{
        {"line", picojson::value(static_cast<double>(r.line))},
        {"address", Text(r.address)},
        {"label", Text(r.label)},
        {"expectedModel", Text(r.expectedModel)},
        {"command", Text(r.command)},
        {"model", Text(r.model)},
        {"serial", Text(r.serial)},
        {"firmware", Text(r.firmware)},
        {"outcome", picojson::value(r.outcome)},
        {"outcomeWords", picojson::value(OutcomeWords(r.outcome))},
        {"exitCode", picojson::value(static_cast<double>(r.exitCode))},
        {"message", Text(r.message)},
        {"messageKind", Text(r.messageKind)},
        {"reason", Text(r.reason)},
        {"partsTaken", Text(r.partsTaken)},
        {"readBack", Text(r.readBack)},
        {"snapshot", Text(r.snapshot)},
        {"file", Text(r.file)},
        {"changes", picojson::value(changes)},
        {"started", Text(r.started)},
        {"ended", Text(r.ended)},
        {"seconds", picojson::value(r.seconds)},
        {"log", Text(r.log)},
        {"peakMemoryKiB", picojson::value(static_cast<double>(r.peakMemoryKiB))},
    };
}

std::string StringOf(const picojson::object& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}

// A missing key and a value of another type are treated alike: both give otherwise.
double NumberOf(const picojson::object& o, const char* key, double otherwise) {
    auto it = o.find(key);
    return it != o.end() && it->second.is<double>() ? it->second.get<double>() : otherwise;
}

// The rows worst first, then in list order.
std::vector<const RunRecord*> Ordered(const std::vector<RunRecord>& records) {
    // The rows point into records, so the caller's vector has to outlive them and must not be
    // resized meanwhile.
    std::vector<const RunRecord*> rows;
    for (const RunRecord& r : records) rows.push_back(&r);
    // The numeric values of Group are the ranking, lowest first. The sort has to be stable,
    // because the comparison says nothing about two printers of the same group, and those keep
    // their list order.
    std::stable_sort(rows.begin(), rows.end(), [](const RunRecord* a, const RunRecord* b) {
        return static_cast<int>(GroupOf(a->outcome)) < static_cast<int>(GroupOf(b->outcome));
    });
    return rows;
}

// These names double as CSS classes in FleetHtml, for tiles and table rows alike; a name changed
// here needs the same change in the style block and the tile calls.
const char* GroupClass(Group g) {
    switch (g) {
        case Group::Failed: return "failed";
        case Group::Refused: return "refused";
        case Group::Differs: return "differs";
        case Group::NotStarted: return "notstarted";
        case Group::Ok: return "ok";
    }
    return "failed";
}

// Any command other than backup and check is worded as a restore.
const char* OkWords(const std::string& command) {
    if (command == "backup") return "backed up";
    if (command == "check") return "hold the file's settings";
    return "restored";
}

// One decimal for people, so 12.34 gives 12.3; the JSON keeps the full number.
std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

}  // namespace

std::string ReasonWords(const RunRecord& r) {
    // For a good outcome only the first paragraph of the message is used. Without an empty line
    // find gives npos, and substr then returns the whole message.
    if (GroupOf(r.outcome) == Group::Ok) return r.message.substr(0, r.message.find("\n\n"));
    return r.reason.empty() ? r.message : r.reason;
}

Group GroupOf(const std::string& outcome) {
    const OutcomeInfo* o = Find(outcome);
    return o ? o->group : Group::Failed;
}

std::string OutcomeWords(const std::string& outcome) {
    const OutcomeInfo* o = Find(outcome);
    // The raw name is kept in the words, so an unknown outcome "xyz" reads "failed (xyz)" and can
    // still be traced.
    return o ? o->words : "failed (" + outcome + ")";
}

std::string RunRecordJson(const RunRecord& record) {
    return picojson::value(RecordObject(record)).serialize(true);
}

// Strict about two things only: the text has to be a JSON object, and its outcome has to be in the
// table. Other members may be missing or of the wrong type and then take a default.
std::optional<RunRecord> ParseRunRecord(const std::string& text, std::string* error) {
    picojson::value v;
    if (!device::ParseJsonValue(text, v, error) || !v.is<picojson::object>()) {
        // Filled in only when error is still empty, so that a message already there, such as one
        // about the syntax, is not overwritten.
        if (error && error->empty()) *error = "not a JSON object";
        return std::nullopt;
    }
    const picojson::object& o = v.get<picojson::object>();
    RunRecord r;
    r.outcome = StringOf(o, "outcome");
    if (!Find(r.outcome)) {
        if (error) *error = "no known outcome";
        return std::nullopt;
    }
    r.line = static_cast<int>(NumberOf(o, "line", 0));
    r.address = StringOf(o, "address");
    r.label = StringOf(o, "label");
    r.expectedModel = StringOf(o, "expectedModel");
    r.command = StringOf(o, "command");
    r.model = StringOf(o, "model");
    r.serial = StringOf(o, "serial");
    r.firmware = StringOf(o, "firmware");
    // The default is -1 rather than 0, so a record without an exit code does not look like one
    // that ended with 0.
    r.exitCode = static_cast<int>(NumberOf(o, "exitCode", -1));
    r.message = StringOf(o, "message");
    r.messageKind = StringOf(o, "messageKind");
    r.reason = StringOf(o, "reason");
    r.partsTaken = StringOf(o, "partsTaken");
    r.readBack = StringOf(o, "readBack");
    r.snapshot = StringOf(o, "snapshot");
    r.file = StringOf(o, "file");
    r.started = StringOf(o, "started");
    r.ended = StringOf(o, "ended");
    r.seconds = NumberOf(o, "seconds", 0);
    r.log = StringOf(o, "log");
    // Converting a negative double to an unsigned type is undefined, so the value is first raised
    // to at least 0.
    r.peakMemoryKiB = static_cast<std::uint64_t>(std::max(0.0, NumberOf(o, "peakMemoryKiB", 0)));
    auto changes = o.find("changes");
    // Entries that are not strings are skipped, and the others keep their order.
    if (changes != o.end() && changes->second.is<picojson::array>())
        for (const picojson::value& c : changes->second.get<picojson::array>())
            if (c.is<std::string>()) r.changes.push_back(c.get<std::string>());
    return r;
}

FleetSummary Summarize(const std::vector<RunRecord>& records) {
    FleetSummary s;
    for (const RunRecord& r : records) {
        // Grouping goes through GroupOf, so each record lands in exactly one counter, unknown
        // outcomes in failed.
        switch (GroupOf(r.outcome)) {
            case Group::Ok: ++s.ok; break;
            case Group::Differs: ++s.differs; break;
            case Group::Refused: ++s.refused; break;
            case Group::Failed: ++s.failed; break;
            case Group::NotStarted: ++s.notStarted; break;
        }
    }
    return s;
}

// For a backup with three good printers and one refused, and a Total() of 4, this gives "4
// printers: 3 backed up, 0 differ, 1 refused, 0 failed". Zero counts stay in the line, except for
// printers not started.
std::string SummaryLine(const std::string& command, const FleetSummary& s) {
    std::string line = std::to_string(s.Total()) + (s.Total() == 1 ? " printer: " : " printers: ") +
                       std::to_string(s.ok) + " " + OkWords(command) + ", " + std::to_string(s.differs) +
                       " differ, " + std::to_string(s.refused) + " refused, " + std::to_string(s.failed) +
                       " failed";
    if (s.notStarted > 0) line += ", " + std::to_string(s.notStarted) + " not started";
    return line;
}

std::string FleetJson(const FleetRun& run) {
    const FleetSummary s = Summarize(run.printers);
    picojson::array printers;
    // The printers stay in the order of the run here; only the HTML page puts the worst first.
    for (const RunRecord& r : run.printers) printers.emplace_back(RecordObject(r));
    picojson::object summary{
        {"printers", picojson::value(static_cast<double>(s.Total()))},
        {"ok", picojson::value(static_cast<double>(s.ok))},
        {"differ", picojson::value(static_cast<double>(s.differs))},
        {"refused", picojson::value(static_cast<double>(s.refused))},
        {"failed", picojson::value(static_cast<double>(s.failed))},
        {"notStarted", picojson::value(static_cast<double>(s.notStarted))},
        {"line", picojson::value(SummaryLine(run.command, s))},
    };
    picojson::object root{
        {"command", picojson::value(run.command)},
        {"target", Text(run.target)},
        {"started", Text(run.started)},
        {"ended", Text(run.ended)},
        {"interrupted", picojson::value(run.interrupted)},
        {"summary", picojson::value(summary)},
        {"printers", picojson::value(printers)},
    };
    return picojson::value(root).serialize(true);
}

// Every field is quoted, so commas and line breaks inside it need no care, and a quote inside is
// doubled: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
    std::string out = "\"";
    // A spreadsheet may run a field that starts with one of these characters as a formula; the
    // leading apostrophe makes it text. Numbers pass through here too, so an exit code of -1 is
    // written as "'-1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) out += '\'';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string FleetCsv(const FleetRun& run) {
    // The headings and the fields array below are matched by position alone. A column has to be
    // added to both at the same place, as nothing checks that their lengths agree.
    static const char* const kColumns[] = {"address", "label", "model", "serial", "firmware", "outcome",
                                           "outcome in words", "reason", "message", "parts taken",
                                           "read-back", "snapshot", "file", "changes", "started", "ended",
                                           "seconds", "exit code"};
    std::string csv;
    for (const char* c : kColumns) csv += (csv.empty() ? "" : ",") + CsvField(c);
    csv += "\r\n";
    for (const RunRecord& r : run.printers) {
        std::string changes;
        // The list of changes has to fit one column, so its entries are joined with "; ".
        for (const std::string& c : r.changes) changes += (changes.empty() ? "" : "; ") + c;
        const std::string fields[] = {r.address, r.label, r.model, r.serial, r.firmware, r.outcome,
                                      OutcomeWords(r.outcome), r.reason, r.message, r.partsTaken, r.readBack,
                                      r.snapshot, r.file, changes, r.started, r.ended, Seconds(r.seconds),
                                      std::to_string(r.exitCode)};
        std::string row;
        // An empty row reliably means the first field, because CsvField returns at least its two
        // quotes even for empty text.
        for (const std::string& f : fields) row += (row.empty() ? "" : ",") + CsvField(f);
        csv += row + "\r\n";
    }
    return csv;
}

// Works in a single pass, so the ampersands it writes are not escaped again. Quotes are covered as
// well, which lets the result stand inside an attribute.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\n': out += "<br>"; break;
            // Dropping the carriage return leaves one <br> for a line that ends in CR LF.
            case '\r': break;
            default: out += c;
        }
    }
    return out;
}

std::string FleetHtml(const FleetRun& run) {
    const FleetSummary s = Summarize(run.printers);
    // cls goes into the attribute unescaped, so it has to be a fixed class name from the code;
    // words is escaped here and must arrive as plain text.
    auto tile = [](const char* cls, int n, const std::string& words) {
        return "<div class=\"tile " + std::string(cls) + "\"><b>" + std::to_string(n) + "</b>" + HtmlEscape(words) +
               "</div>";
    };
    // The page carries its styles and script inline, and its policy blocks loading anything else,
    // so an added image or outside script would not show or run unless the policy changes too.
    // Values from the run go through HtmlEscape before they join the markup; the separators such
    // as &middot; are markup already and must not be escaped.
    std::string h =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
        "script-src 'unsafe-inline'\">\n<title>Fleet " +
        HtmlEscape(run.command) +
        " report</title>\n<style>\n"
        "body{font:14px/1.4 sans-serif;margin:24px;color:#222}\n"
        "h1{font-size:20px;margin:0 0 4px}\n.meta{color:#555;margin-bottom:16px}\n"
        ".tiles{display:flex;gap:12px;margin-bottom:20px}\n"
        ".tile{padding:10px 16px;border-radius:6px;min-width:120px}\n"
        ".tile b{display:block;font-size:26px}\n"
        ".ok{background:#d8f3dc}.differs{background:#fff3bf}.refused{background:#ffe0b2}"
        ".failed{background:#ffc9c9}.notstarted{background:#e9ecef}\n"
        "table{border-collapse:collapse;width:100%}\nth,td{border:1px solid #ccc;padding:4px 8px;"
        "text-align:left;vertical-align:top}\nth{background:#f1f3f5;cursor:pointer}\n"
        "td.path{word-break:break-all}\ntd:last-child{white-space:nowrap}\n"
        "</style></head><body>\n<h1>Fleet " +
        HtmlEscape(run.command) + ": " + HtmlEscape(SummaryLine(run.command, s)) + "</h1>\n<div class=\"meta\">" +
        HtmlEscape(run.target) + " &middot; " + HtmlEscape(run.started) + " to " + HtmlEscape(run.ended) +
        (run.interrupted ? " &middot; interrupted: the printers not started were left as they are" : "") +
        "</div>\n<div class=\"tiles\">" + tile("ok", s.ok, OkWords(run.command)) +
        tile("differs", s.differs, "differ") + tile("refused", s.refused, "refused") +
        tile("failed", s.failed, "failed") +
        (s.notStarted ? tile("notstarted", s.notStarted, "not started") : std::string()) +
        "</div>\n<table id=\"printers\"><thead><tr>"
        "<th data-key=\"0\">Outcome</th><th>Printer</th><th>Label</th><th>Model</th><th>Serial</th>"
        "<th>Firmware</th><th>Reason</th><th>File or snapshot</th><th>Time</th></tr></thead><tbody>\n";
    // The pointers refer to records in run, which outlives the loop.
    for (const RunRecord* r : Ordered(run.printers)) {
        const Group g = GroupOf(r->outcome);
        std::string reason = ReasonWords(*r);
        // Read-back and changes are added as plain text with line feeds, before the escaping;
        // HtmlEscape then turns each line feed into <br>. Writing <br> here would show up as text.
        if (!r->readBack.empty()) reason += "\nRead-back: " + r->readBack;
        for (const std::string& c : r->changes) reason += "\n" + c;
        // The column has room for one path: the file if there is one, otherwise the snapshot,
        // which may be empty.
        const std::string& where = !r->file.empty() ? r->file : r->snapshot;
        // data-rank carries the group's number for the script below, which sorts the first column
        // by it instead of by its words. The Outcome cell therefore has to stay first, and the
        // cells have to follow the order of the headings. The first click on a heading sorts
        // upwards, the next one reverses it.
        h += "<tr class=\"" + std::string(GroupClass(g)) + "\" data-rank=\"" +
             std::to_string(static_cast<int>(g)) + "\"><td>" + HtmlEscape(OutcomeWords(r->outcome)) + "</td><td>" +
             HtmlEscape(r->address) + "</td><td>" + HtmlEscape(r->label) + "</td><td>" + HtmlEscape(r->model) +
             "</td><td>" + HtmlEscape(r->serial) + "</td><td>" + HtmlEscape(r->firmware) + "</td><td>" +
             HtmlEscape(reason) + "</td><td class=\"path\">" + HtmlEscape(where) + "</td><td>" + HtmlEscape(Seconds(r->seconds)) +
             " s</td></tr>\n";
    }
    // Sorting by a click on a heading: outcomes by how bad they are, the rest as text.
    h += "</tbody></table>\n<script>\n"
         "(function(){var t=document.getElementById('printers'),b=t.tBodies[0],up={};\n"
         "t.tHead.rows[0].onclick=function(e){var th=e.target.closest('th');if(!th)return;var i=th.cellIndex;\n"
         "up[i]=!up[i];var rows=[].slice.call(b.rows);rows.sort(function(x,y){var a,c;\n"
         "if(i===0){a=+x.dataset.rank;c=+y.dataset.rank;}else{a=x.cells[i].textContent;"
         "c=y.cells[i].textContent;}\n"
         "var r=a<c?-1:a>c?1:0;return up[i]?r:-r;});rows.forEach(function(r){b.appendChild(r);});};})();\n"
         "</script>\n</body></html>\n";
    return h;
}

}  // namespace qnu::fleet
