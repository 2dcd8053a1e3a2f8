#include "procedures/read_back.h"

#include <cstring>

#include "bakfile/bak_file_v2.h"
#include "device/device_bytes.h"
#include "procedures/file_procedures.h"

namespace qnu::procedures {
namespace {

// The paths the module itself writes into the document around a restore (the
// authentication's containers, the restored administrator password): they
// change whether or not the host read the printer again.
constexpr const char* kModulePaths[] = {"Setting/NwDevInfo/OldPassword", "Setting/NwDevInfo/NewPassword",
                                        "Setting/NwCSAuth"};

std::optional<std::string> DocumentText(host::IHostDocument* document) {
    host::IDocumentAccessor* current = nullptr;
    if (!document || document->GetAccessor(host::kAccessorCurrent, &current) != host::kDocOk || !current)
        return std::nullopt;
    std::uint32_t length = 0;
    (void)current->GetText(nullptr, 0, &length);
    std::string text(length, '\0');
    std::uint32_t got = length;
    (void)current->GetText(length ? text.data() : nullptr, length, &got);
    if (got < length) text.resize(got);
    return text;
}

void Erase(picojson::value& root, std::string_view path) {
    picojson::value* at = &root;
    for (;;) {
        if (!at->is<picojson::object>()) return;
        auto& members = at->get<picojson::object>();
        const std::size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            members.erase(name);
            return;
        }
        auto it = members.find(name);
        if (it == members.end()) return;
        at = &it->second;
        path.remove_prefix(slash + 1);
    }
}

// The document's settings without what the module writes itself.
std::optional<picojson::value> WithoutModulePaths(const std::optional<std::string>& text) {
    picojson::value v;
    if (!text || !device::ParseJsonObject(*text, v)) return std::nullopt;
    for (const char* path : kModulePaths) Erase(v, path);
    return v;
}

std::size_t CountValues(const picojson::value& v) {
    std::size_t n = 0;
    if (v.is<picojson::object>()) {
        for (const auto& [name, member] : v.get<picojson::object>()) n += CountValues(member);
        return n;
    }
    if (v.is<picojson::array>()) {
        for (const auto& element : v.get<picojson::array>()) n += CountValues(element);
        return n;
    }
    return 1;
}

bool IsDeviceBytes(const PreviewBlock& b) {
    return b.kind == bak::kKindSettingsData || b.kind == bak::kKindFurtherSettings;
}

// The last block of `kind`/`subId` in `blocks`, as the printer keeps the last one sent.
const PreviewBlock* LastOf(const std::vector<PreviewBlock>& blocks, std::uint8_t kind, std::uint8_t subId) {
    const PreviewBlock* found = nullptr;
    for (const PreviewBlock& b : blocks)
        if (b.kind == kind && b.subId == subId) found = &b;
    return found;
}

// The logo data of the kind-1 blocks, each without the logo clear command
// that a block of stored logos begins with.
ByteString LogoData(const std::vector<PreviewBlock>& blocks, bool* any) {
    ByteString out;
    *any = false;
    const std::size_t clear = sizeof device::kLogoClearCommand;
    for (const PreviewBlock& b : blocks) {
        if (b.kind != bak::kKindLogo) continue;
        *any = true;
        std::size_t from = 0;
        if (b.bytes.size() >= clear && std::memcmp(b.bytes.data(), device::kLogoClearCommand, clear) == 0)
            from = clear;
        (void)out.append(b.bytes.data() + from, b.bytes.size() - from);
    }
    return out;
}

std::vector<PreviewBlock> BlocksOf(const CBakFileV2& file) {
    std::vector<PreviewBlock> out;
    std::size_t at = 0;
    const ByteString& image = file.Image();
    for (const ContentEntry& entry : file.Table()) {
        if (entry.IsEndMarker()) break;
        if (entry.m_length > image.size() - at) break;
        out.push_back({entry.m_kind, entry.m_subId, ByteString(image.data() + at, entry.m_length)});
        at += entry.m_length;
    }
    return out;
}

}  // namespace

ReadBackBaseline TakeReadBackBaseline(host::IHostDocument* document) noexcept {
    ReadBackBaseline b;
    try {
        b.settingsText = DocumentText(document);
    } catch (...) {
        // Out of memory: no baseline, so a stale document cannot be told.
    }
    return b;
}

ReadBackOutcome CompareWithPrinter(const std::vector<PreviewBlock>& file,
                                   const std::vector<PreviewBlock>& now,
                                   const std::optional<picojson::value>& nowSettings) {
    ReadBackOutcome o;
    bool bad = false;
    if (auto settings = FileSettings(file, &bad)) {
        o.settingsCompared = CountValues(*settings);
        if (nowSettings) o.differences = device::PlanSettingChanges(*nowSettings, *settings);
    }

    for (const PreviewBlock& b : file) {
        if (IsDeviceBytes(b)) {
            const PreviewBlock* there = LastOf(now, b.kind, b.subId);
            const bool same = there && there->bytes == LastOf(file, b.kind, b.subId)->bytes;
            if (!same)
                o.deviceSettings = PartCheck::Differs;
            else if (o.deviceSettings == PartCheck::Absent)
                o.deviceSettings = PartCheck::Same;
        }
        if (b.kind == bak::kKindCertificate || b.kind == bak::kKindSiblingData) o.othersNotCompared = true;
    }

    bool fileLogos = false, printerLogos = false;
    const ByteString inFile = LogoData(file, &fileLogos);
    const ByteString onPrinter = LogoData(now, &printerLogos);
    if (fileLogos)
        o.logos = !printerLogos ? PartCheck::NotCompared
                                : (inFile == onPrinter ? PartCheck::Same : PartCheck::Differs);

    // Settings that cannot be read (or a document that cannot be had) are no
    // proof of anything: not checked.
    if (bad || (o.settingsCompared > 0 && !nowSettings)) {
        o.state = ReadBackState::NotChecked;
        o.why = NotCheckedWhy::PrinterNotAnswering;
        return o;
    }
    const bool differs =
        !o.differences.empty() || o.deviceSettings == PartCheck::Differs || o.logos == PartCheck::Differs;
    o.state = differs ? ReadBackState::Differs : ReadBackState::Holds;
    return o;
}

ReadBackOutcome ReadBack(const std::vector<PreviewBlock>& file, const SnapshotSources& s,
                         std::u16string_view storedLogos, const ReadBackBaseline& before) noexcept {
    ReadBackOutcome o;
    o.why = NotCheckedWhy::PrinterNotAnswering;
    try {
        CBakFileV2 gathered(&FileProcedures());
        if (GatherPrinter(gathered, s, storedLogos, {}) != bak::kOk) return o;

        const std::optional<std::string> text = DocumentText(s.printerSettings);
        std::optional<picojson::value> settings;
        picojson::value parsed;
        if (text && device::ParseJsonObject(*text, parsed)) settings = std::move(parsed);
        o = CompareWithPrinter(file, BlocksOf(gathered), settings);
        if (o.Differs()) {
            const auto was = WithoutModulePaths(before.settingsText);
            const auto is = WithoutModulePaths(text);
            if (was && is && *was == *is) {
                o.state = ReadBackState::NotChecked;
                o.why = NotCheckedWhy::HostNotRefreshed;
            }
        }
    } catch (...) {
        o = {};
        o.why = NotCheckedWhy::PrinterNotAnswering;
    }
    return o;
}

ReadBackRecord ReadBackOutcome::Record() const {
    ReadBackRecord r;
    r.state = state;
    r.why = why;
    for (const device::SettingChange& c : differences) r.differing.push_back(c.path);
    r.deviceSettingsDiffer = deviceSettings == PartCheck::Differs;
    r.logosDiffer = logos == PartCheck::Differs;
    return r;
}

std::string ReadBackLogText(const ReadBackRecord& r, std::size_t settingsCompared) {
    auto name = [](ReadBackState s) {
        switch (s) {
            case ReadBackState::Holds:
                return "holds the file's settings";
            case ReadBackState::Differs:
                return "differs from the file";
            case ReadBackState::NotChecked:
                return "not checked";
            case ReadBackState::NotRun:
                break;
        }
        return "not run";
    };
    auto why = [](NotCheckedWhy w) {
        switch (w) {
            case NotCheckedWhy::TurnedOff:
                return "turned off";
            case NotCheckedWhy::PrinterNotAnswering:
                return "the printer did not answer";
            case NotCheckedWhy::HostNotRefreshed:
                return "the host's data was not refreshed";
            case NotCheckedWhy::FileUnreadable:
                return "the file could not be read again";
            case NotCheckedWhy::None:
                break;
        }
        return "";
    };
    picojson::array paths;
    for (const std::string& p : r.differing) paths.emplace_back(p);
    picojson::object o{
        {"readBack", picojson::value(name(r.state))},
        {"why", picojson::value(why(r.why))},
        {"settingsCompared", picojson::value(static_cast<double>(settingsCompared))},
        {"settingsDiffering", picojson::value(paths)},
        {"printerOwnSettingsDiffer", picojson::value(r.deviceSettingsDiffer)},
        {"storedLogosDiffer", picojson::value(r.logosDiffer)},
    };
    return picojson::value(o).serialize();
}

}  // namespace qnu::procedures
