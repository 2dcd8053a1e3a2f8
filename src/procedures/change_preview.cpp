#include "procedures/change_preview.h"

#include <algorithm>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "device/device_bytes.h"
#include "device/json_parser.h"

namespace qnu::procedures {
namespace {

constexpr int kSupplementaryData1 = 1;  // block 2/1
constexpr int kSupplementaryData2 = 2;  // block 3/1

std::optional<ByteString> DeviceCommand(host::IHostDocument* document, int code) {
    // Asks for the size with a null buffer first, then has a buffer of that size filled.
    std::uint32_t size = 0;
    (void)document->MakeCommand(code, 0, nullptr, 0, nullptr, &size);
    ByteString out;
    if (!out.resize(size)) return std::nullopt;
    std::uint32_t filled = size;
    (void)document->MakeCommand(code, 0, nullptr, 0, size ? out.data() : nullptr, &filled);
    // The second call may report fewer bytes than the first: with size 120 and filled 100, the
    // last 20 are cut off, since Compare would otherwise count them as a difference.
    if (filled < size) (void)out.resize(filled);
    return out;
}

std::optional<ByteString> SupplementaryData(host::IHostDocument* document, int which) {
    std::uint32_t size = 0;
    (void)document->GetSupplementaryData(which, 0, 0, nullptr, &size);
    ByteString out;
    if (!out.resize(size)) return std::nullopt;
    std::uint32_t filled = size;
    (void)document->GetSupplementaryData(which, 0, 0, size ? out.data() : nullptr, &filled);
    if (filled < size) (void)out.resize(filled);
    return out;
}

std::optional<picojson::value> JsonOf(const PreviewBlock& block) {
    if (!block.readable || block.bytes.size() < device::kCommandHeaderLength) return std::nullopt;
    picojson::value json;
    // A block the restore refuses for its size is not parsed here either.
    if (block.bytes.size() > device::kMaxSettingsBlockBytes ||
        !device::ParseJsonObject(block.bytes.view().substr(device::kCommandHeaderLength), json)) {
        return std::nullopt;
    }
    return json;
}

int Severity(Verdict v) {
    switch (v) {
        case Verdict::Same:
            return 0;
        case Verdict::Differs:
            return 1;
        case Verdict::NotCompared:
            return 2;
        case Verdict::Unparsed:
            return 3;
        case Verdict::Refused:
            return 4;
    }
    return 4;
}

}  // namespace

std::vector<PreviewBlock> PreviewBlocksOf(const CBakFileV2& file) {
    std::vector<PreviewBlock> out;
    const auto& table = file.Table();
    const std::vector<BakBlockSpan> spans = file.BlockSpans();
    BakBlockReader reader(file);  // one open file for all blocks
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].IsEndMarker()) break;
        PreviewBlock b;
        b.kind = table[i].m_kind;
        b.subId = table[i].m_subId;
        if (i >= spans.size() || reader.Read(spans[i], b.bytes) != bak::kOk) {
            b.bytes = ByteString();
            b.readable = false;
        }
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<PreviewBlock> PreviewBlocksOf(const CBakFileV1& file) {
    std::vector<PreviewBlock> out;
    BakBlockReader reader(file);  // one open file for both blocks, as for version 2
    if (file.LogoPresent() != 0) {
        PreviewBlock logo{bak::kKindLogo, 1, {}};
        logo.readable = reader.Read(file.LogoSpan(), logo.bytes) == bak::kOk;
        if (!logo.readable) logo.bytes = ByteString();
        out.push_back(std::move(logo));
    }
    if (file.SettingsPresent() == 1) {
        PreviewBlock settings{bak::kKindSettingsData, kSubIdDeviceBytes, {}};
        settings.readable = reader.Read(file.SettingsSpan(), settings.bytes) == bak::kOk;
        if (!settings.readable) settings.bytes = ByteString();
        out.push_back(std::move(settings));
    }
    return out;
}

void PrinterNow::Know(std::uint8_t kind, std::uint8_t subId, std::optional<ByteString> bytes) {
    auto it = std::find_if(known.begin(), known.end(),
                           [&](const KnownBlocks& k) { return k.kind == kind && k.subId == subId; });
    if (it == known.end()) {
        known.push_back({kind, subId, {}});
        it = known.end() - 1;
    }
    if (bytes) it->blocks.push_back(std::move(*bytes));
}

const KnownBlocks* PrinterNow::Find(std::uint8_t kind, std::uint8_t subId) const {
    for (const KnownBlocks& k : known)
        if (k.kind == kind && k.subId == subId) return &k;
    return nullptr;
}

std::optional<std::string> CurrentSettingsText(host::IHostDocument* printerSettings) {
    host::IDocumentAccessor* current = nullptr;
    if (!printerSettings || printerSettings->GetAccessor(host::kAccessorCurrent, &current) != host::kDocOk ||
        !current)
        return std::nullopt;
    std::uint32_t length = 0;
    (void)current->GetText(nullptr, 0, &length);
    std::string text(length, '\0');
    std::uint32_t got = length;
    (void)current->GetText(length ? text.data() : nullptr, length, &got);
    if (got < length) text.resize(got);
    return text;
}

PrinterNow ReadPrinterNow(host::IHostDocument* printerSettings, host::IHostDocument* supplementary) noexcept {
    PrinterNow now;
    try {
        if (printerSettings) {
            picojson::value json;
            if (const auto text = CurrentSettingsText(printerSettings); text && device::ParseJsonObject(*text, json))
                now.settings = std::move(json);
            if (auto bytes = DeviceCommand(printerSettings, host::kMakeCurrentSettings))
                now.Know(bak::kKindSettingsData, kSubIdDeviceBytes, std::move(bytes));
            if (auto bytes = DeviceCommand(printerSettings, host::kMakeFurtherSettings))
                now.Know(bak::kKindFurtherSettings, kSubIdDeviceBytes, std::move(bytes));
        }
        if (supplementary) {
            if (auto bytes = SupplementaryData(supplementary, kSupplementaryData1))
                now.Know(bak::kKindSettingsData, kSubIdSupplementary, std::move(bytes));
            if (auto bytes = SupplementaryData(supplementary, kSupplementaryData2))
                now.Know(bak::kKindFurtherSettings, kSubIdSupplementary, std::move(bytes));
        }
    } catch (...) {
        // Out of memory: what could be had so far.
    }
    return now;
}

PrinterNow PrinterNowOf(const std::vector<PreviewBlock>& backup, bool* unparsed) {
    PrinterNow now;
    bool hostData = false;
    for (const PreviewBlock& b : backup) {
        if (!b.readable) continue;
        now.Know(b.kind, b.subId, b.bytes);
        hostData = hostData || b.kind == bak::kKindSettingsData || b.kind == bak::kKindFurtherSettings;
    }
    if (hostData) {
        // Asked of every backup of a printer with host data: a block it lacks
        // is one the printer does not hold.
        now.Know(bak::kKindSettingsData, kSubIdDeviceBytes, std::nullopt);
        now.Know(bak::kKindSettingsData, kSubIdSupplementary, std::nullopt);
        now.Know(bak::kKindFurtherSettings, kSubIdSupplementary, std::nullopt);
        now.Know(bak::kKindCertificate, 3, std::nullopt);
    }
    bool bad = false;
    now.settings = FileSettings(backup, &bad);
    // A settings block that does not parse leaves what the printer holds
    // unknown: comparing with the rest would call its values "not set".
    if (bad) {
        now.settings.reset();
    } else if (!now.settings) {
        now.settings = picojson::value(picojson::object());
    }
    if (unparsed) *unparsed = bad;
    return now;
}

BlockGroup GroupOf(std::uint8_t kind, std::uint8_t subId) {
    switch (kind) {
        case bak::kKindLogo:
            return BlockGroup::Logos;
        case bak::kKindSettingsData:
            return subId == kSubIdDeviceBytes ? BlockGroup::OwnSettings : BlockGroup::PrinterData;
        case bak::kKindFurtherSettings:
            return subId == kSubIdDeviceBytes ? BlockGroup::FurtherSettings : BlockGroup::PrinterData;
        case bak::kKindPrinterSettings:
            return BlockGroup::JsonSettings;
        case bak::kKindCertificate:
            return subId == bak::kSubIdCertificate   ? BlockGroup::Certificates
                   : subId == bak::kSubIdWebContents ? BlockGroup::WebContents
                                                     : BlockGroup::HostData;
        case bak::kKindSiblingData:
            return BlockGroup::ModuleData;
        default:
            return BlockGroup::UnknownKind;
    }
}

bool ChangePreview::AllSame() const {
    return std::all_of(blocks.begin(), blocks.end(), [](const BlockComparison& b) { return b.verdict == Verdict::Same; });
}

bool ChangePreview::NothingChanges() const {
    return source == NowSource::Printer && AllSame();
}

bool ChangePreview::Any(Verdict v) const {
    return std::any_of(blocks.begin(), blocks.end(), [v](const BlockComparison& b) { return b.verdict == v; });
}

bool ChangePreview::Any(BlockGroup group, Verdict v) const {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const BlockComparison& b) { return b.group == group && b.verdict == v; });
}

std::optional<Verdict> ChangePreview::GroupVerdict(BlockGroup group) const {
    std::optional<Verdict> worst;
    for (const BlockComparison& b : blocks) {
        if (b.group != group) continue;
        if (!worst || Severity(b.verdict) > Severity(*worst)) worst = b.verdict;
    }
    return worst;
}

std::size_t ChangePreview::GroupCount(BlockGroup group) const {
    return static_cast<std::size_t>(
        std::count_if(blocks.begin(), blocks.end(), [group](const BlockComparison& b) { return b.group == group; }));
}

bool ChangePreview::NetworkChanges() const {
    return std::any_of(blocks.begin(), blocks.end(), [](const BlockComparison& b) {
        return b.kind == bak::kKindPrinterSettings && b.subId == bak::kSubIdNetworkSettings &&
               b.verdict != Verdict::Same;
    });
}

std::optional<picojson::value> FileSettings(const std::vector<PreviewBlock>& blocks, bool* unreadable) {
    bool bad = false;
    std::optional<picojson::value> merged;
    for (const PreviewBlock& b : blocks) {
        if (b.kind != bak::kKindPrinterSettings || !b.readable) continue;
        auto json = JsonOf(b);
        if (!json) {
            bad = bad || b.subId == bak::kSubIdNetworkSettings;
            continue;
        }
        if (!merged) merged = picojson::value(picojson::object());
        device::MergeJson(*merged, *json);
    }
    if (unreadable) *unreadable = bad;
    return merged;
}

ChangePreview PreviewRestore(const std::vector<PreviewBlock>& blocks, const PrinterNow& now,
                             const device::SameSecret& sameSecret) {
    ChangePreview p;
    p.source = now.source;
    p.currentAvailable = now.settings.has_value();
    if (auto file = FileSettings(blocks); file && p.currentAvailable) {
        p.settings = device::PlanSettingChanges(*now.settings, *file, sameSecret);
        p.settingsCompared = device::CountSettings(*file);
    }
    // The n-th block of a kind is compared with the printer's n-th of that kind.
    std::vector<std::pair<std::uint16_t, std::size_t>> seen;
    auto occurrence = [&seen](std::uint8_t kind, std::uint8_t subId) -> std::size_t {
        const auto key = static_cast<std::uint16_t>(kind << 8 | subId);
        for (auto& [k, n] : seen)
            if (k == key) return n++;
        seen.emplace_back(key, 1);
        return 0;
    };
    auto compareBytes = [&](const PreviewBlock& b) {
        const KnownBlocks* known = now.Find(b.kind, b.subId);
        const std::size_t n = occurrence(b.kind, b.subId);
        if (!known) return Verdict::NotCompared;
        return n < known->blocks.size() && known->blocks[n] == b.bytes ? Verdict::Same : Verdict::Differs;
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const PreviewBlock& b = blocks[i];
        BlockComparison c;
        c.index = i;
        c.kind = b.kind;
        c.subId = b.subId;
        c.group = GroupOf(b.kind, b.subId);
        if (!b.readable || c.group == BlockGroup::UnknownKind) {
            // A kind above 6 is not sent, and the restore ends failed.
            c.verdict = Verdict::Refused;
        } else if (c.group != BlockGroup::JsonSettings) {
            c.verdict = compareBytes(b);
        } else if (auto json = JsonOf(b)) {
            (void)occurrence(b.kind, b.subId);
            // What the merged settings change decides; a block that sets
            // nothing of it is the same.
            c.verdict = !p.currentAvailable ? Verdict::NotCompared
                        : p.settings.empty() ? Verdict::Same
                        : device::PlanSettingChanges(*now.settings, *json, sameSecret).empty() ? Verdict::Same
                                                                                                : Verdict::Differs;
        } else if (b.subId != bak::kSubIdNetworkSettings) {
            // The other modules' settings blocks (4/1) are theirs to shape: bytes, not settings.
            c.group = BlockGroup::ModuleData;
            c.verdict = compareBytes(b);
        } else {
            c.verdict = now.Find(b.kind, b.subId) ? compareBytes(b) : Verdict::Unparsed;
            if (c.verdict == Verdict::Differs) c.verdict = Verdict::Unparsed;
        }
        p.blocks.push_back(c);
    }
    return p;
}

}  // namespace qnu::procedures
