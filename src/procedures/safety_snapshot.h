// The safety snapshot before a restore: a backup of the printer as it is now,
// with every content the printer offers, saved into the snapshot folder,
// reopened through the backup-file manager (CRC checked) before the restore
// may begin, and the folder kept to its newest snapshots. The Restore command
// takes one on its worker thread and offers it back when the restore fails
// after the printer took a block.
//
//   SnapshotSources sources{...};                       // as the Backup command sets its file up
//   SnapshotOutcome taken = TakeSnapshot(folder, sources);
//   if (taken.step == SnapshotStep::Done) ... taken.path ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_interface/host_interface.h"
#include "platform/clock.h"
#include "qnu/bak_file.h"

namespace qnu::procedures {

// Beside the module's settings file.
inline constexpr std::u16string_view kSnapshotFolderName = u"Snapshots";
inline constexpr std::u16string_view kSnapshotSuffix = u"_before-restore";
inline constexpr std::size_t kSnapshotsKept = 10;

// What the backup of a snapshot gathers from: the sources the Backup command
// hands its file object, with printer settings and web contents on.
struct SnapshotSources {
    host::IHostDocument* printerSettings = nullptr;
    host::IHostDocument* supplementary = nullptr;
    std::intptr_t pluginTable = 0;
    host::WindowHandle hostWindow = nullptr;
    std::u16string logoFile;          // the stored logos as a logo file; empty: none
    std::intptr_t certificates = -1;  // the certificate selection of the Backup command
    std::string fallbackModel;        // the capability reader's model name
    BakProgressCallback callback = nullptr;
    std::intptr_t userValue = 0;
    int progressStart = 0;
    int progressEnd = 0;
};

// Where a snapshot stopped.
enum class SnapshotStep { Folder, Backup, Save, Check, Done };

struct SnapshotOutcome {
    SnapshotStep step = SnapshotStep::Folder;
    int code = 0;         // the failing step's code (backup, save or open)
    std::u16string path;  // the snapshot, once saved
};

// "<model>_<yyyymmddhhmm>_before-restore.BAK"; characters a Windows file name
// cannot hold become "_", an empty model "printer". A second snapshot in the
// same minute gets "(2)", "(3)" … before ".BAK" (see UniqueSnapshotPath).
std::u16string SnapshotFileName(std::u16string_view model, const platform::LocalTime& time);

// Creates `folder` when missing, backs the printer up, saves the snapshot
// under a name no earlier snapshot has, reopens it with a backup-file manager
// and keeps only the newest kSnapshotsKept snapshots of the folder.
SnapshotOutcome TakeSnapshot(std::u16string_view folder, const SnapshotSources& sources) noexcept;

// Removes all but the newest `keep` snapshots in `folder` (by the time in
// their names, then their number), never the one named like the file
// `spare`. Other files stay.
void PruneSnapshots(std::u16string_view folder, std::size_t keep, std::u16string_view spare = {}) noexcept;

// The snapshot names of `folder`, newest first.
std::vector<std::u16string> SnapshotNames(std::u16string_view folder);

}  // namespace qnu::procedures
