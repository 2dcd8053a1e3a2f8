// What one printer's run ended with, and the fleet's report of them all.
//
// A single qnuhost run writes its record with --report (RunRecordJson); the
// fleet reads each back (ParseRunRecord), adds what the list says of the
// printer and writes fleet-report.json, .csv and .html (WriteFleetReport).
// Texts from printers and files (labels, models, serial numbers, the
// module's messages) are escaped for each format: no markup in the page, no
// formula in the spreadsheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qnu::fleet {

// How a printer's run ended, as the report names it.
inline constexpr char kBackedUp[] = "backed-up";
inline constexpr char kRestored[] = "restored";
inline constexpr char kSame[] = "same";                     // check: the printer holds the file's settings
inline constexpr char kDiffers[] = "differs";               // check: it does not
inline constexpr char kReadBackDiffers[] = "read-back-differs";  // restored, the read-back found differences
inline constexpr char kRefused[] = "refused";               // nothing was sent: the module or the host said no
inline constexpr char kFailed[] = "failed";
inline constexpr char kPutBack[] = "put-back";              // failed; the snapshot was put back
inline constexpr char kPartlyRestored[] = "partly-restored";  // failed; the printer keeps part of the file
inline constexpr char kTimeLimit[] = "time-limit";
inline constexpr char kCrashed[] = "crashed";
inline constexpr char kHostError[] = "host-error";          // the host could not run (no printer, no module)
inline constexpr char kNotStarted[] = "not-started";

// The summary's groups, worst first.
enum class Group { Failed, Refused, Differs, NotStarted, Ok };
Group GroupOf(const std::string& outcome);
// The outcome in words ("backed up", "the snapshot was put back").
std::string OutcomeWords(const std::string& outcome);

struct RunRecord {
    // From the list.
    int line = 0;
    std::string address;
    std::string label;
    std::string expectedModel;
    // From the run.
    std::string command;  // backup, restore, check
    std::string model, serial, firmware;
    std::string outcome = kFailed;
    int exitCode = -1;
    std::string message;      // the module's last message, its first paragraph
    std::string messageKind;  // information, warning, error, question
    std::string reason;       // why, in words: the module's paragraph after it, or the host's own
    std::string partsTaken;   // "2 of 5", when a restore failed after the printer took some
    std::string readBack;     // the read-back's result, when there was one
    std::string snapshot;     // the safety snapshot the restore took or put back
    std::string file;         // the backup file written
    std::vector<std::string> changes;  // check: what a restore of the file would change
    std::string started, ended;        // local time, yyyy-mm-dd hh:mm:ss
    double seconds = 0;
    std::string log;  // the run's own output
    std::uint64_t peakMemoryKiB = 0;  // the run's host process at its largest (0: not measured)
};

// Why, for the report's reader: the first paragraph of the module's message when all went well, else its reason.
std::string ReasonWords(const RunRecord& record);

std::string RunRecordJson(const RunRecord& record);
// A record written by RunRecordJson; nullopt with why for anything else.
std::optional<RunRecord> ParseRunRecord(const std::string& text, std::string* error);

struct FleetRun {
    std::string command;  // backup, restore, check
    std::string target;   // the folder or the file
    std::string started, ended;
    bool interrupted = false;  // Ctrl+C: printers not started
    std::vector<RunRecord> printers;
};

struct FleetSummary {
    int ok = 0, differs = 0, refused = 0, failed = 0, notStarted = 0;
    int Total() const { return ok + differs + refused + failed + notStarted; }
};
FleetSummary Summarize(const std::vector<RunRecord>& records);
// "4 printers: 2 restored, 0 differ, 1 refused, 1 failed" (and "N not started" when any).
std::string SummaryLine(const std::string& command, const FleetSummary& summary);

std::string FleetJson(const FleetRun& run);
std::string FleetCsv(const FleetRun& run);
std::string FleetHtml(const FleetRun& run);
// A CSV field: quoted, quotes doubled, and a leading = + - @ (or a tab or CR)
// made text with an apostrophe, so a spreadsheet never computes it.
std::string CsvField(const std::string& text);
std::string HtmlEscape(const std::string& text);

}  // namespace qnu::fleet
