#include "bak_inspect.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "json_out.h"
#include "platform/file.h"

namespace qnu::qnubak {

namespace {

constexpr std::uint64_t kHeaderSize = 120;
constexpr std::uint64_t kV1BlockSize = 136;
constexpr std::size_t kEntrySize = 6;
constexpr std::size_t kChunk = 1 << 20;

// TODO(qnubak): switch to the CRC unit of src/bakfile once it lands.
std::uint32_t CrcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string Text(const std::uint8_t* field, std::size_t size) {
    std::size_t n = 0;
    while (n < size && field[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::string Bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Reads the file front to back through one buffer.
class Sequential {
public:
    explicit Sequential(platform::File& file) : m_file(file), m_buffer(new std::uint8_t[kChunk]) {}
    // Up to `count` bytes; `*got` < count at the end of the file. False on a read error.
    bool Next(std::uint8_t* out, std::size_t count, std::size_t* got) {
        *got = 0;
        while (*got < count) {
            if (m_pos == m_end) {
                std::size_t n = 0;
                if (!m_file.Read(m_buffer.get(), kChunk, &n)) return false;
                if (n == 0) return true;
                m_pos = 0;
                m_end = n;
            }
            std::size_t take = std::min(count - *got, m_end - m_pos);
            std::memcpy(out + *got, m_buffer.get() + m_pos, take);
            m_pos += take;
            *got += take;
        }
        return true;
    }

private:
    platform::File& m_file;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_pos = 0, m_end = 0;
};

// CRC of [from, size); false on a read error.
bool CrcOfRange(platform::File& file, std::uint64_t from, std::uint64_t size, std::uint32_t* crc) {
    if (!file.Seek(from)) return false;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kChunk]);
    std::uint32_t state = 0xFFFFFFFFu;
    for (std::uint64_t left = size - from; left > 0;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
        std::size_t got = 0;
        if (!file.ReadFull(buffer.get(), want, &got) || got != want) return false;
        state = CrcUpdate(state, buffer.get(), got);
        left -= got;
    }
    *crc = state ^ 0xFFFFFFFFu;
    return true;
}

// The data-area checks both versions share; false on a read error.
bool CheckDataArea(platform::File& file, BakReport* r) {
    if (r->dataOffset > r->fileSize) {
        r->errors.push_back("the data offset " + std::to_string(r->dataOffset) + " lies beyond the end of the file (" +
                            Bytes(r->fileSize) + ")");
        return true;
    }
    if (r->dataOffset == r->fileSize) {
        r->errors.push_back("the data area is empty (the data offset " + std::to_string(r->dataOffset) +
                            " is the end of the file)");
        return true;
    }
    if (!CrcOfRange(file, r->dataOffset, r->fileSize, &r->computedCrc)) return false;
    r->hasComputedCrc = true;
    if (r->hasStoredCrc && r->storedCrc != r->computedCrc) {
        r->errors.push_back("the data area is damaged: its CRC is " + Hex32(r->computedCrc) + ", the file says " +
                            Hex32(r->storedCrc));
    }
    return true;
}

}  // namespace

int PublicTypeOfKind(int kind) {
    switch (kind) {
    case 1: return 7;
    case 2: return 9;
    case 3: return 10;
    case 4: return 8;
    case 5: return 203;
    default: return -1;
    }
}

std::string BlockName(int kind, int subId) {
    if (kind == 1) return "Logo Data";
    if (kind == 4) return "Printer Settings";
    if (kind == 5 && subId == 1) return "Certificate";
    if (kind == 5 && subId == 2) return "Web Contents";
    return {};
}

std::string BlockNameOfPublicType(int publicType) {
    if (publicType == 7) return "Logo Data";
    if (publicType == 8) return "Printer Settings";
    return {};
}

namespace {

bool InspectV2(platform::File& file, BakReport* r) {
    if (!file.Seek(kHeaderSize)) return false;
    Sequential in(file);
    std::uint8_t entry[kEntrySize];
    std::uint64_t offset = r->dataOffset;
    bool ended = false;
    for (std::uint32_t index = 0;; ++index) {
        std::size_t got = 0;
        if (!in.Next(entry, kEntrySize, &got)) return false;
        if (got < kEntrySize) break;
        if (entry[0] == 0 && entry[1] == 0 && entry[2] == 0 && entry[3] == 0) {
            ended = true;
            break;
        }
        BlockView block;
        block.index = index;
        block.kind = entry[0];
        block.subId = entry[1];
        block.offset = offset;
        block.length = Le32(entry + 2);
        block.publicType = PublicTypeOfKind(block.kind);
        block.name = BlockName(block.kind, block.subId);
        offset += block.length;
        r->blocks.push_back(std::move(block));
    }
    if (!ended) {
        r->errors.push_back("the content table has no end marker before the end of the file");
        r->blocks.clear();
        return true;
    }
    std::uint8_t crc[4];
    std::size_t got = 0;
    if (!in.Next(crc, sizeof crc, &got)) return false;
    if (got < sizeof crc) {
        r->errors.push_back("the file ends inside the CRC that follows the content table");
        return true;
    }
    r->hasStoredCrc = true;
    r->storedCrc = Le32(crc);

    const std::uint64_t tableEnd = kHeaderSize + kEntrySize * (r->blocks.size() + 1) + 4;
    if (r->dataOffset < kHeaderSize) {
        r->warnings.push_back("the data offset " + std::to_string(r->dataOffset) + " lies inside the header");
    } else if (r->dataOffset < tableEnd) {
        r->warnings.push_back("the data offset " + std::to_string(r->dataOffset) +
                              " lies inside the content table, which ends at " + std::to_string(tableEnd));
    } else if (r->dataOffset > tableEnd) {
        r->warnings.push_back(Bytes(r->dataOffset - tableEnd) + " between the CRC and the data offset " +
                              std::to_string(r->dataOffset) + " belong to nothing");
    }
    if (!CheckDataArea(file, r)) return false;
    if (r->dataOffset < r->fileSize) {
        const std::uint64_t described = offset - r->dataOffset;
        const std::uint64_t held = r->fileSize - r->dataOffset;
        if (described > held) {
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
    return true;
}

bool InspectV1(platform::File& file, BakReport* r) {
    std::uint8_t block[kV1BlockSize] = {};
    std::size_t got = 0;
    if (!file.Seek(kHeaderSize) || !file.ReadFull(block, sizeof block, &got)) return false;
    if (got < sizeof block) {
        r->warnings.push_back("the version-1 block is cut short (" + std::to_string(got) + " of " +
                              std::to_string(kV1BlockSize) + " bytes); the rest reads as zero");
    }
    r->logoPresent = block[0];
    r->settingsPresent = block[1];
    r->logoLength = Le32(block + 4);
    r->settingsLength = Le32(block + 8);
    r->hasStoredCrc = true;
    r->storedCrc = Le32(block + 16);

    BlockView logo;
    logo.index = 0;
    logo.offset = r->dataOffset;
    logo.length = r->logoLength;
    logo.publicType = 7;
    logo.name = BlockNameOfPublicType(7);
    BlockView settings;
    settings.index = 1;
    settings.offset = std::uint64_t{r->dataOffset} + r->logoLength;
    settings.length = r->settingsLength;
    settings.publicType = 8;
    settings.name = BlockNameOfPublicType(8);
    r->blocks = {logo, settings};

    if (r->dataOffset < kHeaderSize + kV1BlockSize) {
        r->warnings.push_back("the data offset " + std::to_string(r->dataOffset) + " lies inside the " +
                              (r->dataOffset < kHeaderSize ? "header" : "version-1 block"));
    }
    if (!CheckDataArea(file, r)) return false;
    auto beyond = [&](const BlockView& b, bool present) {
        if (present && b.offset + b.length > r->fileSize) {
            r->warnings.push_back("the " + std::string(b.index == 0 ? "logo data" : "printer settings") + " (" +
                                  Bytes(b.length) + " at offset " + std::to_string(b.offset) +
                                  ") extend beyond the end of the file");
        }
    };
    beyond(logo, r->logoPresent != 0);
    beyond(settings, r->settingsPresent != 0);
    if (r->settingsPresent > 1) {
        r->warnings.push_back("the settings-present byte is " + std::to_string(r->settingsPresent) +
                              ": the settings can be read, but a restore sends them only when it is 1");
    }
    return true;
}

}  // namespace

bool InspectBakFile(std::u16string_view path, BakReport* report, std::string* why) {
    *report = BakReport{};
    BakReport& r = *report;
    platform::File file = platform::File::OpenRead(path);
    if (!file) {
        *why = "cannot open the file";
        return false;
    }
    std::uint8_t header[kHeaderSize];
    std::size_t got = 0;
    if (!file.Size(&r.fileSize) || !file.ReadFull(header, sizeof header, &got)) {
        *why = "cannot read the file";
        return false;
    }
    if (got < kHeaderSize) {
        r.errors.push_back("the file has " + Bytes(r.fileSize) + ", fewer than the " + std::to_string(kHeaderSize) +
                           " of a BAK header");
        return true;
    }
    r.hasHeader = true;
    r.dataOffset = static_cast<std::uint16_t>(header[0] | (header[1] << 8));
    r.version = header[2];
    r.model = Text(header + 4, 30);
    r.firmware = Text(header + 36, 30);
    r.date = Text(header + 68, 20);
    r.language = Text(header + 88, 30);
    bool ok = true;
    if (r.version == 2) {
        ok = InspectV2(file, &r);
    } else if (r.version == 1) {
        ok = InspectV1(file, &r);
    } else {
        r.errors.push_back("the format version is " + std::to_string(r.version) + ", not 1 or 2");
    }
    if (!ok) {
        *why = "cannot read the file";
        return false;
    }
    return true;
}

}  // namespace qnu::qnubak
