// What a restore will change, shown before it runs: the file's blocks
// compared with what the printer holds now. JSON settings blocks (kind 4,
// after their 9-byte command header) are merged as the printer merges them
// and compared path by path with the printer's current settings; the
// printer's own device bytes (kind 2 and kind 3, sub-id 2) are compared with
// the bytes the printer-settings document makes now (MakeCommand codes 0 and
// 1, as a backup takes them); logos, certificates and web contents are
// replaced whatever they hold. Secrets are never shown, only "changed".
//
//   PrinterNow now = ReadPrinterNow(document);
//   ChangePreview p = PreviewRestore(PreviewBlocksOf(file), now);
//   std::u16string text = ui::PreviewParagraph(texts, p);   // ui/portable/safety_texts.h
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/json_diff.h"
#include "host_interface/host_interface.h"
#include "qnu/byte_string.h"

namespace qnu {
class CBakFileV1;
class CBakFileV2;
}  // namespace qnu

namespace qnu::procedures {

// Changed settings listed by name before "and N more".
inline constexpr std::size_t kPreviewListedSettings = 8;

struct PreviewBlock {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    ByteString bytes;
};

// The blocks a restore of the file sends, in table order (a version-1 file's
// logo data as kind 1, its printer settings as the device bytes of kind 2
// sub-id 2). Blocks that cannot be read are left out.
std::vector<PreviewBlock> PreviewBlocksOf(CBakFileV2& file);
std::vector<PreviewBlock> PreviewBlocksOf(CBakFileV1& file);

// What the printer holds now.
struct PrinterNow {
    std::optional<picojson::value> settings;    // the current settings document; none: cannot be had
    std::optional<ByteString> deviceSettings;   // MakeCommand code 0
    std::optional<ByteString> furtherSettings;  // MakeCommand code 1
};
// From the printer-settings document: accessor 0's whole JSON text, and
// MakeCommand codes 0 and 1. Whatever cannot be had stays empty.
PrinterNow ReadPrinterNow(host::IHostDocument* document) noexcept;

enum class DeviceBytes { Absent, Unchanged, Replaced, Unknown };

struct ChangePreview {
    bool currentAvailable = false;                // the printer's settings could be had
    std::vector<device::SettingChange> settings;  // JSON settings, path order
    bool jsonUnreadable = false;                  // a kind-4 block's JSON does not parse: it goes as it is
    DeviceBytes deviceSettings = DeviceBytes::Absent;   // kind 2 sub-id 2
    DeviceBytes furtherSettings = DeviceBytes::Absent;  // kind 3 sub-id 2
    bool networkSettings = false;                       // the file holds network settings (kind 4 sub-id 2)
    bool networkChanges = false;                        // ... and they differ from the printer's
    std::size_t logos = 0;                              // kind-1 blocks
    std::size_t certificates = 0;                       // kind 5 sub-id 1
    bool webContents = false;                           // kind 5 sub-id 2

    bool NothingChanges() const;
};

ChangePreview PreviewRestore(const std::vector<PreviewBlock>& blocks, const PrinterNow& now);

// The JSON settings of the file's kind-4 blocks, merged in table order as the
// printer merges them; none when no kind-4 block holds JSON. `unreadable` is
// set when a kind-4 block holds text that does not parse.
std::optional<picojson::value> FileSettings(const std::vector<PreviewBlock>& blocks,
                                            bool* unreadable = nullptr);

}  // namespace qnu::procedures
