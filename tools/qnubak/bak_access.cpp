#include "bak_access.h"

#include "bak_inspect.h"
#include "platform/file.h"

namespace qnu::qnubak {

ModuleFile::Opened ModuleFile::Open(std::u16string_view path, std::string* why) {
    m_file = nullptr;
    m_object = nullptr;
    {
        // The manager tells no reasons; an unreadable file is an I/O error, not a damaged one.
        platform::File probe = platform::File::OpenRead(path);
        std::uint64_t size = 0;
        std::uint8_t byte = 0;
        std::size_t got = 0;
        if (!probe) {
            *why = "cannot open the file";
            return Opened::CannotRead;
        }
        if (!probe.Size(&size) || !probe.Read(&byte, 1, &got)) {
            *why = "cannot read the file";
            return Opened::CannotRead;
        }
    }
    m_file = m_manager.Open(path);
    const CBakFileV1* v1 = m_manager.V1();
    const CBakFileV2* v2 = m_manager.V2();
    const bool isV1 = v1 && (m_file == v1 || (!m_file && v2 && v2->Version() == 1));
    m_object = isV1 ? static_cast<const CBakFile*>(v1) : v2;
    return m_file ? Opened::Yes : Opened::No;
}

const CBakFile* ModuleFile::Object() const {
    return m_object;
}

std::uint32_t ModuleFile::BlockCount() const {
    if (!m_file) return 0;
    if (m_object == m_manager.V1()) return 2;
    const auto& table = m_manager.V2()->Table();
    return static_cast<std::uint32_t>(table.empty() ? 0 : table.size() - 1);
}

ModuleFile::Entry ModuleFile::EntryAt(std::uint32_t index) const {
    Entry e;
    if (m_object == m_manager.V1()) {
        const CBakFileV1& v1 = *m_manager.V1();
        e.length = index == 0 ? v1.LogoLength() : v1.SettingsLength();
        e.publicType = index == 0 ? bak::kTypeLogo : bak::kTypePrinterSettings;
        e.present = (index == 0 ? v1.LogoPresent() : v1.SettingsPresent()) != 0;
        return e;
    }
    const ContentEntry& entry = m_manager.V2()->Table().at(index);
    e.kind = entry.m_kind;
    e.subId = entry.m_subId;
    e.length = entry.m_length;
    e.publicType = PublicTypeOfKind(entry.m_kind);
    return e;
}

int ModuleFile::ReadAt(std::uint32_t index, ByteString* out) {
    out->clear();
    if (!m_file || index >= BlockCount()) return bak::kErrNotSupported;
    if (m_object == m_manager.V1()) {
        return m_file->ReadContent(index == 0 ? bak::kTypeLogo : bak::kTypePrinterSettings, bak::kAnySubId,
                                   *out);
    }
    return m_manager.V2()->ReadContentAt(static_cast<int>(index), *out);
}

int ModuleFile::Read(int kind, int subId, ByteString* out) {
    out->clear();
    if (!m_file) return bak::kErrNotSupported;
    return m_file->ReadContent(kind, subId, *out);
}

std::string ModuleFile::Model() const {
    return m_object ? m_object->HeaderText(bak::kFieldModel) : std::string();
}

int SaveVersion2(std::u16string_view path, const NewHeader& header, const std::vector<NewBlock>& blocks) {
    CBakFileV2 file;
    file.ClearImage();
    for (const NewBlock& b : blocks) {
        if (!file.AddBlock(b.kind, b.subId, ByteString(b.bytes))) return bak::kErrBadArgument;
    }
    if (!file.CompleteImage(header.model, header.firmware, header.language)) return bak::kErrBadArgument;
    // The backup stamps the time of the backup; a manifest may name its own.
    if (!header.date.empty()) {
        int code = file.SetHeaderField(bak::kFieldDate, 0, ByteString(header.date));
        if (code != bak::kOk) return code;
    }
    return file.Save(path);
}

std::string BakCodeText(int code) {
    switch (code) {
        case bak::kOk:
            return "success";
        case bak::kErrBadArgument:
            return "the file is shorter than the block";
        case bak::kErrOpenFailed:
            return "the file cannot be opened";
        case bak::kErrReadFailed:
            return "the file cannot be read";
        case bak::kErrDamagedFile:
            return "the file cannot be opened, or it changed since it was checked";
        case bak::kErrNotSupported:
            return "no such block";
        case bak::kErrContentAbsent:
            return "the block is marked absent";
        case bak::kErrWriteFailed:
            return "the file cannot be written";
        default:
            return "error " + std::to_string(code);
    }
}

}  // namespace qnu::qnubak
