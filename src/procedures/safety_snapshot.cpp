#include "procedures/safety_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "contents/backup_contents.h"
#include "device/document_values.h"
#include "platform/text.h"
#include "procedures/backup.h"
#include "procedures/file_procedures.h"

namespace qnu::procedures {
namespace {

constexpr std::u16string_view kExtension = u".BAK";
// Same-minute snapshots are numbered; beyond this many the minute is full.
constexpr int kMaxNumber = 999;
// A record longer than this is not the module's: it is ignored.
constexpr std::size_t kMaxRecordBytes = 1 << 20;
constexpr std::size_t kCrcPiece = 1 << 20;

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path += u'\\';
    return path + std::u16string(name);
}

std::u16string_view NameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Characters a Windows file name cannot hold become "_".
std::u16string FitForFileName(std::u16string_view text) {
    std::u16string name;
    for (char16_t c : text) {
        const bool unfit = c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' ||
                           c == u'"' || c == u'<' || c == u'>' || c == u'|';
        name.push_back(unfit ? u'_' : c);
    }
    return name;
}

// A record field holds no tab or line break.
std::string FitForRecord(std::string_view text) {
    std::string field(text);
    for (char& c : field)
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    return field;
}

// The first of name, name(2), name(3) … at which nothing stands.
std::optional<std::u16string> UniqueSnapshotPath(std::u16string_view folder, const std::u16string& name) {
    const std::u16string stem = name.substr(0, name.size() - kExtension.size());
    for (int n = 1; n <= kMaxNumber; ++n) {
        const std::u16string candidate =
            n == 1 ? name : stem + u"(" + Utf8ToWide(std::to_string(n)) + u")" + std::u16string(kExtension);
        const std::u16string path = Join(folder, candidate);
        if (!platform::PathExists(path) && !platform::IsLink(path)) return path;
    }
    return std::nullopt;
}

// Size and CRC-32 of the whole file at `path`, read through no link.
bool MeasureFile(std::u16string_view path, std::uint64_t& size, std::uint32_t& crc) {
    if (platform::IsLink(path)) return false;
    platform::File file = platform::File::OpenRead(path);
    if (!file || !file.Size(&size)) return false;
    std::vector<unsigned char> piece(kCrcPiece);
    std::uint64_t read = 0;
    crc = 0;
    for (;;) {
        std::size_t got = 0;
        if (!file.Read(piece.data(), piece.size(), &got)) return false;
        if (got == 0) break;
        crc = Crc32(piece.data(), got, crc);
        read += got;
    }
    return read == size;
}

std::string ModelOf(CBakFileV2& file) {
    ByteString model;
    (void)file.GetProperty(bak::kFieldModel, 0, model);
    return std::string(model.view().substr(0, model.view().find('\0')));
}

// One line per snapshot, oldest first:
// name, size, CRC (hex), model, printer, volume, file index, by tabs.
std::string RecordLine(const SnapshotRecord& r) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\t%llu\t%08x\t", static_cast<unsigned long long>(r.size),
                  static_cast<unsigned>(r.crc));
    char identity[64];
    std::snprintf(identity, sizeof identity, "\t%llu\t%llu\n",
                  static_cast<unsigned long long>(r.identity.volume),
                  static_cast<unsigned long long>(r.identity.index));
    return WideToUtf8(NameOf(r.path)) + numbers + FitForRecord(r.model) + "\t" + FitForRecord(r.printer) +
           identity;
}

std::optional<std::uint64_t> Number(std::string_view text, int base) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || digit >= base) return std::nullopt;
        const std::uint64_t next = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (next / static_cast<std::uint64_t>(base) != n) return std::nullopt;
        n = next;
    }
    return n;
}

std::optional<SnapshotRecord> ParseLine(std::u16string_view folder, std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (fields.size() != 7) return std::nullopt;
    const std::u16string name = Utf8ToWide(fields[0]);
    const auto size = Number(fields[1], 10);
    const auto crc = Number(fields[2], 16);
    const auto volume = Number(fields[5], 10);
    const auto index = Number(fields[6], 10);
    // A name, never a path: the record cannot point outside the folder.
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." ||
        name == u".." || !size || !crc || *crc > 0xFFFFFFFFu || !volume || !index)
        return std::nullopt;
    SnapshotRecord r;
    r.path = Join(folder, name);
    r.size = *size;
    r.crc = static_cast<std::uint32_t>(*crc);
    r.model = std::string(fields[3]);
    r.printer = std::string(fields[4]);
    r.identity = {*volume, *index};
    return r;
}

std::vector<SnapshotRecord> ReadRecord(std::u16string_view folder) {
    std::vector<SnapshotRecord> records;
    const std::u16string path = Join(folder, kSnapshotRecordName);
    if (platform::IsLink(path)) return records;
    platform::File file = platform::File::OpenRead(path);
    std::uint64_t size = 0;
    if (!file || !file.Size(&size) || size > kMaxRecordBytes) return records;
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t got = 0;
    if (!file.ReadFull(text.data(), text.size(), &got)) return records;
    text.resize(got);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (auto r = ParseLine(folder, std::string_view(text).substr(start, end - start)))
            records.push_back(std::move(*r));
        start = end + 1;
    }
    return records;
}

bool WriteRecord(std::u16string_view folder, const std::vector<SnapshotRecord>& records) {
    std::string text;
    for (const SnapshotRecord& r : records) text += RecordLine(r);
    return platform::WriteFileAtomically(Join(folder, kSnapshotRecordName), text.data(), text.size()) ==
           platform::SaveResult::Ok;
}

bool SameFile(std::u16string_view a, std::u16string_view b) {
    if (a.empty() || b.empty()) return false;
    if (EqualsIgnoringAsciiCase(a, b)) return true;
    const auto ia = platform::IdentityOf(a);
    const auto ib = platform::IdentityOf(b);
    return ia && ib && *ia == *ib;
}

// What stands at a record's name now. Unreadable: the same file, but it cannot
// be read now (another program holds it); it stays recorded.
enum class Verdict { AsWritten, Changed, Unreadable };
Verdict Check(const SnapshotRecord& record) noexcept {
    try {
        if (record.path.empty() || platform::IsLink(record.path)) return Verdict::Changed;
        const auto identity = platform::IdentityOf(record.path);
        if (!identity) return platform::PathExists(record.path) ? Verdict::Unreadable : Verdict::Changed;
        if (!(*identity == record.identity)) return Verdict::Changed;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
        if (!MeasureFile(record.path, size, crc)) return Verdict::Unreadable;
        if (size != record.size || crc != record.crc) return Verdict::Changed;
        CBakFileV2 file;
        return file.Open(record.path) == bak::kOk && ModelOf(file) == record.model ? Verdict::AsWritten
                                                                                   : Verdict::Changed;
    } catch (...) {
        return Verdict::Unreadable;
    }
}

// A folder the snapshots may live in: a real folder, not a link to another.
bool UsableFolder(std::u16string_view folder) {
    if (folder.empty() || platform::IsLink(folder)) return false;
    return platform::DirectoryExists(folder) || platform::CreateDirectoryOne(folder);
}

}  // namespace

int GatherPrinter(CBakFileV2& file, const SnapshotSources& s, std::u16string_view storedLogos,
                  const GatherProgress& progress) noexcept {
    try {
        const std::u16string logos(storedLogos);
        file.SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(s.printerSettings));
        file.SetProperty(bak::kPropLogoPath, reinterpret_cast<std::intptr_t>(logos.c_str()));
        file.SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(s.supplementary));
        file.SetProperty(bak::kPropPrinterSettingsOn, 1);
        file.SetProperty(bak::kPropWebContents, 1);
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(s.hostWindow));
        file.SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(progress.callback));
        file.SetProperty(bak::kPropUserValue, progress.userValue);
        file.SetProperty(bak::kPropProgressStart, progress.start);
        file.SetProperty(bak::kPropProgressEnd, progress.end);
        file.SetProperty(bak::kPropCertificates, s.certificates);
        file.SetProperty(bak::kPropFallbackModel, reinterpret_cast<std::intptr_t>(s.fallbackModel.c_str()));
        file.SetProperty(bak::kPropPluginTable, s.pluginTable);
        return BackupV2(file, BackupPace::Unpaced);
    } catch (...) {
        return kErrBackupSource;
    }
}

std::string PrinterKey(std::string_view model, std::string_view serial, std::string_view address) {
    return std::string(model) + (serial.empty() ? "@" + std::string(address) : "/" + std::string(serial));
}

std::u16string SnapshotFileName(std::u16string_view model, std::u16string_view tag,
                                const platform::LocalTime& time) {
    std::u16string name = FitForFileName(model);
    // Trailing dots and spaces vanish from Windows file names; "." and ".." name folders.
    while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    if (name.empty()) name = u"printer";
    // A serial number or address, not a path's worth of text.
    constexpr std::size_t kMaxTag = 40;
    std::u16string fitTag = FitForFileName(tag.substr(0, kMaxTag));
    while (!fitTag.empty() && (fitTag.back() == u'.' || fitTag.back() == u' ')) fitTag.pop_back();
    if (!fitTag.empty()) name += u"_" + fitTag;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d%02d%02d", time.year % 10000, time.month % 100,
                  time.day % 100, time.hour % 100, time.minute % 100);
    return name + Utf8ToWide(stamp) + std::u16string(kSnapshotSuffix) + std::u16string(kExtension);
}

bool IsSnapshotAsWritten(const SnapshotRecord& record) noexcept {
    return Check(record) == Verdict::AsWritten;
}

std::vector<SnapshotRecord> RecordedSnapshots(std::u16string_view folder) {
    std::vector<SnapshotRecord> present;
    if (platform::IsLink(folder)) return present;
    for (SnapshotRecord& r : ReadRecord(folder))
        if (IsSnapshotAsWritten(r)) present.push_back(std::move(r));
    std::reverse(present.begin(), present.end());
    return present;
}

std::vector<std::u16string> SnapshotNames(std::u16string_view folder) {
    std::vector<std::u16string> names;
    for (const SnapshotRecord& r : RecordedSnapshots(folder)) names.emplace_back(NameOf(r.path));
    return names;
}

void PruneSnapshots(std::u16string_view folder, std::string_view printer, std::size_t keep,
                    std::u16string_view spare) noexcept {
    try {
        if (platform::IsLink(folder)) return;
        const std::vector<SnapshotRecord> records = ReadRecord(folder);
        std::size_t newer = 0;  // of this printer, from the newest back
        std::vector<bool> stays(records.size(), true);
        for (std::size_t i = records.size(); i-- > 0;) {
            const SnapshotRecord& r = records[i];
            if (r.printer != printer) continue;
            const Verdict verdict = Check(r);
            if (verdict == Verdict::Changed) {
                stays[i] = false;  // not ours any more: forgotten, never removed
                continue;
            }
            if (newer++ < keep || verdict != Verdict::AsWritten || SameFile(r.path, spare)) continue;
            // Checked again just before: nothing may have taken the name meanwhile.
            if (!platform::IsLink(r.path) && platform::RemoveFile(r.path)) stays[i] = false;
        }
        std::vector<SnapshotRecord> kept;
        for (std::size_t i = 0; i < records.size(); ++i)
            if (stays[i]) kept.push_back(records[i]);
        if (kept.size() != records.size()) (void)WriteRecord(folder, kept);
    } catch (...) {
        // Out of memory: the older snapshots stay until the next one.
    }
}

SnapshotOutcome TakeSnapshot(std::u16string_view folder, const SnapshotSources& s,
                             std::u16string_view storedLogos, const GatherProgress& progress,
                             std::u16string_view restoring) noexcept {
    SnapshotOutcome out;
    try {
        if (!UsableFolder(folder)) return out;

        out.step = SnapshotStep::Backup;
        CBakFileV2 file(&FileProcedures());
        out.code = GatherPrinter(file, s, storedLogos, progress);
        out.logos = storedLogos.empty() ? SnapshotLogos::NoneGiven : SnapshotLogos::Saved;
        if (out.code != bak::kOk && !storedLogos.empty() &&
            file.LastBackupResult().failedPart == BackupPart::Logo) {
            // Better a snapshot without the logos (which the technician is
            // told) than none at all.
            out.logos = SnapshotLogos::Unreadable;
            out.code = GatherPrinter(file, s, {}, progress);
        }
        if (out.code != bak::kOk) return out;

        // Named by the model the snapshot records, which the restore's model rule reads.
        out.step = SnapshotStep::Save;
        SnapshotRecord& record = out.record;
        record.model = ModelOf(file);
        std::string serial;
        (void)device::ReadDocumentValue(s.printerSettings, device::kPathSerialNo, serial);
        record.printer = PrinterKey(record.model, serial, s.address);
        const std::u16string tag = Utf8ToWide(serial.empty() ? s.address : serial);
        const auto path =
            UniqueSnapshotPath(folder, SnapshotFileName(Utf8ToWide(record.model), tag, platform::LocalNow()));
        if (!path) {
            out.code = bak::kErrDamagedFile;
            return out;
        }
        // A name of our own making: a link planted there is replaced, not followed.
        out.code = file.Save(*path, platform::AtLink::Replace);
        if (out.code != bak::kOk) return out;
        record.path = *path;

        out.step = SnapshotStep::Check;
        CBakFileManager manager(&FileProcedures());
        IBakFile* reopened = manager.Open(std::u16string_view(*path));
        const auto identity = platform::IdentityOf(*path);
        if (!reopened || reopened != manager.V2() || manager.V2()->Table() != file.Table() || !identity ||
            !MeasureFile(*path, record.size, record.crc)) {
            out.code = bak::kErrDamagedFile;
            return out;
        }
        record.identity = *identity;

        std::vector<SnapshotRecord> records = ReadRecord(folder);
        records.push_back(record);
        if (!WriteRecord(folder, records)) {
            // Unrecorded, it would never be pruned: it is not taken.
            (void)platform::RemoveFile(*path);
            record.path.clear();
            out.step = SnapshotStep::Save;
            out.code = bak::kErrDamagedFile;
            return out;
        }

        PruneSnapshots(folder, record.printer, kSnapshotsKept, restoring);
        out.step = SnapshotStep::Done;
        out.code = bak::kOk;
    } catch (...) {
        out.code = bak::kErrDamagedFile;
    }
    return out;
}

}  // namespace qnu::procedures
