/*
 * Writes a new version-2 backup file from a JSON manifest. RunCreate parses the manifest, lets a
 * ManifestReader turn it into a NewHeader and a list of NewBlocks, and passes both to
 * SaveVersion2. The reader stops at the first thing it cannot accept, keeps the reason in m_why
 * and gathers the paths of the named files in m_inputs. That list is complete only after Read has
 * succeeded, and it must be checked against the output path before saving, because blocks given as
 * files are copied only during the save.
 */
#include <cmath>
#include <cstdio>

#include "bak_access.h"
#include "commands.h"
#include "console.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "settings_json.h"
#include "tool_common.h"

namespace qnu::qnubak {

// The limits and member names in this text are enforced in ManifestReader::Read and Block, so a
// change there has to be made here too.
const char* const kManifestHelp =
    "The manifest is a JSON object; every member may be left out:\n"
    "  \"model\"     the printer model name, at most 30 bytes (UTF-8)\n"
    "  \"firmware\"  the firmware version, at most 29 bytes\n"
    "  \"language\"  the printer language, at most 29 bytes\n"
    "  \"date\"      the backup date as stored, by convention \"MM/DD/YYYY hh:mm\",\n"
    "              at most 19 bytes; default: the local time now\n"
    "  \"blocks\"    the content blocks, in table order; each an object with\n"
    "     \"kind\"      the stored kind byte, 1 to 6 (1 logo data, 4 printer settings,\n"
    "                 5 certificates (sub-id 1) and web contents (sub-id 2))\n"
    "     \"subId\"     the sub-id, 0 to 255\n"
    "     and exactly one of\n"
    "     \"file\"      a file whose bytes are the block\n"
    "     \"json\"      a JSON object: the block is the JSON settings command\n"
    "                 (function 0x32) of its compact text\n"
    "     \"jsonFile\"  a JSON file: the JSON settings command of its text as it is\n"
    "     \"hex\"       the block's bytes in hexadecimal, white space allowed\n"
    "File names are relative to the manifest's folder. Example:\n"
    "  {\"model\": \"QN-P40VI\", \"firmware\": \"1.02\", \"language\": \"EN\",\n"
    "   \"date\": \"03/15/2024 10:30\",\n"
    "   \"blocks\": [\n"
    "     {\"kind\": 1, \"subId\": 1, \"file\": \"logo.zkf\"},\n"
    "     {\"kind\": 4, \"subId\": 2, \"json\": {\"Setting\": {\"Product\": {\"ModelName\": \"P40\"}}}},\n"
    "     {\"kind\": 6, \"subId\": 1, \"hex\": \"1d 28 49 01 00 31\"}]}\n"
    "Exit status: 0 written, 1 the manifest is not valid, 2 usage or I/O error.";

namespace {

// A refusal of the manifest: what is wrong and where.
struct Refusal {
    // The place is a path within the manifest, such as blocks[2].hex, and is empty when the
    // manifest as a whole is refused.
    std::string where, what;
    // Decides the exit status: kExitError when set, kExitNo for a fault in the manifest itself.
    bool io = false;  // a named file cannot be read
};

// JSON numbers arrive as doubles. 4 passes, 4.5 differs from its floor and fails, and so does NaN,
// which is unequal to itself. The range is checked before the cast, since converting a double that
// int cannot hold is undefined.
bool Integer(const picojson::value& v, double low, double high, int* out) {
    if (!v.is<double>()) return false;
    double d = v.get<double>();
    if (d != std::floor(d) || d < low || d > high) return false;
    *out = static_cast<int>(d);
    return true;
}

bool HexBytes(const std::string& text, std::string* out) {
    // Holds the first digit of a pair, or -1 between pairs. In "1d 28" the 1 is kept, the d makes
    // 1 * 16 + 13 = 29, and the space is allowed because no digit is waiting; "1 d" is refused.
    int high = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (high >= 0) return false;  // a lone digit before the space
            continue;
        } else {
            return false;
        }
        if (high < 0) {
            high = digit;
        } else {
            out->push_back(static_cast<char>(high * 16 + digit));
            high = -1;
        }
    }
    // A digit still waiting means an odd number of digits. An empty text is accepted and gives no
    // bytes.
    return high < 0;
}

class ManifestReader {
public:
    explicit ManifestReader(std::string folder) : m_folder(std::move(folder)) {}

    // The files the manifest names, besides itself.
    const std::vector<std::u16string>& Inputs() const { return m_inputs; }

    // On false the header and the block list may be partly filled, so the caller must not use
    // them. picojson keeps members in a std::map, so they are visited by name and not as written;
    // nothing here may depend on their order in the manifest.
    bool Read(const picojson::value& manifest, NewHeader* header, std::vector<NewBlock>* blocks) {
        if (!manifest.is<picojson::object>()) return Refuse("", "the manifest is not a JSON object");
        const auto& root = manifest.get<picojson::object>();
        bool hasDate = false;
        for (const auto& [name, value] : root) {
            if (name == "model") {
                if (!Text(name, value, 30, &header->model)) return false;
            } else if (name == "firmware") {
                if (!Text(name, value, 29, &header->firmware)) return false;
            } else if (name == "language") {
                if (!Text(name, value, 29, &header->language)) return false;
            } else if (name == "date") {
                if (!Text(name, value, 19, &header->date)) return false;
                hasDate = true;
            } else if (name == "blocks") {
                if (!value.is<picojson::array>()) return Refuse(name, "is not an array");
                const auto& list = value.get<picojson::array>();
                // Checked before the first block is read, so a list that is too long opens no
                // files.
                if (list.size() > kMaxNewBlocks) {
                    return Refuse(name, "has " + std::to_string(list.size()) +
                                            " blocks; a file holds at most " + std::to_string(kMaxNewBlocks));
                }
                for (std::size_t i = 0; i < list.size(); ++i) {
                    NewBlock block;
                    if (!Block("blocks[" + std::to_string(i) + "]", list[i], &block)) return false;
                    blocks->push_back(std::move(block));
                }
            } else {
                return Refuse(name, "is not a member of a manifest");
            }
        }
        // Only a missing member gets the current time; an empty "date" stays empty. 5 March 2024,
        // 9:07 becomes "03/05/2024 09:07", 16 bytes and so within the limit of 19.
        if (!hasDate) {
            platform::LocalTime t = platform::LocalNow();
            char date[32];
            std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d", t.month, t.day, t.year, t.hour,
                          t.minute);
            header->date = date;
        }
        return true;
    }

    const Refusal& Why() const { return m_why; }

private:
    // The result is false in every case, so a check can record its reason and leave in one
    // statement.
    bool Refuse(const std::string& where, const std::string& what, bool io = false) {
        m_why = {where, what, io};
        return false;
    }

    bool Text(const std::string& where, const picojson::value& v, std::size_t limit, std::string* out) {
        if (!v.is<std::string>()) return Refuse(where, "is not a text");
        const std::string& text = v.get<std::string>();
        // Bytes are counted, not characters: 16 letters of two UTF-8 bytes each make 32 and do not
        // fit a model name of 30.
        if (text.size() > limit) {
            return Refuse(where, "has " + std::to_string(text.size()) + " bytes; the field holds " +
                                     std::to_string(limit));
        }
        // Header texts are read back up to their first zero byte, so anything after one would be
        // lost.
        if (text.find('\0') != std::string::npos) return Refuse(where, "contains a zero byte");
        *out = text;
        return true;
    }

    std::string PathOf(const std::string& name) const {
        // A leading slash or backslash, or a colon in second place, marks an absolute path on
        // every platform. Otherwise "logo.zkf" in the folder "jobs" becomes "jobs/logo.zkf", and a
        // manifest without a folder leaves the name as it is.
        bool absolute =
            !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
        return !absolute && !m_folder.empty() ? m_folder + "/" + name : name;
    }

    // For files whose text is needed at once, to be parsed. The path joins the inputs before the
    // read, and a failure is marked as an I/O error.
    bool ReadNamedFile(const std::string& where, const std::string& name, std::string* bytes) {
        const std::string path = PathOf(name);
        m_inputs.push_back(PathArgument(path));
        if (!platform::ReadWholeFile(PathArgument(path), bytes)) {
            return Refuse(where, path + ": " + ReadProblem(PathArgument(path), "cannot read the file"), true);
        }
        return true;
    }

    // A block whose bytes are a file's: only its size is taken now; the bytes
    // are copied in pieces when the file is written.
    bool NameFile(const std::string& where, const std::string& name, NewBlock* block) {
        const std::string path = PathOf(name);
        block->file = PathArgument(path);
        m_inputs.push_back(block->file);
        platform::File file = platform::File::OpenRead(block->file);
        std::size_t got = 0;
        char byte = 0;
        // Reading one byte shows before any output is made whether the file can be read and not
        // just opened. An empty file asks for 0 bytes and gives a block of length 0.
        if (!file || !file.Size(&block->length) || !file.Read(&byte, block->length ? 1 : 0, &got)) {
            return Refuse(where, path + ": " + ReadProblem(block->file, "cannot read the file"), true);
        }
        return true;
    }

    bool Block(const std::string& where, const picojson::value& v, NewBlock* block) {
        if (!v.is<picojson::object>()) return Refuse(where, "is not an object");
        // -1 means not given yet; 0 could not serve, as it is a valid sub-id.
        int kind = -1, subId = -1, sources = 0;
        for (const auto& [name, value] : v.get<picojson::object>()) {
            const std::string at = where + "." + name;
            if (name == "kind") {
                if (!Integer(value, 1, 6, &kind)) return Refuse(at, "is not a kind from 1 to 6");
            } else if (name == "subId") {
                if (!Integer(value, 0, 255, &subId)) return Refuse(at, "is not a sub-id from 0 to 255");
            } else if (name == "file") {
                ++sources;
                if (!value.is<std::string>()) return Refuse(at, "is not a file name");
                if (!NameFile(at, value.get<std::string>(), block)) return false;
            } else if (name == "json") {
                ++sources;
                if (!value.is<picojson::object>()) return Refuse(at, "is not a JSON object");
                // The parsed value is written out again, so the manifest's own white space between
                // members does not get into the block.
                block->bytes = MakeSettingsCommand(CompactJson(value));
            } else if (name == "jsonFile") {
                ++sources;
                if (!value.is<std::string>()) return Refuse(at, "is not a file name");
                std::string text;
                if (!ReadNamedFile(at, value.get<std::string>(), &text)) return false;
                picojson::value parsed;
                std::string why;
                if (!ParseJson(text, &parsed, &why)) return Refuse(at, value.get<std::string>() + ": " + why);
                // Parsing only proves that the text is JSON. The command takes the text itself, so
                // its layout and number forms stay as they are in the file.
                block->bytes = MakeSettingsCommand(text);
            } else if (name == "hex") {
                ++sources;
                if (!value.is<std::string>() || !HexBytes(value.get<std::string>(), &block->bytes)) {
                    return Refuse(at, "is not a text of hexadecimal byte pairs");
                }
            } else {
                return Refuse(at, "is not a member of a block (kind, subId, file, json, jsonFile, hex)");
            }
        }
        if (kind < 0) return Refuse(where, "has no \"kind\"");
        if (subId < 0) return Refuse(where, "has no \"subId\"");
        // Counted in the loop and judged after it, since the members may come in any order. With
        // two sources both the file and the bytes could be filled, and the block's content would
        // be ambiguous.
        if (sources != 1)
            return Refuse(where, "needs exactly one of \"file\", \"json\", \"jsonFile\", \"hex\"");
        // A block from a file has its size in length, any other in bytes. 4294967295 passes and
        // 4294967296 is refused, so the length fits 32 bits.
        if ((block->file.empty() ? block->bytes.size() : block->length) > 0xFFFFFFFFu)
            return Refuse(where, "is longer than 4 GiB - 1, the most a block holds");
        block->kind = static_cast<std::uint8_t>(kind);
        block->subId = static_cast<std::uint8_t>(subId);
        return true;
    }

    std::string m_folder;
    Refusal m_why;
    std::vector<std::u16string> m_inputs;
};

// "jobs/m.json" gives "jobs" and "m.json" an empty text. "/m.json" keeps its slash, because an
// empty folder would make the names relative to the current one.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

int RunCreate(const CreateOptions& options) {
    std::string text;
    const std::u16string manifestPath = PathArgument(options.manifest);
    if (!platform::ReadWholeFile(manifestPath, &text)) {
        Message(options.manifest + ": " + ReadProblem(manifestPath, "cannot read the file"));
        return kExitError;
    }
    picojson::value manifest;
    std::string why;
    if (!ParseJson(text, &manifest, &why)) {
        Message(options.manifest + ": " + why);
        return kExitNo;
    }
    NewHeader header;
    std::vector<NewBlock> blocks;
    ManifestReader reader(FolderOf(options.manifest));
    if (!reader.Read(manifest, &header, &blocks)) {
        const Refusal& r = reader.Why();
        Message(options.manifest + ": " + (r.where.empty() ? r.what : "\"" + r.where + "\" " + r.what));
        return r.io ? kExitError : kExitNo;
    }
    // The manifest counts as an input as well. This must come before SaveVersion2, which could
    // otherwise write over a file whose bytes it has yet to copy.
    std::vector<std::u16string> inputs = reader.Inputs();
    inputs.push_back(manifestPath);
    if (OutputIsAnInput(options.output, inputs)) return kExitError;
    // The CRC is written last, before the data it covers: only a file can be gone back into.
    const std::u16string output = PathArgument(options.output);
    // A path that does not exist yet passes, while a folder or a device is refused before anything
    // is written.
    if (platform::PathExists(output) && !platform::FileExists(output)) {
        Message(options.output + ": is not a regular file; create writes a new file, whose CRC it puts in last");
        return kExitError;
    }
    // Only a warning: the file is written all the same, and the exit status does not change.
    if (blocks.empty()) Message("warning: the file has no blocks; the module does not open such a file");
    std::string sourceProblem;
    int code = SaveVersion2(output, header, blocks, &sourceProblem);
    if (code != bak::kOk) {
        // A read failure concerns a file being copied from, so its text is printed without the
        // output's name.
        Message(code == bak::kErrReadFailed ? sourceProblem
                                            : options.output + ": " +
                                                  (code == bak::kErrWriteFailed ? "cannot write the file"
                                                                                : "cannot create the file"));
        return kExitError;
    }
    return kExitOk;
}

}  // namespace qnu::qnubak
