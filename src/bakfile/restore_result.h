// RestoreResult: what a restore tells its caller beside its code, so that a
// failure can say which part of the file the printer did not take, how it
// went wrong, and how many parts of the file the printer has taken (they stay
// applied: there is no rollback). The restore procedures fill it; the file
// objects keep the one of their last Restore.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qnu::procedures {

// A part of a backup file as a technician names it.
enum class RestorePart : std::uint8_t {
    None,  // no part failed, or the failure was not in sending one
    PrinterSettings,
    NetworkSettings,
    Logo,
    Certificates,
    WebContents,
};

// How the printer did not take a part.
enum class RestoreFault : std::uint8_t {
    None,
    Refused,         // the printer answered that it does not take it
    NoAnswer,        // nothing (or no complete answer) within the wait
    ConnectionLost,  // the engine lost the connection, or ended the write
    Busy,            // the printer still answered busy at the end of the wait
    NotConnected,    // no connection to the printer before the first block: nothing was sent
};

// Why a restore stopped at the file itself, before anything was sent.
enum class RestoreFileProblem : std::uint8_t {
    None,
    NotReadInFull,  // the file (its table or a block) could not be read, or no longer opens
    BlockTooLarge,  // a printer-settings block is larger than the module sends
};

// The check after a restore that succeeded: the printer read again and
// compared with the file (procedures/read_back.h).
enum class ReadBackState : std::uint8_t { NotRun, Holds, Differs, NotChecked };
enum class NotCheckedWhy : std::uint8_t { None, TurnedOff, PrinterNotAnswering, HostNotRefreshed, FileUnreadable };

struct ReadBackRecord {
    ReadBackState state = ReadBackState::NotRun;
    NotCheckedWhy why = NotCheckedWhy::None;
    bool documentUnchanged = false;      // differs, the host's document the one of before the restore
    std::vector<std::string> differing;  // the paths of the JSON settings that differ, in path order
    bool deviceSettingsDiffer = false;   // the printer's own settings are not the file's bytes
    bool logosDiffer = false;
    bool othersDiffer = false;  // certificates, web contents or the other modules' data
};

struct RestoreResult {
    RestorePart failedPart = RestorePart::None;
    RestoreFault fault = RestoreFault::None;
    int failedIndex = -1;  // table index of the failed part (version 1: 0 logo data, 1 printer settings)
    int partsTaken = 0;    // parts the printer took during the restore
    int partsTotal = 0;    // parts the restore had to send
    RestoreFileProblem fileProblem = RestoreFileProblem::None;  // then nothing was sent
    ReadBackRecord readBack;  // filled by the Restore command after a success
    std::uint32_t takenParts = 0;  // a bit (1 << part) for each part of which the printer took a block

    bool HasFailedPart() const noexcept { return failedPart != RestorePart::None; }
    bool Took(RestorePart part) const noexcept { return (takenParts >> static_cast<unsigned>(part)) & 1u; }
    void NoteTaken(RestorePart part) noexcept {
        ++partsTaken;
        takenParts |= 1u << static_cast<unsigned>(part);
    }
};

}  // namespace qnu::procedures
