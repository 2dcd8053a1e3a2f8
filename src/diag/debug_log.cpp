#include "diag/debug_log.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>

#include "device/device_bytes.h"
#include "device/json_diff.h"
#include "device/json_parser.h"
#include "device/json_tape.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qnu::diag {
namespace {

constexpr std::size_t kMaxPathChars = 259;
constexpr std::u16string_view kDumpSubfolder = u"\\NORDA\\devicecontrollog";

// Empties every secret member below `value`, whatever stands there: the
// administrator password in each of its forms, AdminId (its unsalted SHA-256
// digest, as good as the password against a dictionary) and whatever a
// printer keeps under the name of a password, key, secret or community
// string. The dump folder is readable by every user of the machine.
void EmptySecrets(picojson::value& value);

void EmptySecrets(picojson::object& object) {
    for (auto& [name, member] : object) {
        if (device::IsSecretName(name)) {
            member = picojson::value(std::string());
        } else {
            EmptySecrets(member);
        }
    }
}

void EmptySecrets(picojson::value& value) {
    if (value.is<picojson::object>()) {
        EmptySecrets(value.get<picojson::object>());
    } else if (value.is<picojson::array>()) {
        for (picojson::value& element : value.get<picojson::array>()) EmptySecrets(element);
    }
}

std::mutex g_folderMutex;
std::optional<std::u16string> g_folderForTesting;

std::u16string DumpRoot() {
    std::lock_guard lock(g_folderMutex);
    return g_folderForTesting ? *g_folderForTesting : SharedDataFolder();
}

std::u16string FileName(const char* prefix) {
    const platform::LocalTime t = platform::LocalNow();
    char name[64];
    std::snprintf(name, sizeof name, "%s_%04d%02d%02d%02d%02d.json", prefix, t.year, t.month, t.day, t.hour,
                  t.minute);
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

// Writes the dump's file through `write`, which returns false when it failed.
void WriteDump(const char* prefix, const std::function<bool(platform::File&)>& write) noexcept {
    try {
        std::u16string folder = DumpRoot();
        if (folder.empty()) return;
        folder += kDumpSubfolder;
        (void)platform::CreateDirectoryOne(folder);
        const std::u16string path = folder + u"\\" + FileName(prefix);
        if (path.size() > kMaxPathChars) return;
        // The folder is open to every user: a file or link someone put under
        // the dump's name is replaced, never written through.
        (void)platform::WriteFileAtomically(path, write);
    } catch (...) {
        // A dump is never worth a failed restore.
    }
}

void WriteDump(const char* prefix, const ByteString& content) noexcept {
    WriteDump(prefix, [&](platform::File& file) { return file.Write(content.data(), content.size()); });
}

// Both documents: the secrets emptied, then the compact text.
template <class Document, class EmptyAll>
ByteString DumpContent(Document& json, std::size_t textSize, EmptyAll emptySecrets) noexcept {
    ByteString out;
    if (json.Empty()) return out;
    // Grown piece by piece, the content would for a while be held twice.
    if (out.resize(textSize)) out.clear();
    try {
        emptySecrets(json);
        if (json.Serialize(out) != device::kJsonOk) out.clear();
    } catch (...) {
        out.clear();
    }
    return out;
}

}  // namespace

ByteString CDebugLog::DataDumpContent(const ByteString& block) noexcept {
    const std::string_view text = device::StripCommandHeader(block);
    device::JsonTape json;
    if (!json.Parse(text)) return ByteString();
    return DataDumpContent(json, text.size());
}

ByteString CDebugLog::DataDumpContent(device::JsonTape& json, std::size_t textSize) noexcept {
    return DumpContent(json, textSize, [](device::JsonTape& j) { j.EmptyMembers(&device::IsSecretName); });
}

ByteString CDebugLog::DataDumpContent(device::CJSONParser& json, std::size_t textSize) noexcept {
    return DumpContent(json, textSize, [](device::CJSONParser& j) { EmptySecrets(j.Members()); });
}

void CDebugLog::WriteDataDump(const ByteString& block) noexcept {
    device::JsonTape json;
    (void)json.Parse(device::StripCommandHeader(block));  // an empty tape: an empty dump
    WriteDataDump(json);
}

void CDebugLog::WriteDataDump(device::JsonTape& json) noexcept {
    // The text goes to the file as it is written, in pieces, and only once
    // the file is there. Content that cannot be made gives an empty dump, as
    // a document that has none.
    bool noContent = json.Empty();
    if (!noContent) {
        WriteDump("JSONDATA", [&](platform::File& file) {
            bool written = true;
            try {
                json.EmptyMembers(&device::IsSecretName);
            } catch (...) {
                noContent = true;
                return false;
            }
            const int r = json.Serialize(
                [&](std::string_view piece) { return written = file.Write(piece.data(), piece.size()); });
            noContent = r != device::kJsonOk && written;
            return r == device::kJsonOk;
        });
    }
    if (noContent) WriteDump("JSONDATA", ByteString());
}

void CDebugLog::WriteErrorDump(const ByteString& bytes) noexcept {
    WriteDump("JSONERROR", bytes);
}

void CDebugLog::WriteReadBackDump(const ByteString& text) noexcept {
    WriteDump("READBACK", text);
}

void CDebugLog::SetSharedFolderForTesting(std::optional<std::u16string> folder) {
    std::lock_guard lock(g_folderMutex);
    g_folderForTesting = std::move(folder);
}

}  // namespace qnu::diag
