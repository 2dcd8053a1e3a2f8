/*
 * Turns the end of one backup, restore or check into a record and writes it as JSON. The
 * constructor stamps the start, SetPrinter adds the identity, and an outcome method fills in the
 * result, largely by cutting the module's message boxes into message, reason, parts taken and
 * snapshot path. Write comes last, since it adds the end time, duration, exit code and peak memory
 * before it saves. The free functions yield file names, snapshot paths and lists of differences in
 * the form that Backup, Restore and Check take. The differences come from comparing two backup
 * files, not from asking the printer.
 */
#include "run_report.h"

#include <windows.h>
#include <psapi.h>

#include <picojson.h>

#include <algorithm>

#include "bakfile/bak_file_v2.h"
#include "crypto/container_compare.h"
#include "device/json_diff.h"
#include "device/json_parse.h"
#include "fleet_scheduler.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/change_preview.h"
#include "procedures/safety_snapshot.h"

namespace qnu::qnuhost {
namespace {

// The module's own English texts a fleet reads its outcome from (the host
// loads the English language file); where they are missing the record keeps
// the message as it stands.
constexpr char kPartsTaken[] = "Parts of the file the printer has taken (they stay applied): ";
// Serves twice in Restore: it picks out the box of a failure that left part of the file applied,
// and it marks where that box's text is cut.
constexpr char kPutBackOffer[] = "Put back the settings the printer had before this restore";
constexpr char kPutBackFrom[] = "The settings the printer had before were put back from ";
// Shares its opening words with kPutBackFrom, so both are spelled out up to the path; After then
// returns just the path that follows.
constexpr char kNotPutBack[] = "The settings the printer had before could not be put back. The safety snapshot stays in ";

// Works byte by byte, so a character of several UTF-8 bytes becomes as many underscores. The cut
// at 40 comes before leading dots are dropped: "../QN 1" becomes ".._QN_1" and then "_QN_1".
std::string SafeNamePart(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '-' || c == '_';
        out += keep ? c : '_';
        if (out.size() >= 40) break;
    }
    while (!out.empty() && out.front() == '.') out.erase(0, 1);
    // Empty input, or dots alone, leaves nothing here; the fixed word keeps the file name in its
    // three parts.
    return out.empty() ? "unknown" : out;
}

// Walks down one object per name and gives up with an empty string when a step is missing or is
// not an object. A number at the end of the path also gives an empty string, since only text is
// returned.
std::string PathText(const picojson::value& root, std::initializer_list<const char*> path) {
    const picojson::value* v = &root;
    for (const char* name : path) {
        if (!v->is<picojson::object>()) return {};
        const auto& o = v->get<picojson::object>();
        auto it = o.find(name);
        if (it == o.end()) return {};
        v = &it->second;
    }
    return v->is<std::string>() ? v->get<std::string>() : std::string();
}

// The text between `lead` and the sentence's final full stop.
std::string After(const std::string& text, const char* lead) {
    const std::size_t at = text.find(lead);
    if (at == std::string::npos) return {};
    const std::size_t from = at + std::string(lead).size();
    // The part ends at the line break or, on the last line, at the end of the text. Full stops
    // inside the line stay, as in a path with an extension; just one at the very end is dropped.
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(from, end - from);
    if (!part.empty() && part.back() == '.') part.pop_back();
    return part;
}

const char* KindName(std::uint32_t kind) {
    switch (kind) {
        case host::kBoxInformation: return "information";
        case host::kBoxError: return "error";
        case host::kBoxQuestion: return "question";
        case host::kBoxNoticeBeforeClose:
        case host::kBoxNoticeBeforeCloseAlt: return "notice";
        default: return "";
    }
}

}  // namespace

std::wstring FleetBackupName(const std::string& model, const std::string& serial, const std::string& address) {
    const platform::LocalTime t = platform::LocalNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string name =
        SafeNamePart(model) + "_" + SafeNamePart(serial.empty() ? address : serial) + "_" + stamp + ".BAK";
    // Widening char by char is right only because SafeNamePart and the stamp leave nothing but
    // ASCII.
    return std::wstring(name.begin(), name.end());
}

namespace {

const char* GroupWords(procedures::BlockGroup group) {
    using procedures::BlockGroup;
    switch (group) {
        case BlockGroup::JsonSettings:
            return "JSON settings (network and others)";
        case BlockGroup::OwnSettings:
            return "Printer's own settings (print speed, density and the others)";
        case BlockGroup::FurtherSettings:
            return "Further printer settings";
        case BlockGroup::PrinterData:
            return "Printer data";
        case BlockGroup::Logos:
            return "Stored logos";
        case BlockGroup::Certificates:
            return "Certificates";
        case BlockGroup::WebContents:
            return "Web contents";
        case BlockGroup::HostData:
            return "Host data";
        case BlockGroup::ModuleData:
            return "Other modules' data";
        case BlockGroup::UnknownKind:
            break;
    }
    return "Parts of an unknown kind";
}

// The words complete a line that starts with a group's name, as in "Printer data: differ".
// Refused, and a value outside the enum, end at the last return.
const char* VerdictWords(procedures::Verdict verdict) {
    using procedures::Verdict;
    switch (verdict) {
        case Verdict::Same:
            return "the same";
        case Verdict::Differs:
            return "differ";
        case Verdict::NotCompared:
            return "not compared";
        case Verdict::Unparsed:
            return "do not parse, not compared";
        case Verdict::Refused:
            break;
    }
    return "cannot be read";
}

}  // namespace

// Lines are appended to the caller's list, which is not cleared here. Pass it empty, because the
// fallback at the end tests whether it is still empty.
bool PlanAgainst(const std::wstring& file, const std::wstring& fresh, std::vector<std::string>* changes,
                 std::string* why) {
    CBakFileV2 bak;
    if (bak.Open(std::u16string(file.begin(), file.end())) != 0) {
        *why = "the file does not open as a version-2 backup file";
        return false;
    }
    CBakFileV2 backup;
    if (backup.Open(std::u16string(fresh.begin(), fresh.end())) != 0) {
        *why = "the printer's backup does not open";
        return false;
    }
    // The fresh backup stands for the printer's present state, so the plan is as current as that
    // file.
    const procedures::PrinterNow now = procedures::PrinterNowOf(procedures::PreviewBlocksOf(backup));
    // Password containers by what they hold: each authentication writes a new salt.
    const procedures::ChangePreview plan = procedures::PreviewRestore(
        procedures::PreviewBlocksOf(bak), now,
        [](const std::string& a, const std::string& b) { return crypto::SameContainerContents(a, b); });
    for (const device::SettingChange& c : plan.settings) changes->push_back(device::DescribeSettingChange(c));
    std::vector<procedures::BlockGroup> said;
    for (const procedures::BlockComparison& b : plan.blocks) {
        if (b.verdict == procedures::Verdict::Same) continue;
        // Changed JSON settings are listed one by one above.
        if (b.group == procedures::BlockGroup::JsonSettings && b.verdict == procedures::Verdict::Differs &&
            !plan.settings.empty())
            continue;
        // Several blocks can belong to one group. The first that is not the same writes the line,
        // with the verdict of the whole group; later blocks of that group are skipped.
        if (std::find(said.begin(), said.end(), b.group) != said.end()) continue;
        said.push_back(b.group);
        const std::optional<procedures::Verdict> v = plan.GroupVerdict(b.group);
        changes->push_back(std::string(GroupWords(b.group)) + ": " + VerdictWords(v ? *v : b.verdict));
    }
    // Keeps an empty list meaning "the same": a plan that cannot vouch for that, yet gave no line
    // above, still reports something.
    if (changes->empty() && !plan.NothingChanges()) changes->push_back("Not every part could be compared");
    return true;
}

// The order is the one SnapshotNames returns; nothing is sorted here.
std::vector<std::wstring> SnapshotFiles(const std::wstring& work) {
    const std::u16string folder = std::u16string(work.begin(), work.end()) + u"\\Snapshots";
    std::vector<std::wstring> files;
    for (const std::u16string& name : procedures::SnapshotNames(folder)) {
        const std::u16string path = folder + u"\\" + name;
        files.emplace_back(path.begin(), path.end());
    }
    return files;
}

RunReport::RunReport(std::string command, std::string address) : m_startMs(platform::NowMs()) {
    m_record.command = std::move(command);
    m_record.address = std::move(address);
    m_record.started = fleet::LocalTimeText();
}

void RunReport::SetPrinter(const sim::PrinterIdentity& identity) {
    m_record.model = identity.model;
    picojson::value settings;
    // When the settings do not parse, the serial number and firmware keep what they held, and only
    // the model is set.
    if (device::ParseJsonObject(identity.settingsJson, settings)) {
        m_record.serial = PathText(settings, {"PrinterSpec", "Product", "SerialNo"});
        m_record.firmware = PathText(settings, {"PrinterSpec", "Product", "PrinterFirmVersion"});
    }
}

void RunReport::HostError(const std::string& why) {
    m_record.outcome = fleet::kHostError;
    m_record.reason = why;
}

void RunReport::Refused(const std::string& why) {
    m_record.outcome = fleet::kRefused;
    m_record.reason = why;
}

void RunReport::TakeMessage(const std::string& text, bool success) {
    // The module's message, then one paragraph that names the cause: the last one.
    const std::size_t gap = text.rfind("\n\n");
    if (success || gap == std::string::npos) {
        m_record.message = text;
        m_record.reason.clear();
    } else {
        m_record.message = text.substr(0, gap);
        m_record.reason = text.substr(gap + 2);
    }
}

void RunReport::TakeMessage(const CommandOutcome& outcome) {
    m_record.messageKind = KindName(outcome.lastKind);
    TakeMessage(WideToUtf8(outcome.lastText), outcome.success);
    // Has to follow the split above, which clears the reason for an empty text; without a box, the
    // host's own explanation takes that place.
    if (outcome.lastText.empty()) m_record.reason = outcome.why;
}

void RunReport::Backup(const CommandOutcome& outcome, const std::wstring& file) {
    TakeMessage(outcome);
    m_record.outcome = outcome.success ? fleet::kBackedUp : fleet::kFailed;
    if (outcome.success) m_record.file = WideToUtf8(std::u16string(file.begin(), file.end()));
}

void RunReport::Restore(const CommandOutcome& outcome, const std::vector<std::u16string>& shown, bool workerRan,
                        const std::wstring& snapshot) {
    TakeMessage(outcome);
    // A file the screen refused at once ends the command without its last message: the last one shown is it.
    if (outcome.lastText.empty() && !shown.empty()) TakeMessage(WideToUtf8(shown.back()), false);
    const std::string text = WideToUtf8(outcome.lastText);
    m_record.snapshot = WideToUtf8(std::u16string(snapshot.begin(), snapshot.end()));
    // A failure after the printer took part of the file offers the put-back;
    // that message says why, the last one how the put-back went.
    for (const std::u16string& box : shown) {
        const std::string failure = WideToUtf8(box);
        if (failure.find(kPutBackOffer) == std::string::npos) continue;
        // The line breaks before the offer must go as well. Otherwise TakeMessage would find that
        // last blank line as its gap and return an empty reason instead of the paragraph with the
        // cause.
        std::string beforeOffer = failure.substr(0, failure.find(kPutBackOffer));
        while (!beforeOffer.empty() && beforeOffer.back() == '\n') beforeOffer.pop_back();
        TakeMessage(beforeOffer, false);
        m_record.partsTaken = After(failure, kPartsTaken);
        // Any end other than PutBack counts as partly restored here, whether the offer was
        // declined or the put-back failed.
        const bool putBack = outcome.restoreEnd == RestoreEnd::PutBack;
        m_record.outcome = putBack ? fleet::kPutBack : fleet::kPartlyRestored;
        // The last message adds how the put-back went (and the check after it)
        // to what the failure said; one that begins with the failure's message
        // tells all of it again as it ended (what the printer had taken before
        // the put-back, no longer "they stay applied"), and is the reason alone.
        if (&box != &shown.back()) {
            const bool retold = !m_record.message.empty() && text.rfind(m_record.message, 0) == 0;
            // When retold, only the opening message counts as already told, so the cause is taken
            // afresh from the last text. Otherwise paragraphs the failure box already holds are
            // left out.
            const std::string& told = retold ? m_record.message : failure;
            if (retold) m_record.reason.clear();
            // Splits at blank lines. The last paragraph sets gap to the text's size, so from
            // passes it by 2 and the loop ends; an empty text yields one empty paragraph, which
            // adds nothing.
            for (std::size_t from = 0; from <= text.size();) {
                const std::size_t gap = std::min(text.find("\n\n", from), text.size());
                const std::string paragraph = text.substr(from, gap - from);
                if (!paragraph.empty() && told.find(paragraph) == std::string::npos)
                    m_record.reason += (m_record.reason.empty() ? "" : "\n") + paragraph;
                from = gap + 2;
            }
        }
        // A path given by the caller wins; the last message is searched only when there was none.
        if (m_record.snapshot.empty()) m_record.snapshot = putBack ? After(text, kPutBackFrom) : After(text, kNotPutBack);
        // The outcome is settled, so the rules below for a restore without an offer must not
        // overwrite it.
        return;
    }
    m_record.partsTaken = After(text, kPartsTaken);
    // The module's check of the printer after its restart, as its success message says it.
    switch (outcome.readBack) {
        case ReadBackSaid::Holds: m_record.readBack = "the printer holds the file's settings"; break;
        case ReadBackSaid::Differs: m_record.readBack = "the printer differs from the file"; break;
        case ReadBackSaid::NotChecked: m_record.readBack = "not checked"; break;
        case ReadBackSaid::Nothing: break;
    }
    // Order matters: success is asked first, then whether the worker ran. Only a failure with a
    // worker looks at the parts taken, where an empty text means failed and anything else partly
    // restored.
    if (outcome.success)
        m_record.outcome = outcome.readBack == ReadBackSaid::Differs ? fleet::kReadBackDiffers : fleet::kRestored;
    else if (!workerRan)
        m_record.outcome = fleet::kRefused;  // the screen said no before anything was sent
    else
        m_record.outcome = m_record.partsTaken.empty() ? fleet::kFailed : fleet::kPartlyRestored;
}

void RunReport::Check(const std::vector<std::string>& changes) {
    m_record.changes = changes;
    // The count is of lines, and one line may stand for a whole part of the file. One line gives
    // "1 difference", three give "3 differences".
    m_record.outcome = changes.empty() ? fleet::kSame : fleet::kDiffers;
    m_record.reason = changes.empty()
                          ? "Every part of the file was compared: the printer holds the file's settings."
                          : std::to_string(changes.size()) +
                                (changes.size() == 1 ? " difference" : " differences") +
                                " from the file, or parts not compared.";
}

void RunReport::CheckFailed(const std::string& why) {
    m_record.outcome = fleet::kFailed;
    // The reason is placed inside a sentence, so pass a clause without a full stop, like those
    // PlanAgainst sets.
    m_record.reason = "The printer could not be compared with the file: " + why + ".";
}

bool RunReport::Write(const std::wstring& path, int exitCode) {
    m_record.exitCode = exitCode;
    m_record.ended = fleet::LocalTimeText();
    // Dividing by 1000.0 keeps the fraction: 2500 ms is recorded as 2.5 seconds.
    m_record.seconds = (platform::NowMs() - m_startMs) / 1000.0;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    // If Windows does not answer, the memory field keeps its earlier value and the record is still
    // written. The size is in bytes, so 10485760 becomes 10240 KiB.
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory))
        m_record.peakMemoryKiB = memory.PeakWorkingSetSize / 1024;
    const std::string json = fleet::RunRecordJson(m_record);
    return platform::WriteWholeFile(std::u16string(path.begin(), path.end()), json);
}

}  // namespace qnu::qnuhost
