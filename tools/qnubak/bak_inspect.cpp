/*
 * Builds a report on a backup file that a ModuleFile has tried to open, and puts block kinds into
 * words for display. Describe copies the header fields into a BakReport and hands it to DescribeV1
 * or DescribeV2, which list the blocks and pass the same report to CheckDataArea. The report
 * carries the state from step to step: file size, data offset and stored CRC must be in it before
 * the data area is checked. An error found by then keeps the later warnings of the version's own
 * checks out. The naming functions hold no state and can be called at any time.
 */
#include "bak_inspect.h"

#include <algorithm>

#include "json_out.h"

namespace qnu::qnubak {

namespace {

std::string Bytes(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// The data-area checks of both versions, in the order the open makes them.
// `dataStart` is the end of what precedes the data area, `describedEnd` the
// end of the data the file describes: a file that ends before it is cut
// short, which is what the open then says, whatever the CRC.
void CheckDataArea(const CBakFile& file, std::uint64_t dataStart, std::uint64_t describedEnd, const char* before,
                   BakReport* r) {
    // Worked out before the branches because two of them append to it. For a file of 500 bytes
    // whose data should end at 620 it speaks of bytes 500 and 620; an empty text means that the
    // file is not cut short.
    const std::string cutShort = describedEnd > r->fileSize
                                     ? "the file is cut short: it ends after " + Bytes(r->fileSize) +
                                           ", before byte " + std::to_string(describedEnd) +
                                           ", where the data it describes ends"
                                     : std::string();
    // The branches exclude each other, so one call adds at most one error. The CRC is looked at
    // only once the offset is known to lie between dataStart and the end of the file.
    if (r->dataOffset == r->fileSize) {
        r->errors.push_back(!cutShort.empty() ? cutShort + "; its data area is empty"
                                              : "the data area is empty (the data offset " +
                                                    std::to_string(r->dataOffset) + " is the end of the file)");
    } else if (r->dataOffset > r->fileSize) {
        r->errors.push_back("the data offset " + std::to_string(r->dataOffset) +
                            " lies beyond the end of the file (" + Bytes(r->fileSize) + ")");
    } else if (r->dataOffset < dataStart) {
        r->errors.push_back("the data offset " + std::to_string(r->dataOffset) + " lies inside the " +
                            (r->dataOffset < kBakHeaderSize ? std::string("header") : std::string(before)) +
                            ", which ends at " + std::to_string(dataStart));
    } else if (file.CrcComputed()) {
        r->hasComputedCrc = true;
        r->computedCrc = file.ComputedCrc();
        // A mismatch in a short file is put down to its missing end, and only a file of full
        // length is called damaged. A short file whose CRC agrees gets no error here; the callers
        // turn its missing bytes into warnings.
        if (r->computedCrc != r->storedCrc && !cutShort.empty()) {
            r->errors.push_back(cutShort + "; the CRC of what it holds, " + Hex32(r->computedCrc) +
                                ", is not the " + Hex32(r->storedCrc) + " it says");
        } else if (r->computedCrc != r->storedCrc) {
            r->errors.push_back("the data area is damaged: its CRC is " + Hex32(r->computedCrc) +
                                ", the file says " + Hex32(r->storedCrc));
        }
    } else if (!r->opens) {
        // The offset is in range but no CRC was computed. This is an error only for a file that
        // did not open.
        r->errors.push_back("the data area cannot be read");
    }
}

void DescribeV2(const CBakFileV2& v2, BakReport* r) {
    const std::vector<ContentEntry>& table = v2.Table();
    // An empty table stands for a missing end marker, since a complete one holds at least the
    // marker as its last entry.
    if (table.empty()) {
        // The one entry more is the end marker. A file with room for all of them has too many
        // entries; a smaller one ran out of bytes first.
        const bool roomForMore = r->fileSize - kBakTableOffset >= kBakEntrySize * (kBakMaxEntries + 1);
        r->errors.push_back(
            roomForMore ? "the content table has no end marker within the " + std::to_string(kBakMaxEntries) +
                              " entries a file can hold"
                        : std::string("the content table has no end marker before the end of the file"));
        return;
    }
    // The table's size counts the end marker, and the 4 bytes are the stored CRC. Two blocks take
    // three entries, so their data starts at kBakTableOffset + 3 * kBakEntrySize + 4 at the
    // earliest.
    const std::uint64_t dataStart = kBakTableOffset + kBakEntrySize * table.size() + 4;
    if (r->fileSize < dataStart) {
        r->errors.push_back("the file ends inside the CRC that follows the content table");
        return;
    }
    r->hasStoredCrc = true;
    r->storedCrc = v2.StoredCrc();
    std::uint64_t offset = r->dataOffset;
    // Stops before the end marker. Each block starts where the one before it ends: with a data
    // offset of 400 and lengths of 100 and 50 the blocks start at 400 and 500, and offset finishes
    // at 550, the described end.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        BlockView block;
        block.index = static_cast<std::uint32_t>(i);
        block.kind = table[i].m_kind;
        block.subId = table[i].m_subId;
        block.offset = offset;
        block.length = table[i].m_length;
        block.publicType = PublicTypeOfKind(block.kind);
        block.name = BlockName(block.kind, block.subId);
        block.content = BlockContent(block.kind, block.subId, block.publicType);
        offset += block.length;
        r->blocks.push_back(std::move(block));
    }
    CheckDataArea(v2, dataStart, offset, "content table and its CRC", r);
    // Without an error the data offset is at least dataStart and below the file size, so the
    // unsigned subtractions that follow cannot wrap.
    if (!r->errors.empty()) return;
    if (r->dataOffset > dataStart) {
        r->warnings.push_back(Bytes(r->dataOffset - dataStart) + " between the CRC and the data offset " +
                              std::to_string(r->dataOffset) + " belong to nothing");
    }
    const std::uint64_t described = offset - r->dataOffset;
    const std::uint64_t held = r->fileSize - r->dataOffset;
    if (described > held) {
        // The last block ends at dataOffset + described, which is past the end of the file here,
        // so the search always finds a block and first may be dereferenced.
        auto first = std::find_if(r->blocks.begin(), r->blocks.end(),
                                  [&](const BlockView& b) { return b.offset + b.length > r->fileSize; });
        r->warnings.push_back("the table describes " + Bytes(described) + " of data but the file holds " +
                              std::to_string(held) + ": block " + std::to_string(first->index) +
                              (first + 1 == r->blocks.end() ? "" : " and those after it") +
                              " cannot be read in full");
    } else if (described < held) {
        r->warnings.push_back(Bytes(held - described) + " at the end of the data area belong to no block");
    }
}

void DescribeV1(const CBakFileV1& v1, BakReport* r) {
    r->logoPresent = v1.LogoPresent();
    r->settingsPresent = v1.SettingsPresent();
    r->logoLength = v1.LogoLength();
    r->settingsLength = v1.SettingsLength();
    r->hasStoredCrc = true;
    r->storedCrc = v1.StoredCrc();

    BlockView logo;
    logo.index = 0;
    logo.offset = r->dataOffset;
    logo.length = r->logoLength;
    logo.publicType = bak::kTypeLogo;
    logo.name = BlockNameOfPublicType(logo.publicType);
    // The kind of -1 makes BlockContent go by the public type.
    logo.content = BlockContent(-1, -1, logo.publicType);
    BlockView settings;
    settings.index = 1;
    // Widened before adding, as a logo length near 4 GiB would wrap in 32 bits. With a data offset
    // of 300 and a logo of 100 bytes the settings start at 400; the logo's length counts even when
    // logoPresent is 0.
    settings.offset = std::uint64_t{r->dataOffset} + r->logoLength;
    settings.length = r->settingsLength;
    settings.publicType = bak::kTypePrinterSettings;
    settings.name = BlockNameOfPublicType(settings.publicType);
    settings.content = BlockContent(-1, -1, settings.publicType);
    r->blocks = {logo, settings};

    // As the open reckons it: the block itself, the logo, the settings after it.
    std::uint64_t describedEnd = kBakHeaderSize + kBakV1BlockSize;
    // The settings follow the logo, so their end covers both. The maximum keeps the end of the
    // version-1 block when the data stops before it.
    if (r->settingsPresent != 0) {
        describedEnd = std::max(describedEnd, settings.offset + settings.length);
    } else if (r->logoPresent != 0) {
        describedEnd = std::max(describedEnd, logo.offset + logo.length);
    }
    CheckDataArea(v1, kBakHeaderSize, describedEnd, "header", r);
    if (!r->errors.empty()) return;
    const std::uint64_t blockEnd = kBakHeaderSize + kBakV1BlockSize;
    // Describe has already turned away files shorter than the header, so the subtraction in the
    // message cannot wrap.
    if (r->fileSize < blockEnd) {
        r->warnings.push_back("the version-1 block is cut short (" +
                              std::to_string(r->fileSize - kBakHeaderSize) + " of " +
                              std::to_string(kBakV1BlockSize) + " bytes); the rest reads as zero");
    }
    if (r->dataOffset < blockEnd) {
        r->warnings.push_back("the data offset " + std::to_string(r->dataOffset) +
                              " lies inside the version-1 block, which ends at " + std::to_string(blockEnd));
    }
    auto beyond = [&](const BlockView& b, bool present, const char* what) {
        if (present && b.offset + b.length > r->fileSize) {
            r->warnings.push_back(std::string("the ") + what + " (" + Bytes(b.length) + " at offset " +
                                  std::to_string(b.offset) + ") extend beyond the end of the file");
        }
    };
    beyond(logo, r->logoPresent != 0, "logo data");
    beyond(settings, r->settingsPresent != 0, "printer settings");
    if (r->settingsPresent > 1) {
        r->warnings.push_back("the settings-present byte is " + std::to_string(r->settingsPresent) +
                              ": the settings can be read, but a restore sends them only when it is 1");
    }
}

}  // namespace

// Kinds without a public type give -1, which the JSON reports write as null.
int PublicTypeOfKind(int kind) {
    switch (kind) {
        case bak::kKindLogo:
            return bak::kTypeLogo;
        case bak::kKindSettingsData:
            return bak::kTypeSettingsData;
        case bak::kKindFurtherSettings:
            return bak::kTypeFurtherSettings;
        case bak::kKindPrinterSettings:
            return bak::kTypePrinterSettings;
        case bak::kKindCertificate:
            return bak::kTypeCertificate;
        default:
            return -1;
    }
}

// An empty result is no failure: BlockLabel then shows the text of BlockContent instead.
std::string BlockName(int kind, int subId) {
    if (kind == bak::kKindLogo) return "Logo Data";
    if (kind == bak::kKindPrinterSettings) return "Printer Settings";
    if (kind == bak::kKindCertificate && subId == bak::kSubIdCertificate) return "Certificate";
    if (kind == bak::kKindCertificate && subId == bak::kSubIdWebContents) return "Web Contents";
    return {};
}

std::string BlockNameOfPublicType(int publicType) {
    if (publicType == bak::kTypeLogo) return "Logo Data";
    if (publicType == bak::kTypePrinterSettings) return "Printer Settings";
    return {};
}

BakReport Describe(const ModuleFile& file) {
    BakReport r;
    const CBakFile* object = file.Object();
    if (!object) {
        r.errors.push_back("the module does not open the file");
        return r;
    }
    r.opens = file.IsOpen();
    r.fileSize = object->OpenedSize();
    // The header fields are read only when the whole header is there; otherwise hasHeader stays
    // false and the fields keep their defaults.
    if (r.fileSize < kBakHeaderSize) {
        r.errors.push_back("the file has " + Bytes(r.fileSize) + ", fewer than the " +
                           std::to_string(kBakHeaderSize) + " of a BAK header");
        return r;
    }
    r.hasHeader = true;
    r.dataOffset = object->DataOffset();
    r.version = object->Version();
    r.model = object->HeaderText(bak::kFieldModel);
    r.firmware = object->HeaderText(bak::kFieldFirmware);
    r.date = object->HeaderText(bak::kFieldDate);
    r.language = object->HeaderText(bak::kFieldLanguage);
    // The object's class picks the version-1 path, not the version byte, which is consulted only
    // after that.
    if (object == file.V1()) {
        DescribeV1(*file.V1(), &r);
    } else if (r.version == 2) {
        DescribeV2(*file.V2(), &r);
    } else {
        r.errors.push_back("the format version is " + std::to_string(r.version) + ", not 1 or 2");
    }
    // Keeps the rule that a file which does not open has at least one error, even when the checks
    // above found none.
    if (!r.opens && r.errors.empty()) r.errors.push_back("the module does not open the file");
    if (r.opens && !r.errors.empty()) r.warnings.push_back("the module opens the file nonetheless");
    return r;
}

std::string BlockContent(int kind, int subId, int publicType) {
    if (kind < 0) {
        // Version 1: the logo and the printer's own settings as device commands.
        if (publicType == bak::kTypeLogo) return "stored logo";
        if (publicType == bak::kTypePrinterSettings) return "printer's own settings";
        return "type " + std::to_string(publicType) + ", of no known use";
    }
    // Where a backup takes each one from.
    struct Known {
        int kind, subId;  // subId -1: any
        const char* content;
    };
    // The first match wins, so rows with a sub-id must stand before the row of the same kind with
    // -1. A logo with sub-id 2 gets the NV bit-image text; with sub-id 7 it falls through to plain
    // "stored logo".
    static constexpr Known kKnown[] = {
        {bak::kKindLogo, 1, "stored logo, NV graphics commands"},
        {bak::kKindLogo, 2, "stored logo, NV bit-image commands"},
        {bak::kKindLogo, -1, "stored logo"},
        {bak::kKindSettingsData, 2, "printer's own settings"},
        {bak::kKindSettingsData, 1, "host's settings data"},
        {bak::kKindFurtherSettings, 2, "further printer settings"},
        {bak::kKindFurtherSettings, 1, "host's further settings data"},
        {bak::kKindPrinterSettings, bak::kSubIdNetworkSettings, "network settings"},
        {bak::kKindPrinterSettings, 1, "settings of the sibling modules"},
        {bak::kKindCertificate, bak::kSubIdCertificate, "certificate"},
        {bak::kKindCertificate, bak::kSubIdWebContents, "web contents"},
        {bak::kKindCertificate, 3, "host's further data"},
        {bak::kKindSiblingData, -1, "further data of the sibling modules"},
    };
    for (const Known& k : kKnown) {
        if (k.kind == kind && (k.subId == -1 || k.subId == subId)) return k.content;
    }
    return "kind " + std::to_string(kind) + " sub-id " + std::to_string(subId) + ", of no known use";
}

std::string BlockLabel(int kind, int subId, int publicType) {
    const std::string name = kind >= 0 ? BlockName(kind, subId) : BlockNameOfPublicType(publicType);
    return name.empty() ? BlockContent(kind, subId, publicType) : name;
}

// The caller must have begun an object, as this adds a member to it. Values of -1, such as the
// kind and sub-id of version-1 blocks, and empty names become null.
void WriteBlocks(JsonWriter& w, const std::vector<BlockView>& blocks) {
    w.Key("blocks");
    w.BeginArray();
    for (const BlockView& b : blocks) {
        w.BeginObject();
        w.Key("index");
        w.Number(b.index);
        w.NumberOrNull("kind", b.kind >= 0, b.kind);
        w.NumberOrNull("subId", b.subId >= 0, b.subId);
        w.Key("length");
        w.Number(b.length);
        w.NumberOrNull("publicType", b.publicType >= 0, b.publicType);
        w.StringOrNull("name", !b.name.empty(), b.name);
        w.Key("content");
        w.String(b.content);
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace qnu::qnubak
