/*
 * Reports what one backup file holds, as aligned text or as JSON. RunInfo opens the file, has it
 * described in a BakReport and passes that to one of the two report functions, which read nothing
 * from the file themselves. The report's flags say which fields were found: the text leaves out or
 * dashes what is absent, while the JSON mostly writes null. A file that can be read but does not
 * open is still reported, and only the exit code and a message tell it apart.
 */
#include <cstdio>

#include "bak_access.h"
#include "bak_inspect.h"
#include "commands.h"
#include "console.h"
#include "json_out.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

std::string TextOrEmpty(const std::string& text) {
    return text.empty() ? "(empty)" : "\"" + Printable(text) + "\"";
}

// Pads the label to 13 columns so that the values line up. A label must stay below 13 characters
// to keep a space before its value, and the buffer would cut one longer than 31.
std::string Field(const char* label, const std::string& value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%-13s", label);
    return buffer + value + "\n";
}

// Negative values stand for "no value" in the block table and are shown as a dash.
std::string Number(int value) {
    return value < 0 ? "-" : std::to_string(value);
}

// Any non-zero byte counts as present, and the raw byte is shown beside the word: 2 with length 10
// gives "present (byte 2), 10 bytes".
std::string PresentText(std::uint8_t present, std::uint32_t length) {
    return std::string(present ? "present" : "absent") + " (byte " + std::to_string(present) + "), " +
           std::to_string(length) + " bytes";
}

std::string TextReport(const std::string& file, const BakReport& r) {
    std::string out = Field("File", Printable(file) + " (" + std::to_string(r.fileSize) + " bytes)");
    if (r.hasHeader) {
        out += Field("Version", std::to_string(r.version));
        out += Field("Data offset", std::to_string(r.dataOffset));
        out += Field("Model", TextOrEmpty(r.model));
        out += Field("Firmware", TextOrEmpty(r.firmware));
        out += Field("Date", TextOrEmpty(r.date));
        out += Field("Language", TextOrEmpty(r.language));
    }
    // One of the two values is enough for this line; the other is then shown as a dash.
    if (r.hasStoredCrc || r.hasComputedCrc) {
        std::string crc = "stored " + (r.hasStoredCrc ? Hex32(r.storedCrc) : std::string("-")) +
                          ", computed " + (r.hasComputedCrc ? Hex32(r.computedCrc) : std::string("-"));
        crc += r.CrcAgrees() ? ": they agree" : ": they do not agree";
        out += Field("CRC", crc);
    }
    if (r.hasHeader && r.version == 1) {
        out += Field("Logo data", PresentText(r.logoPresent, r.logoLength));
        out += Field("Settings", PresentText(r.settingsPresent, r.settingsLength));
    }
    // For version 2 with a stored CRC the count is printed even when it is 0, so an empty block
    // list is stated rather than left out.
    if (!r.blocks.empty() || (r.hasHeader && r.version == 2 && r.hasStoredCrc)) {
        out += Field("Blocks", std::to_string(r.blocks.size()));
    }
    if (!r.blocks.empty()) {
        out += "  index  kind  sub-id      length  type  name\n";
        for (const BlockView& b : r.blocks) {
            char line[96];
            // The widths match the heading line above and must change with it. The label is
            // appended outside the buffer, so its length is not limited by it.
            std::snprintf(line, sizeof line, "  %5u  %4s  %6s  %10u  %4s  ", b.index, Number(b.kind).c_str(),
                          Number(b.subId).c_str(), b.length, Number(b.publicType).c_str());
            out += line + BlockLabel(b.kind, b.subId, b.publicType) + "\n";
        }
    }
    auto list = [&](const char* title, const std::vector<std::string>& items) {
        if (items.empty()) return;
        out += std::string(title) + "\n";
        for (const std::string& item : items) out += "  " + item + "\n";
    };
    list("Errors", r.errors);
    list("Warnings", r.warnings);
    return out;
}

std::string JsonReport(const BakReport& r, bool opens) {
    JsonWriter w;
    w.BeginObject();
    w.Key("fileSize");
    w.Number(static_cast<std::int64_t>(r.fileSize));
    // Without a header these keys stay in the object with null, so the reader finds the same keys
    // for every file.
    w.NumberOrNull("version", r.hasHeader, r.version);
    w.NumberOrNull("dataOffset", r.hasHeader, r.dataOffset);
    w.StringOrNull("model", r.hasHeader, r.model);
    w.StringOrNull("firmware", r.hasHeader, r.firmware);
    w.StringOrNull("date", r.hasHeader, r.date);
    w.StringOrNull("language", r.hasHeader, r.language);
    w.Key("crc");
    w.BeginObject();
    w.NumberOrNull("stored", r.hasStoredCrc, r.storedCrc);
    w.NumberOrNull("computed", r.hasComputedCrc, r.computedCrc);
    w.Key("ok");
    w.Bool(r.CrcAgrees());
    w.EndObject();
    // These keys, by contrast, appear only for version 1.
    if (r.hasHeader && r.version == 1) {
        w.Key("logoPresent");
        w.Number(r.logoPresent);
        w.Key("settingsPresent");
        w.Number(r.settingsPresent);
        w.Key("logoLength");
        w.Number(r.logoLength);
        w.Key("settingsLength");
        w.Number(r.settingsLength);
    }
    WriteBlocks(w, r.blocks);
    w.Key("opens");
    w.Bool(opens);
    // Empty lists are written as empty arrays, whereas the text report drops their titles.
    auto list = [&](const char* key, const std::vector<std::string>& items) {
        w.Key(key);
        w.BeginArray();
        for (const std::string& item : items) w.String(item);
        w.EndArray();
    };
    list("errors", r.errors);
    list("warnings", r.warnings);
    w.EndObject();
    return w.Finish();
}

}  // namespace

int RunInfo(const InfoOptions& options) {
    const std::u16string path = PathArgument(options.file);
    ModuleFile module;
    std::string why;
    // Only an unreadable file stops here. Other failures to open go on to Describe, so the user
    // still gets the errors and whatever fields were found.
    if (module.Open(path, &why) == ModuleFile::Opened::CannotRead) {
        Message(options.file + ": " + ReadProblem(path, why));
        return kExitError;
    }
    const BakReport report = Describe(module);
    const bool opens = report.opens;
    if (!WriteStandardOutput(options.json ? JsonReport(report, opens) : TextReport(options.file, report))) {
        Message("cannot write to standard output");
        return kExitError;
    }
    // This check follows the output on purpose: a file that does not open yields its full report
    // first, then the message and kExitNo.
    if (!opens) {
        Message(options.file + ": the file does not open");
        return kExitNo;
    }
    return kExitOk;
}

}  // namespace qnu::qnubak
