#include "procedures/read_back.h"

#include <algorithm>
#include <initializer_list>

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

// A part made of the blocks of `groups`: differs when one of them differs,
// the same when all are, else not compared.
PartCheck PartOf(const ChangePreview& p, std::initializer_list<BlockGroup> groups) {
    bool any = false, differs = false, open = false;
    for (const BlockComparison& b : p.blocks) {
        if (std::find(groups.begin(), groups.end(), b.group) == groups.end()) continue;
        any = true;
        differs = differs || b.verdict == Verdict::Differs;
        open = open || b.verdict != Verdict::Same;
    }
    if (!any) return PartCheck::Absent;
    return differs ? PartCheck::Differs : open ? PartCheck::NotCompared : PartCheck::Same;
}

}  // namespace

ReadBackBaseline TakeReadBackBaseline(host::IHostDocument* document) noexcept {
    ReadBackBaseline b;
    try {
        b.settingsText = CurrentSettingsText(document);
    } catch (...) {
        // Out of memory: no baseline, so a stale document cannot be told.
    }
    return b;
}

ReadBackOutcome CompareWithPrinter(const std::vector<PreviewBlock>& file,
                                   const std::vector<PreviewBlock>& now,
                                   const std::optional<picojson::value>& nowSettings,
                                   const device::SameSecret& sameSecret) {
    // The one comparison of a file with a printer, the printer being the
    // fresh backup and its whole settings document.
    PrinterNow printer = PrinterNowOf(now);
    printer.settings = nowSettings;
    printer.source = NowSource::Printer;
    const ChangePreview p = PreviewRestore(file, printer, sameSecret);

    ReadBackOutcome o;
    o.differences = p.settings;
    o.settingsCompared = p.settingsCompared;
    o.deviceSettings =
        PartOf(p, {BlockGroup::OwnSettings, BlockGroup::FurtherSettings, BlockGroup::PrinterData});
    o.logos = PartOf(p, {BlockGroup::Logos});
    o.others = PartOf(p, {BlockGroup::Certificates, BlockGroup::WebContents, BlockGroup::HostData,
                          BlockGroup::ModuleData, BlockGroup::UnknownKind});

    // Settings that cannot be read (or a document that cannot be had) are no
    // proof of anything: not checked.
    const auto json = p.GroupVerdict(BlockGroup::JsonSettings);
    if (json && (*json != Verdict::Same && *json != Verdict::Differs)) {
        o.state = ReadBackState::NotChecked;
        o.why = NotCheckedWhy::PrinterNotAnswering;
        return o;
    }
    o.state = p.Any(Verdict::Differs) ? ReadBackState::Differs : ReadBackState::Holds;
    return o;
}

ReadBackOutcome ReadBack(const std::vector<PreviewBlock>& file, const SnapshotSources& s,
                         std::u16string_view storedLogos, const ReadBackBaseline& before,
                         const device::SameSecret& sameSecret) noexcept {
    ReadBackOutcome o;
    o.why = NotCheckedWhy::PrinterNotAnswering;
    try {
        CBakFileV2 gathered(&FileProcedures());
        if (GatherPrinter(gathered, s, storedLogos, {}) != bak::kOk) return o;

        const std::optional<std::string> text = CurrentSettingsText(s.printerSettings);
        std::optional<picojson::value> settings;
        picojson::value parsed;
        if (text && device::ParseJsonObject(*text, parsed)) settings = std::move(parsed);
        o = CompareWithPrinter(file, BlocksOf(gathered), settings, sameSecret);
        // The same document before and after is what a printer that kept
        // every value gives as well as a host that did not read it again:
        // the differences stand, and the paragraph names both.
        if (o.Differs()) {
            const auto was = WithoutModulePaths(before.settingsText);
            const auto is = WithoutModulePaths(text);
            o.documentUnchanged = was && is && *was == *is;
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
    r.documentUnchanged = documentUnchanged;
    for (const device::SettingChange& c : differences) r.differing.push_back(c.path);
    r.deviceSettingsDiffer = deviceSettings == PartCheck::Differs;
    r.logosDiffer = logos == PartCheck::Differs;
    r.othersDiffer = others == PartCheck::Differs;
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
        {"hostDocumentUnchanged", picojson::value(r.documentUnchanged)},
        {"settingsCompared", picojson::value(static_cast<double>(settingsCompared))},
        {"settingsDiffering", picojson::value(paths)},
        {"printerOwnSettingsDiffer", picojson::value(r.deviceSettingsDiffer)},
        {"storedLogosDiffer", picojson::value(r.logosDiffer)},
        {"otherPartsDiffer", picojson::value(r.othersDiffer)},
    };
    return picojson::value(o).serialize();
}

}  // namespace qnu::procedures
