/*
 * Keeps a printer's files in one folder: the current state as one JSON document, received blocks
 * as one JSON line each, their bytes as single files, a text log and small files with ports and
 * process id. Prepare has to run first, since it creates the folders and opens the two logs that
 * Log and Record write to. Load and Save exchange the whole state, never parts of it. ReadPort and
 * ReadRecords take the folder as an argument and touch no member, so they need no prepared object.
 */
#include "printer_state.h"

#include <picojson.h>

#include <cstdio>

#include "device/json_parse.h"
#include "platform/text.h"
#include "tcp_engine_protocol.h"

namespace qnu::printer {
namespace {

std::u16string W(const std::string& path) {
    return Utf8ToWide(path);
}

picojson::value HexList(const std::vector<ByteString>& items) {
    picojson::array list;
    for (const ByteString& b : items) list.emplace_back(sim::wire::ToHex(b));
    return picojson::value(list);
}

// A missing list counts as empty; an item that is not a hex string fails the whole read. out may
// then hold the items before it, which Load discards with its state.
bool ReadHexList(const picojson::object& root, const char* name, std::vector<ByteString>& out) {
    auto it = root.find(name);
    if (it == root.end()) return true;
    if (!it->second.is<picojson::array>()) return false;
    for (const auto& v : it->second.get<picojson::array>()) {
        auto bytes = v.is<std::string>() ? sim::wire::FromHex(v.get<std::string>()) : std::nullopt;
        if (!bytes) return false;
        out.push_back(std::move(*bytes));
    }
    return true;
}

// Opens `path` for writing at its end: its earlier content is written back first.
platform::File OpenForAppend(const std::string& path) {
    std::string earlier;
    (void)platform::ReadWholeFile(W(path), &earlier);
    platform::File file = platform::File::Create(W(path));
    // A failed write-back closes the file, so that Prepare sees it as not open and reports an
    // error instead of logging on without the earlier lines.
    if (file && !earlier.empty() && !file.Write(earlier.data(), earlier.size())) file.Close();
    return file;
}

}  // namespace

std::string BlockRecordToJson(const BlockRecord& r) {
    picojson::object o{
        {"run", picojson::value(r.run)},
        {"number", picojson::value(static_cast<double>(r.number))},
        {"connection", picojson::value(static_cast<double>(r.connection))},
        {"index", picojson::value(static_cast<double>(r.index))},
        {"class", picojson::value(r.cls)},
        {"framed", picojson::value(r.framed)},
        {"length", picojson::value(static_cast<double>(r.length))},
        {"sha256", picojson::value(r.sha256)},
        {"head", picojson::value(r.head)},
        {"answered", picojson::value(r.answered)},
        {"reply", picojson::value(r.reply)},
        {"applied", picojson::value(r.applied)},
        {"at", picojson::value(r.atSeconds)},
        {"file", picojson::value(r.file)},
    };
    // serialize without an argument puts the record on one line and escapes line breaks inside
    // strings; ReadRecords relies on one line per record.
    return picojson::value(o).serialize();
}

// Only a line that is not a JSON object is refused. A key that is missing or has another type
// reads as 0, empty or false.
std::optional<BlockRecord> BlockRecordFromJson(const std::string& line) {
    picojson::value v;
    if (!device::ParseJsonValue(line, v) || !v.is<picojson::object>()) return std::nullopt;
    const picojson::object& o = v.get<picojson::object>();
    auto num = [&](const char* k) -> double {
        auto it = o.find(k);
        return it != o.end() && it->second.is<double>() ? it->second.get<double>() : 0.0;
    };
    auto text = [&](const char* k) -> std::string {
        auto it = o.find(k);
        return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
    };
    auto flag = [&](const char* k) -> bool {
        auto it = o.find(k);
        return it != o.end() && it->second.is<bool>() && it->second.get<bool>();
    };
    BlockRecord r;
    r.run = text("run");
    r.number = static_cast<std::uint64_t>(num("number"));
    r.connection = static_cast<std::uint64_t>(num("connection"));
    r.index = static_cast<std::uint64_t>(num("index"));
    r.cls = text("class");
    r.framed = flag("framed");
    r.length = static_cast<std::size_t>(num("length"));
    r.sha256 = text("sha256");
    r.head = text("head");
    r.answered = flag("answered");
    r.reply = text("reply");
    r.applied = flag("applied");
    r.atSeconds = num("at");
    r.file = text("file");
    return r;
}

// Strips trailing slashes but leaves "/" alone: "/tmp/s//" becomes "/tmp/s".
PrinterState::PrinterState(std::string folder) : m_folder(std::move(folder)) {
    while (m_folder.size() > 1 && m_folder.back() == '/') m_folder.pop_back();
}

bool PrinterState::Prepare(std::string* error) {
    // Each missing level of the folder, from the root down.
    for (std::size_t at = 1; at <= m_folder.size(); ++at) {
        // Starting at 1 skips a leading slash: "/tmp/s" creates "/tmp" and then "/tmp/s". This
        // counts on CreateDirectoryOne succeeding for a level that exists already.
        if (at == m_folder.size() || m_folder[at] == '/') {
            if (!platform::CreateDirectoryOne(W(m_folder.substr(0, at)))) {
                *error = "cannot create the state folder " + m_folder;
                return false;
            }
        }
    }
    if (!platform::CreateDirectoryOne(W(PathOf("received")))) {
        *error = "cannot create " + PathOf("received");
        return false;
    }
    m_log = OpenForAppend(PathOf("printer.log"));
    m_records = OpenForAppend(PathOf("blocks.jsonl"));
    if (!m_log || !m_records) {
        *error = "cannot write the logs in " + m_folder;
        return false;
    }
    return true;
}

// All or nothing: a file that is missing, is not JSON, lacks a settings object or has a bad hex
// item gives nullopt, and the server then starts from its profile.
std::optional<StoredState> PrinterState::Load() const {
    std::string text;
    if (!platform::ReadWholeFile(W(PathOf("state.json")), &text)) return std::nullopt;
    picojson::value v;
    if (!device::ParseJsonValue(text, v) || !v.is<picojson::object>()) return std::nullopt;
    const picojson::object& root = v.get<picojson::object>();
    auto settings = root.find("settings");
    if (settings == root.end() || !settings->second.is<picojson::object>()) return std::nullopt;
    StoredState state;
    state.settingsJson = settings->second.serialize();
    if (!ReadHexList(root, "logos", state.logos) || !ReadHexList(root, "blocks", state.blocks))
        return std::nullopt;
    return state;
}

bool PrinterState::Save(const StoredState& state) const {
    picojson::value settings;
    // Refuses settings that Load would reject later, before the existing file is touched.
    if (!device::ParseJsonValue(state.settingsJson, settings) || !settings.is<picojson::object>())
        return false;
    picojson::object root{
        {"settings", settings}, {"logos", HexList(state.logos)}, {"blocks", HexList(state.blocks)}};
    const std::string text = picojson::value(root).serialize(true);
    // Replaced in one step, so a crash in the middle of a save leaves the former state readable.
    return platform::WriteFileAtomically(W(PathOf("state.json")), text.data(), text.size()) ==
           platform::SaveResult::Ok;
}

void PrinterState::WriteRunFiles(std::uint16_t port, std::uint16_t controlPort, long pid) const {
    (void)platform::WriteWholeFile(W(PathOf("printer.port")), std::to_string(port) + "\n");
    (void)platform::WriteWholeFile(W(PathOf("control.port")), std::to_string(controlPort) + "\n");
    (void)platform::WriteWholeFile(W(PathOf("pid")), std::to_string(pid) + "\n");
}

// Reads the leading digits and stops at the first other character, so "45123" and a newline give
// 45123. No digits or port 0 give nullopt.
std::optional<std::uint16_t> PrinterState::ReadPort(const std::string& folder, const char* name) {
    std::string text;
    if (!platform::ReadWholeFile(W(folder + "/" + name), &text)) return std::nullopt;
    unsigned long value = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Tested after every digit, so value cannot overflow however long the run of digits is.
        if (value > 65535) return std::nullopt;
        ++digits;
    }
    if (digits == 0 || value == 0) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::string PrinterState::Log(const std::string& line) {
    const std::string text = line + "\n";
    if (m_log) (void)m_log.Write(text.data(), text.size());
    return line;
}

void PrinterState::Record(const BlockRecord& record) {
    const std::string text = BlockRecordToJson(record) + "\n";
    if (m_records) (void)m_records.Write(text.data(), text.size());
}

// Returns the name relative to the state folder, such as received/block-000007.bin for number 7.
// It is empty when the block is larger than kKeepBlockBytes or the write fails, and the record
// then names no file.
std::string PrinterState::KeepBytes(std::uint64_t number, const ByteString& bytes) const {
    if (bytes.size() > kKeepBlockBytes) return {};
    char name[64];
    std::snprintf(name, sizeof name, "received/block-%06llu.bin", static_cast<unsigned long long>(number));
    if (!platform::WriteWholeFile(W(PathOf(name)), bytes.view())) return {};
    return name;
}

std::vector<BlockRecord> PrinterState::ReadRecords(const std::string& folder) {
    std::vector<BlockRecord> out;
    std::string text;
    if (!platform::ReadWholeFile(W(folder + "/blocks.jsonl"), &text)) return out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        // A last line without a newline runs to the end of the text; from then passes the size and
        // the loop ends.
        if (end == std::string::npos) end = text.size();
        // A line that does not parse, such as one cut short by a crash, is skipped and the reading
        // goes on.
        if (auto r = BlockRecordFromJson(text.substr(from, end - from))) out.push_back(std::move(*r));
        from = end + 1;
    }
    return out;
}

}  // namespace qnu::printer
