/*
 * Works out what a restore would change by holding a file's blocks against the printer's present
 * state. PreviewBlocksOf turns either file version into one list of kind, sub-id and bytes, and
 * ReadPrinterNow collects the present state. PreviewRestore works on these two results alone, so
 * it reads neither the file nor the document itself. Device bytes are compared as a whole, JSON
 * settings path by path.
 */
#include "procedures/change_preview.h"

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "device/device_bytes.h"
#include "device/json_parser.h"

namespace qnu::procedures {
namespace {

// Kinds 2 and 3: the settings as device bytes (sub-id 1 is supplementary data).
constexpr std::uint8_t kSubIdDeviceBytes = 2;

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

DeviceBytes Compare(const PreviewBlock& block, const std::optional<ByteString>& now) {
    if (!now) return DeviceBytes::Unknown;
    // One differing byte is enough for Replaced; nothing tells which setting it belongs to.
    return block.bytes == *now ? DeviceBytes::Unchanged : DeviceBytes::Replaced;
}

std::optional<picojson::value> JsonOf(const PreviewBlock& block, bool* unreadable) {
    // A block shorter than the header holds no JSON and leaves the flag alone: with a 9-byte
    // header, 8 bytes end here. A block that is too large or does not parse sets the flag. It is
    // never reset here, so a caller can collect it over several blocks.
    if (block.bytes.size() < device::kCommandHeaderLength) return std::nullopt;
    picojson::value json;
    // A block the restore refuses for its size is not parsed here either.
    if (block.bytes.size() > device::kMaxSettingsBlockBytes ||
        !device::ParseJsonObject(block.bytes.view().substr(device::kCommandHeaderLength), json)) {
        *unreadable = true;
        return std::nullopt;
    }
    return json;
}

}  // namespace

std::vector<PreviewBlock> PreviewBlocksOf(CBakFileV2& file) {
    std::vector<PreviewBlock> out;
    const auto& table = file.Table();
    const std::vector<BakBlockSpan> spans = file.BlockSpans();
    BakBlockReader reader(file);  // one open file for all blocks
    // Index i names the same block in the table and in the spans; the shorter of the two bounds
    // the loop.
    for (std::size_t i = 0; i < table.size() && i < spans.size(); ++i) {
        if (table[i].IsEndMarker()) break;
        PreviewBlock b;
        b.kind = table[i].m_kind;
        b.subId = table[i].m_subId;
        if (reader.Read(spans[i], b.bytes) != bak::kOk) continue;
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<PreviewBlock> PreviewBlocksOf(CBakFileV1& file) {
    std::vector<PreviewBlock> out;
    // The blocks get the kinds and sub-ids of a version-2 file, so PreviewRestore needs no case
    // for version 1.
    PreviewBlock logo{bak::kKindLogo, 1, {}};
    if (file.LogoPresent() != 0 && file.ReadContent(bak::kTypeLogo, 0, logo.bytes) == bak::kOk)
        out.push_back(std::move(logo));
    PreviewBlock settings{bak::kKindSettingsData, kSubIdDeviceBytes, {}};
    if (file.SettingsPresent() == 1 &&
        file.ReadContent(bak::kTypePrinterSettings, 0, settings.bytes) == bak::kOk)
        out.push_back(std::move(settings));
    return out;
}

PrinterNow ReadPrinterNow(host::IHostDocument* document) noexcept {
    PrinterNow now;
    if (!document) return now;
    try {
        host::IDocumentAccessor* current = nullptr;
        if (document->GetAccessor(host::kAccessorCurrent, &current) == host::kDocOk && current) {
            std::uint32_t length = 0;
            (void)current->GetText(nullptr, 0, &length);
            // The length came from a call with a null buffer; the text is cut below if the second
            // call reports less.
            std::string text(length, '\0');
            std::uint32_t got = length;
            (void)current->GetText(length ? text.data() : nullptr, length, &got);
            if (got < length) text.resize(got);
            picojson::value json;
            // Text that is no JSON object leaves settings empty, which PreviewRestore shows as
            // currentAvailable being false.
            if (device::ParseJsonObject(text, json)) now.settings = std::move(json);
        }
        now.deviceSettings = DeviceCommand(document, host::kMakeCurrentSettings);
        now.furtherSettings = DeviceCommand(document, host::kMakeFurtherSettings);
    } catch (...) {
        // Out of memory: what could be had so far.
    }
    return now;
}

bool ChangePreview::NothingChanges() const {
    // Unknown counts as a possible change, because those bytes could not be compared; Absent and
    // Unchanged both pass.
    return settings.empty() && !jsonUnreadable && deviceSettings != DeviceBytes::Replaced &&
           deviceSettings != DeviceBytes::Unknown && furtherSettings != DeviceBytes::Replaced &&
           furtherSettings != DeviceBytes::Unknown && !networkChanges && logos == 0 && certificates == 0 &&
           !webContents;
}

std::optional<picojson::value> FileSettings(const std::vector<PreviewBlock>& blocks, bool* unreadable) {
    bool bad = false;
    std::optional<picojson::value> merged;
    for (const PreviewBlock& b : blocks) {
        if (b.kind != bak::kKindPrinterSettings) continue;
        auto json = JsonOf(b, &bad);
        if (!json) continue;
        // Created only at the first block with JSON, so a file without any gives nullopt and not
        // an empty object.
        if (!merged) merged = picojson::value(picojson::object());
        device::MergeJson(*merged, *json);
    }
    if (unreadable) *unreadable = bad;
    return merged;
}

ChangePreview PreviewRestore(const std::vector<PreviewBlock>& blocks, const PrinterNow& now) {
    ChangePreview p;
    p.currentAvailable = now.settings.has_value();
    const picojson::value empty{picojson::object()};
    // Binds to one of two existing objects without copying the settings; `empty` is a named
    // variable so that it lives as long as this reference.
    const picojson::value& current = now.settings ? *now.settings : empty;
    for (const PreviewBlock& b : blocks) {
        if (b.kind == bak::kKindLogo) ++p.logos;
        if (b.kind == bak::kKindCertificate && b.subId == bak::kSubIdCertificate) ++p.certificates;
        if (b.kind == bak::kKindCertificate && b.subId == bak::kSubIdWebContents) p.webContents = true;
        // A later block of the same kind decides, as at the printer.
        if (b.kind == bak::kKindSettingsData && b.subId == kSubIdDeviceBytes)
            p.deviceSettings = Compare(b, now.deviceSettings);
        if (b.kind == bak::kKindFurtherSettings && b.subId == kSubIdDeviceBytes)
            p.furtherSettings = Compare(b, now.furtherSettings);
        if (b.kind == bak::kKindPrinterSettings && b.subId == bak::kSubIdNetworkSettings) {
            p.networkSettings = true;
            // The flag stays local because FileSettings visits these blocks as well and reports
            // unreadable ones in jsonUnreadable. networkChanges is only ever raised: if a first
            // block differs and a second one does not, it stays true.
            bool bad = false;
            auto json = JsonOf(b, &bad);
            // Network settings that cannot be read go as they are: assume they change.
            p.networkChanges = p.networkChanges || !json || !p.currentAvailable ||
                               !device::PlanSettingChanges(current, *json).empty();
        }
    }
    // FileSettings runs even when the current settings are not available, so jsonUnreadable is
    // still set; only the list of changes is then left empty. Network blocks share kind 4, so
    // their paths are part of this list too.
    if (auto file = FileSettings(blocks, &p.jsonUnreadable); file && p.currentAvailable)
        p.settings = device::PlanSettingChanges(current, *file);
    return p;
}

}  // namespace qnu::procedures
