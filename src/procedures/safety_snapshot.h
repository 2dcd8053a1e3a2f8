// The safety snapshot before a restore: a backup of the printer as it is now,
// with every content the printer offers, saved into the snapshot folder,
// reopened through the backup-file manager (CRC checked) before the restore
// may begin, and the folder kept to each printer's newest snapshots. The
// Restore command fixes the sources on the user-interface thread, takes the
// snapshot on its worker thread and offers it back when the restore fails
// after the printer took a block.
//
//   SnapshotSources sources = ...;                      // on the user-interface thread
//   SnapshotOutcome taken = TakeSnapshot(folder, sources, storedLogos, progress, restoring);
//   if (taken.step == SnapshotStep::Done) ... taken.record ...
//   if (IsSnapshotAsWritten(taken.record)) ... put it back ...
//
// The folder holds a record of the snapshots the module wrote (name, size,
// CRC, model, printer, file identity); pruning removes only files that are
// still exactly one of those, never through a link, never the file being
// restored. A file the module did not record is never removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_interface/host_interface.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "qnu/bak_file.h"

namespace qnu {
class CBakFileV2;
}

namespace qnu::procedures {

// Beside the module's settings file.
inline constexpr std::u16string_view kSnapshotFolderName = u"Snapshots";
inline constexpr std::u16string_view kSnapshotSuffix = u"_before-restore";
// The module's record of its snapshots, inside the snapshot folder.
inline constexpr std::u16string_view kSnapshotRecordName = u"Snapshots.txt";
// Per printer.
inline constexpr std::size_t kSnapshotsKept = 10;

// What a gather of the printer reads from: the sources the Backup command
// hands its file object, with printer settings and web contents on. Fixed on
// the user-interface thread before the worker starts; nothing in it is read
// from the screen's controls later.
struct SnapshotSources {
    host::IHostDocument* printerSettings = nullptr;
    host::IHostDocument* supplementary = nullptr;
    std::intptr_t pluginTable = 0;
    host::WindowHandle hostWindow = nullptr;
    std::intptr_t certificates = -1;  // the certificate selection of the Backup command
    std::string fallbackModel;        // the capability reader's model name
    // The connection address: tells printers apart that have no serial number.
    std::string address;
};

// The progress range of a gather on the worker's progress callback.
struct GatherProgress {
    BakProgressCallback callback = nullptr;
    std::intptr_t userValue = 0;
    int start = 0;
    int end = 0;
};

// Gathers a fresh backup of the printer into `into`'s image (its blocks, end
// marker, CRC and header), as the Backup command gathers it, but without the
// pauses that only pace its progress display. `storedLogos`: the printer's
// stored logos as the host handed them out (a logo file); empty: none. Runs on
// a worker thread that already holds the engine; sends the printer nothing and
// saves nothing. 0, or the backup's code (into.LastBackupResult() says which
// part failed).
[[nodiscard]] int GatherPrinter(CBakFileV2& into, const SnapshotSources& sources,
                                std::u16string_view storedLogos, const GatherProgress& progress) noexcept;

// Which printer a snapshot is kept for: "<model>/<serial number>" when the
// printer-settings document gives a serial number, else "<model>@<address>".
std::string PrinterKey(std::string_view model, std::string_view serial, std::string_view address);

// What the module wrote: enough to know the file again later.
struct SnapshotRecord {
    std::u16string path;  // folder and name
    std::uint64_t size = 0;
    std::uint32_t crc = 0;  // CRC-32 of the whole file
    std::string model;      // the model the file records
    std::string printer;    // PrinterKey
    platform::FileIdentity identity;
};

// Where a snapshot stopped.
enum class SnapshotStep { Folder, Backup, Save, Check, Done };

// How the printer's stored logos went into the snapshot.
enum class SnapshotLogos { Saved, NoneGiven, Unreadable };

struct SnapshotOutcome {
    SnapshotStep step = SnapshotStep::Folder;
    int code = 0;           // the failing step's code (backup, save or open)
    SnapshotRecord record;  // path once saved; all of it once Done
    SnapshotLogos logos = SnapshotLogos::NoneGiven;
};

// "<model>[_<tag>]_<yyyymmddhhmm>_before-restore.BAK", the tag naming the
// printer (its serial number or address); characters a Windows file name
// cannot hold become "_", an empty model "printer". A second snapshot in the
// same minute gets "(2)", "(3)" … before ".BAK".
std::u16string SnapshotFileName(std::u16string_view model, std::u16string_view tag,
                                const platform::LocalTime& time);

// Creates `folder` when missing (refused when it is a link), gathers the
// printer, saves the snapshot under a name no file has, reopens it with a
// backup-file manager, records it and keeps only the newest kSnapshotsKept
// snapshots of the same printer, never removing `restoring` (the file the
// restore reads). Stored logos that cannot be read are left out of the
// snapshot (logos Unreadable) rather than failing it.
SnapshotOutcome TakeSnapshot(std::u16string_view folder, const SnapshotSources& sources,
                             std::u16string_view storedLogos, const GatherProgress& progress,
                             std::u16string_view restoring = {}) noexcept;

// True while `record.path` is still exactly the snapshot the module wrote: no
// link, the same file, size, CRC and model. Check before a put-back sends it
// and before a message names its path.
[[nodiscard]] bool IsSnapshotAsWritten(const SnapshotRecord& record) noexcept;

// Removes all but the newest `keep` recorded snapshots of `printer` in
// `folder`, each only while IsSnapshotAsWritten, never `spare` (by path or
// identity), never through a linked folder. Records of files that are gone or
// changed are dropped (those files stay).
void PruneSnapshots(std::u16string_view folder, std::string_view printer, std::size_t keep,
                    std::u16string_view spare = {}) noexcept;

// The snapshots recorded in `folder` that are still as written, newest first.
std::vector<SnapshotRecord> RecordedSnapshots(std::u16string_view folder);
// Their names.
std::vector<std::u16string> SnapshotNames(std::u16string_view folder);

}  // namespace qnu::procedures
