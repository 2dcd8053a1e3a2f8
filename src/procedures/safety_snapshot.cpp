#include "procedures/safety_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "platform/file.h"
#include "platform/folder_list.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"

namespace qnu::procedures {
namespace {

constexpr std::u16string_view kExtension = u".BAK";
constexpr std::size_t kStampDigits = 12;  // yyyymmddhhmm
// Same-minute snapshots are numbered; beyond this many the minute is full.
constexpr int kMaxNumber = 999;

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + std::u16string(name);
}

// What sorts a snapshot's name: its time stamp, then its number (1 unnumbered).
struct SnapshotKey {
    std::u16string stamp;
    int number = 1;
    friend bool operator<(const SnapshotKey& a, const SnapshotKey& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    }
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view tail) {
    return text.size() >= tail.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - tail.size()), tail);
}

// "<model>_<stamp>_before-restore[(n)].BAK" → its key; none for other names.
std::optional<SnapshotKey> KeyOf(std::u16string_view name) {
    if (!EndsWithIgnoringCase(name, kExtension)) return std::nullopt;
    name.remove_suffix(kExtension.size());
    SnapshotKey key;
    if (!name.empty() && name.back() == u')') {
        const std::size_t open = name.rfind(u'(');
        if (open == std::u16string_view::npos || open + 2 >= name.size()) return std::nullopt;
        int n = 0;
        for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
            if (!IsDigit(name[i]) || n > kMaxNumber) return std::nullopt;
            n = n * 10 + (name[i] - u'0');
        }
        key.number = n;
        name = name.substr(0, open);
    }
    if (name.size() < kSnapshotSuffix.size() ||
        name.substr(name.size() - kSnapshotSuffix.size()) != kSnapshotSuffix)
        return std::nullopt;
    name.remove_suffix(kSnapshotSuffix.size());
    if (name.size() < kStampDigits + 1 || name[name.size() - kStampDigits - 1] != u'_') return std::nullopt;
    const std::u16string_view stamp = name.substr(name.size() - kStampDigits);
    if (!std::all_of(stamp.begin(), stamp.end(), IsDigit)) return std::nullopt;
    key.stamp = std::u16string(stamp);
    return key;
}

// The first of name, name(2), name(3) … that no file in the folder has.
std::optional<std::u16string> UniqueSnapshotPath(std::u16string_view folder, const std::u16string& name) {
    const std::u16string stem = name.substr(0, name.size() - kExtension.size());
    for (int n = 1; n <= kMaxNumber; ++n) {
        const std::u16string candidate =
            n == 1 ? name : stem + u"(" + Utf8ToWide(std::to_string(n)) + u")" + std::u16string(kExtension);
        const std::u16string path = Join(folder, candidate);
        if (!platform::FileExists(path)) return path;
    }
    return std::nullopt;
}

}  // namespace

std::u16string SnapshotFileName(std::u16string_view model, const platform::LocalTime& time) {
    std::u16string name;
    for (char16_t c : model) {
        const bool unfit = c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
                           c == u'"' || c == u'<' || c == u'>' || c == u'|';
        name.push_back(unfit ? u'_' : c);
    }
    // Trailing dots and spaces vanish from Windows file names; "." and ".." name folders.
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    if (name.empty()) name = u"printer";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d%02d", time.year % 10000, time.month % 100,
                  time.day % 100, time.hour % 100, time.minute % 100);
    return name + Utf8ToWide(stamp) + std::u16string(kSnapshotSuffix) + std::u16string(kExtension);
}

std::vector<std::u16string> SnapshotNames(std::u16string_view folder) {
    std::vector<std::pair<SnapshotKey, std::u16string>> found;
    for (std::u16string& name : platform::ListFileNames(folder)) {
        if (auto key = KeyOf(name)) found.emplace_back(std::move(*key), std::move(name));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (b.first < a.first) return true;
        if (a.first < b.first) return false;
        return a.second > b.second;
    });
    std::vector<std::u16string> names;
    for (auto& f : found) names.push_back(std::move(f.second));
    return names;
}

void PruneSnapshots(std::u16string_view folder, std::size_t keep, std::u16string_view spare) noexcept {
    try {
        const std::size_t slash = spare.find_last_of(u"\\/");
        const std::u16string_view spareName =
            slash == std::u16string_view::npos ? spare : spare.substr(slash + 1);
        const std::vector<std::u16string> names = SnapshotNames(folder);
        for (std::size_t i = keep; i < names.size(); ++i) {
            if (names[i] != spareName) (void)platform::RemoveFile(Join(folder, names[i]));
        }
    } catch (...) {
        // Out of memory: the older snapshots stay until the next one.
    }
}

SnapshotOutcome TakeSnapshot(std::u16string_view folder, const SnapshotSources& s) noexcept {
    SnapshotOutcome out;
    try {
        if (!platform::DirectoryExists(folder) && !platform::CreateDirectoryOne(folder)) return out;

        out.step = SnapshotStep::Backup;
        CBakFileV2 file(&FileProcedures());
        file.SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(s.printerSettings));
        file.SetProperty(bak::kPropLogoPath, reinterpret_cast<std::intptr_t>(s.logoFile.c_str()));
        file.SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(s.supplementary));
        file.SetProperty(bak::kPropPrinterSettingsOn, 1);
        file.SetProperty(bak::kPropWebContents, 1);
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(s.hostWindow));
        file.SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(s.callback));
        file.SetProperty(bak::kPropUserValue, s.userValue);
        file.SetProperty(bak::kPropProgressStart, s.progressStart);
        file.SetProperty(bak::kPropProgressEnd, s.progressEnd);
        file.SetProperty(bak::kPropCertificates, s.certificates);
        file.SetProperty(bak::kPropFallbackModel, reinterpret_cast<std::intptr_t>(s.fallbackModel.c_str()));
        file.SetProperty(bak::kPropPluginTable, s.pluginTable);
        out.code = file.Backup();
        if (out.code != bak::kOk) return out;

        // Named by the model the snapshot records, which the restore's model rule reads.
        out.step = SnapshotStep::Save;
        ByteString model;
        (void)file.GetProperty(bak::kFieldModel, 0, model);
        const std::string_view modelText = model.view().substr(0, model.view().find('\0'));
        const auto path =
            UniqueSnapshotPath(folder, SnapshotFileName(Utf8ToWide(modelText), platform::LocalNow()));
        if (!path) {
            out.code = bak::kErrDamagedFile;
            return out;
        }
        // A name of our own making: a link planted there is replaced, not followed.
        out.code = file.Save(*path, platform::AtLink::Replace);
        if (out.code != bak::kOk) return out;
        out.path = *path;

        out.step = SnapshotStep::Check;
        CBakFileManager manager(&FileProcedures());
        IBakFile* reopened = manager.Open(std::u16string_view(*path));
        if (!reopened || reopened != manager.V2() || manager.V2()->Table() != file.Table()) {
            out.code = bak::kErrDamagedFile;
            return out;
        }

        PruneSnapshots(folder, kSnapshotsKept, *path);
        out.step = SnapshotStep::Done;
        out.code = bak::kOk;
    } catch (...) {
        out.code = bak::kErrDamagedFile;
    }
    return out;
}

}  // namespace qnu::procedures
