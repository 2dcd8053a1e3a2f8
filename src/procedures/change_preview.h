// The one comparison of a backup file with a printer (or with another backup
// file): what a restore of the file will change. The restore question, the
// check after the restart, and qnubak's plan and drift all use it, so they say
// the same thing about the same file.
//
// Every block of the file gets a verdict:
// - compared: JSON settings (kind 4) merged as the printer merges them and
//   compared path by path with the printer's settings document; every other
//   block compared as bytes with what the printer holds of its kind now
//   (device bytes 2/2 and 3/2 as MakeCommand makes them, 2/1 and 3/1 as the
//   supplementary document gives them, stored logos as the host gives them,
//   and any block of a fresh backup of the printer);
// - not compared: nothing of its kind could be had from the printer, or the
//   JSON of a network-settings block (4/2) does not parse; it is sent as it
//   is. A 4/1 block that holds no JSON is the other modules' data, bytes;
// - refused: it cannot be read from the file (the restore refuses the file).
// "Nothing changes" only when every block was compared, found the same, and
// the printer's data was read now (NowSource::Printer). Secrets are never
// shown: see device/json_diff.h.
//
//   PrinterNow now = ReadPrinterNow(printerSettings, supplementary);   // or PrinterNowOf(freshBackupBlocks)
//   now.source = hostDataFresh ? NowSource::Printer : NowSource::Earlier;
//   ChangePreview p = PreviewRestore(PreviewBlocksOf(file), now, sameSecret);
//   if (!p.NothingChanges()) for (const auto& c : p.settings) ... device::DescribeSettingChange(c);
//   std::u16string text = ui::PreviewParagraph(texts, p);   // ui/portable/safety_texts.h
//
// ReadPrinterNow runs on the user-interface thread and calls only the host's
// document operations (the current accessor's text, MakeCommand 0 and 1,
// GetSupplementaryData 1 and 2): it assumes the host answers them from the
// documents it holds, without an engine operation and without waiting for
// the printer, as it does while it paints the screen. The Restore question
// adds the host's stored-logo request (for a file that holds logos), which it
// assumes the host answers with the file it keeps of the printer's logos.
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

// Kinds 2 and 3: sub-id 2 is the printer's settings as device bytes, sub-id 1
// the supplementary document's data.
inline constexpr std::uint8_t kSubIdDeviceBytes = 2;
inline constexpr std::uint8_t kSubIdSupplementary = 1;

struct PreviewBlock {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    ByteString bytes;
    bool readable = true;  // false: the file's block cannot be read (bytes empty)
};

// The blocks a restore of the file sends, in table order (a version-1 file's
// logo data as kind 1, its printer settings as the device bytes of kind 2
// sub-id 2). A block that cannot be read is there, with `readable` false.
std::vector<PreviewBlock> PreviewBlocksOf(const CBakFileV2& file);
std::vector<PreviewBlock> PreviewBlocksOf(const CBakFileV1& file);

// Where the data about the printer came from.
enum class NowSource {
    Printer,  // read from the printer for this comparison (or known to be what it holds now)
    Earlier,  // what the host read earlier: the printer may have changed since
};

// What the printer holds of one kind of block (kind, sub-id): the blocks a
// backup of it would hold now, in order; an empty list when it holds none.
struct KnownBlocks {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    std::vector<ByteString> blocks;
};

// What the printer holds now. A kind of block that is not known is not
// compared.
struct PrinterNow {
    NowSource source = NowSource::Printer;
    std::optional<picojson::value> settings;  // the settings document; none: cannot be had
    std::vector<KnownBlocks> known;

    // The printer holds `bytes` (or, with none, nothing) as its blocks of
    // (kind, sub-id): the only one, or one more after those already given.
    void Know(std::uint8_t kind, std::uint8_t subId, std::optional<ByteString> bytes);
    const KnownBlocks* Find(std::uint8_t kind, std::uint8_t subId) const;
};
// Accessor 0's whole JSON text of the printer-settings document; none when
// the document or its accessor cannot be had. No engine operation.
std::optional<std::string> CurrentSettingsText(host::IHostDocument* printerSettings);

// From the host's documents: accessor 0's whole JSON text, MakeCommand codes 0
// and 1 (as blocks 2/2 and 3/2), the supplementary data 1 and 2 (as blocks 2/1
// and 3/1). Whatever cannot be had stays unknown. No engine operation.
PrinterNow ReadPrinterNow(host::IHostDocument* printerSettings,
                          host::IHostDocument* supplementary = nullptr) noexcept;
// From the blocks of a fresh backup of the printer: the kinds it holds, and
// those every backup of a printer with host data writes (2/2, 2/1, 3/1, 5/3:
// what it lacks of them, the printer does not hold); the settings are its
// JSON settings blocks merged. A JSON settings block of it that does not
// parse leaves the settings unknown, with `*unparsed` set.
PrinterNow PrinterNowOf(const std::vector<PreviewBlock>& backup, bool* unparsed = nullptr);

enum class Verdict {
    Same,         // compared: the printer holds the file's block
    Differs,      // compared: the restore changes it
    NotCompared,  // sent as it is: nothing of its kind could be had from the printer
    Unparsed,     // JSON settings that do not parse: sent as they are, not compared
    Refused,      // cannot be read from the file: the restore refuses the file
};

// What the block is to a reader: which texts name it.
enum class BlockGroup {
    JsonSettings,     // kind 4
    OwnSettings,      // 2/2: the printer's own settings (speed, density …) as device bytes
    FurtherSettings,  // 3/2
    PrinterData,      // 2/1, 3/1 and other blocks of kinds 2 and 3
    Logos,            // kind 1
    Certificates,     // 5/1
    WebContents,      // 5/2
    HostData,         // other blocks of kind 5
    ModuleData,       // kind 6: the other modules' data
    UnknownKind,      // kind 0 (not the end marker) or above 6
};
BlockGroup GroupOf(std::uint8_t kind, std::uint8_t subId);

struct BlockComparison {
    std::size_t index = 0;  // in the file's table
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    BlockGroup group = BlockGroup::UnknownKind;
    Verdict verdict = Verdict::NotCompared;
};

struct ChangePreview {
    NowSource source = NowSource::Printer;
    bool currentAvailable = false;  // the printer's settings document could be had
    std::vector<BlockComparison> blocks;          // one per block of the file, in file order
    std::vector<device::SettingChange> settings;  // JSON settings, path order
    std::size_t settingsCompared = 0;             // values the file's JSON settings set

    // Every block compared and the same, with the printer's data read now.
    bool NothingChanges() const;
    // Every block compared and the same (whatever the source).
    bool AllSame() const;
    bool Any(Verdict v) const;
    bool Any(BlockGroup group, Verdict v) const;
    // The worst verdict of the group's blocks (Refused, Unparsed, NotCompared,
    // Differs, Same, in that order); none when the file holds no such block.
    std::optional<Verdict> GroupVerdict(BlockGroup group) const;
    std::size_t GroupCount(BlockGroup group) const;
    // The file's network settings (kind 4 sub-id 2) differ from the printer's.
    bool NetworkChanges() const;
};

// The file's `blocks` against `now`; secrets whose values `sameSecret` finds
// the same (password containers by what they hold) are no change.
ChangePreview PreviewRestore(const std::vector<PreviewBlock>& blocks, const PrinterNow& now,
                             const device::SameSecret& sameSecret = {});

// The JSON settings of the file's kind-4 blocks, merged in table order as the
// printer merges them; none when no kind-4 block holds JSON. `unreadable` is
// set when a kind-4 block holds text that does not parse.
std::optional<picojson::value> FileSettings(const std::vector<PreviewBlock>& blocks,
                                            bool* unreadable = nullptr);

}  // namespace qnu::procedures
