// BackupResult: what a backup tells its caller beside its code, so that a
// failure can say which part of the backup could not be gathered (or that the
// file could not be saved), and how. The backup procedure fills it, the file
// object keeps the one of its last Backup, and the backup command adds what
// went wrong around it (the host's stored logos, the save).
#pragma once

#include <cstdint>
#include <string>

namespace qnu::procedures {

// A part of a backup as a technician names it.
enum class BackupPart : std::uint8_t {
    None,  // nothing failed
    Logo,
    StoredLogos,      // the logo file the host hands over
    SiblingData,      // the further data of the sibling modules
    PrinterSettings,  // the printer's settings from the host's documents
    WebContents,
    HostData,  // the host's further data
    Certificates,
    NetworkSettings,
    SiblingSettings,  // the settings blocks of the sibling modules
    FurtherSettings,
    File,  // the backup file itself: completing or saving it
};

// How it went wrong.
enum class BackupFault : std::uint8_t {
    None,
    Unreachable,     // the source answered that the printer could not be reached in time (-7)
    Answered,        // the source answered another failing code (`answer`)
    NeverDelivered,  // a sibling kept announcing empty certificates
    TooLarge,        // larger than the memory or a backup file allows
    CannotOpen,      // the logo file cannot be opened
    NotALogo,        // the logo file is no logo file
    ReadFailed,      // the logo file cannot be read in full
    CannotCreate,    // the backup file cannot be created or replaced
    WriteFailed,     // writing the backup file failed
};

// Who gave the failing answer.
enum class BackupSource : std::uint8_t {
    None,
    Host,     // the host (its documents, its data sources, message 1524)
    Sibling,  // a sibling module; `sibling` is its name (may be empty)
};

struct BackupResult {
    BackupPart failedPart = BackupPart::None;
    BackupFault fault = BackupFault::None;
    BackupSource source = BackupSource::None;
    int answer = 0;          // the source's answer, when it gave one
    std::u16string sibling;  // the sibling module's name, as the host lists it
    std::u16string path;     // the logo file or the backup file the failure is about

    bool HasFailedPart() const noexcept { return failedPart != BackupPart::None; }
};

}  // namespace qnu::procedures
