// RestoreSession: one restore of the Restore command, on its worker thread,
// from the request the screen fixed on the user-interface thread to the
// report the screen turns into its last message. Its steps, in order:
//
//   check the file     the restore's own refusals, before anything else
//   authenticate       the administrator password (when the printer checks it)
//   snapshot           the safety snapshot (or the user's word to go on without)
//   restore            the connection checked, then every block of the file
//   after the restore  the printer's restart waited for; CheckRestored runs then
//   put-back decision  after a failure the printer took parts of: the question,
//                      then the printer waited for, the snapshot checked to be
//                      the one written, and sent with the password the printer
//                      holds now
//
// What needs the screen (dialogs, message boxes, the host's waits) the
// session asks of its RestoreSessionHost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bakfile/bak_file_manager.h"
#include "bakfile/restore_result.h"
#include "host_interface/host_interface.h"
#include "procedures/safety_snapshot.h"
#include "qnu/bak_file.h"

namespace qnu::procedures {

// What a restore is asked to do, fixed before the worker starts.
struct RestoreRequest {
    std::u16string file;
    bool passwordCheck = true;  // the printer checks the administrator password
    bool snapshotWanted = true;
    host::ICommEngine* engine = nullptr;
    host::IHostDocument* printerSettings = nullptr;
    BakProgressCallback callback = nullptr;
    std::intptr_t userValue = 0;
    int progressStart = 0;        // the restore's share of the progress bar
    int snapshotProgressEnd = 0;  // where the restore starts after a snapshot
    int progressEnd = 0;
};

enum class RestoreEnd : std::uint8_t {
    Cancelled,           // the user ended it before anything was sent
    WrongPassword,       // the administrator authentication failed
    Restored,            // every part taken (printerBack says whether it came back)
    NotConfirmed,        // the printer did not confirm the network settings
    Failed,              // the printer took nothing of the file
    PartlyRestored,      // failed after the printer took parts; not put back
    PutBack,             // failed; the snapshot was put back whole and the printer is back
    PutBackNotBack,      // failed; the snapshot was put back whole, the printer has not come back
    PutBackNotConfirmed, // failed; the printer did not confirm the put-back's network settings
    PutBackFailed,       // failed, and the put-back failed too (or was not sent)
};

// Why a put-back did not send the snapshot.
enum class PutBackRefusal : std::uint8_t {
    None,
    SnapshotReplaced,  // the file is no longer the snapshot written (or is gone)
    PrinterNotBack,    // the printer was not ready again after the failed restore
};

struct RestoreReport {
    RestoreEnd end = RestoreEnd::Cancelled;
    int code = 0;            // the restore's code (of IBakFile::Restore)
    RestoreResult restore;   // what the restore took, which part failed how
    RestoreResult putBack;   // the same of the put-back, when one was sent
    PutBackRefusal putBackRefusal = PutBackRefusal::None;
    bool printerBack = true;  // the wait after the last restore or put-back found the printer ready
    SnapshotRecord snapshot;

    // The put-back failed after the printer took part of the snapshot.
    bool PutBackStoppedPartway() const noexcept { return end == RestoreEnd::PutBackFailed && putBack.partsTaken > 0; }
};

enum class Authentication : std::uint8_t { Ok, Cancelled, Refused };

// What the session asks of the screen. Called on the worker thread.
class RestoreSessionHost {
public:
    // The administrator password: Ok with its container in `password`.
    virtual Authentication Authenticate(std::string& password) = 0;
    // Takes the safety snapshot before `restoring` is sent: true with its
    // record (path empty: none, the user chose to go on); false when the user
    // will not restore without one.
    virtual bool TakeSnapshot(const IBakFile* restoring, SnapshotRecord& record) = 0;
    // True when the connection to the printer is good now (the engine claimed).
    virtual bool ConnectionGood() = 0;
    // The printer took the file's new administrator password `password`.
    virtual void PrinterTookPassword(std::string_view password) = 0;
    // Waits after a restore (or a failed one) for the printer's restart, when
    // it restarts; `settle` first waits the settle phase a restore that went
    // through makes. True when the printer is ready.
    virtual bool WaitForPrinter(BakProgressCallback callback, bool settle) = 0;
    // After a restore the printer took whole and came back from: the place of
    // a check of what the printer now holds.
    virtual void CheckRestored(RestoreReport& report) { (void)report; }
    // After a failure the printer took parts of: put the snapshot back?
    virtual bool PutBackWanted(const RestoreReport& report) = 0;

protected:
    ~RestoreSessionHost() = default;
};

class RestoreSession {
public:
    RestoreSession(CBakFileManager& manager, RestoreSessionHost& host, RestoreRequest request) noexcept;

    // Runs the steps; the report says how it ended.
    [[nodiscard]] RestoreReport Run() noexcept;

private:
    // Opens `path`, checks the connection and restores; the new administrator
    // password the printer took (empty: none) in `taken`.
    // `newPassword`: the administrator password the printer is to hold afterwards (empty: the file's).
    int RestoreFile(std::u16string_view path, const std::string& password, std::string_view newPassword,
                    int progressStart, RestoreResult& result, std::string& taken) noexcept;
    // `current`: the password the printer holds now; `before`: the one it held before the restore.
    void PutBack(RestoreReport& report, const std::string& current, const std::string& before) noexcept;

    CBakFileManager& m_manager;
    RestoreSessionHost& m_host;
    RestoreRequest m_request;
};

}  // namespace qnu::procedures
