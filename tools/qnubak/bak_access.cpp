#include "bak_access.h"

#include "bak_inspect.h"
#include "platform/file.h"

// TODO(qnubak): temporary stand-in over the tool's own reader until the file
// classes land; the interface above stays.

namespace qnu::qnubak {

struct ModuleFile::State {
    std::u16string path;
    BakReport report;
};

ModuleFile::ModuleFile() : m_state(new State) {}
ModuleFile::~ModuleFile() = default;

bool ModuleFile::Open(std::u16string_view path) {
    m_state->path = path;
    std::string why;
    return InspectBakFile(path, &m_state->report, &why) && m_state->report.errors.empty();
}

int ModuleFile::Version() const { return m_state->report.version; }

std::uint32_t ModuleFile::BlockCount() const { return static_cast<std::uint32_t>(m_state->report.blocks.size()); }

namespace {
int ReadRange(std::u16string_view path, std::uint64_t offset, std::uint32_t length, ByteString* out) {
    platform::File file = platform::File::OpenRead(path);
    if (!file) return kBakDamaged;
    std::uint64_t size = 0;
    if (!file.Size(&size)) return kBakReadError;
    if (offset + length > size) return kBakShortFile;
    if (!out->resize(length)) return kBakShortFile;
    std::size_t got = 0;
    if (!file.Seek(offset) || !file.ReadFull(out->data(), length, &got) || got != length) return kBakReadError;
    return kBakOk;
}
}  // namespace

int ModuleFile::ReadAt(std::uint32_t index, ByteString* out) {
    out->clear();
    const BakReport& r = m_state->report;
    if (index >= r.blocks.size()) return kBakNotPresent;
    if (r.version == 1 && (index == 0 ? r.logoPresent : r.settingsPresent) == 0) return kBakMarkedAbsent;
    return ReadRange(m_state->path, r.blocks[index].offset, r.blocks[index].length, out);
}

int ModuleFile::Read(int kind, int subId, ByteString* out) {
    out->clear();
    const BakReport& r = m_state->report;
    if (r.version == 1) {
        if (kind == 7) return ReadAt(0, out);
        if (kind == 8) return ReadAt(1, out);
        return kBakNotPresent;
    }
    for (const BlockView& b : r.blocks) {
        if (b.kind == kind && (subId == -1 || b.subId == subId)) return ReadAt(b.index, out);
    }
    return kBakNotPresent;
}

ModuleFile::Entry ModuleFile::EntryAt(std::uint32_t index) const {
    const BakReport& r = m_state->report;
    const BlockView& b = r.blocks.at(index);
    Entry e;
    e.kind = b.kind;
    e.subId = b.subId;
    e.length = b.length;
    e.publicType = b.publicType;
    if (r.version == 1) e.present = (index == 0 ? r.logoPresent : r.settingsPresent) != 0;
    return e;
}

std::string ModuleFile::Model() const { return m_state->report.model; }

int SaveVersion2(std::u16string_view path, const NewHeader& header, const std::vector<NewBlock>& blocks) {
    std::string data;
    for (const NewBlock& b : blocks) data += b.bytes;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    crc = data.empty() ? 0xFFFFFFFFu : crc ^ 0xFFFFFFFFu;
    std::string image(120, '\0');
    std::size_t dataOffset = 124 + 6 * (blocks.size() + 1);
    image[0] = static_cast<char>(dataOffset & 0xFF);
    image[1] = static_cast<char>(dataOffset >> 8);
    image[2] = 2;
    image.replace(4, header.model.size(), header.model);
    image.replace(36, header.firmware.size(), header.firmware);
    image.replace(68, header.date.size(), header.date);
    image.replace(88, header.language.size(), header.language);
    auto le32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) image.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    for (const NewBlock& b : blocks) {
        image.push_back(static_cast<char>(b.kind));
        image.push_back(static_cast<char>(b.subId));
        le32(static_cast<std::uint32_t>(b.bytes.size()));
    }
    image.append(6, '\0');
    le32(crc);
    image += data;
    switch (platform::WriteFileAtomically(path, image.data(), image.size())) {
    case platform::SaveResult::Ok: return kBakOk;
    case platform::SaveResult::CreateFailed: return kBakDamaged;
    default: return kBakWriteError;
    }
}

std::string BakCodeText(int code) {
    switch (code) {
    case kBakOk: return "success";
    case kBakShortFile: return "the file is shorter than the block";
    case kBakCannotOpen: return "the file cannot be opened";
    case kBakReadError: return "the file cannot be read";
    case kBakDamaged: return "the file cannot be opened or created";
    case kBakNotPresent: return "no such block";
    case kBakMarkedAbsent: return "the block is marked absent";
    case kBakWriteError: return "the file cannot be written";
    default: return "error " + std::to_string(code);
    }
}

}  // namespace qnu::qnubak
