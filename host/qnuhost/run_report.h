// The record of one scripted qnuhost run (--report FILE.json): the printer's
// identity, each command's outcome with the module's message and reason, the
// safety snapshot a restore took or put back, the file a backup wrote, and
// for --check what a restore of the file would change. The fleet reads these.
//
//   RunReport report(host, "restore");
//   report.Restore(outcome, reportsBefore, snapshotsBefore);
//   report.Write(path, exitCode);
#pragma once

#include <string>
#include <vector>

#include "fleet_report.h"
#include "host_app.h"

namespace qnu::qnuhost {

// A file name that tells 200 backups apart: model, serial number (else the
// address) and time, each cut to letters, digits, '.', '-' and '_', so a
// printer's answer cannot reach outside the folder: QN-P40VI_X1234_20270102-065001.BAK
std::wstring FleetBackupName(const std::string& model, const std::string& serial, const std::string& address);

// What a restore of `file` (a version-2 BAK file) would change on the printer
// whose fresh backup is `fresh`, by the one comparison of the restore's
// question: every block of the file accounted for. One line a JSON setting
// (secrets only "changed") and one a part of the file that differs or could
// not be compared; empty only when every part was compared and is the same.
// False with why when either file cannot be read.
bool PlanAgainst(const std::wstring& file, const std::wstring& fresh, std::vector<std::string>* changes,
                 std::string* why);

// The safety snapshots in the host's settings folder `work`, newest first, as full paths.
std::vector<std::wstring> SnapshotFiles(const std::wstring& work);

class RunReport {
public:
    RunReport(std::string command, std::string address);
    // The identity as the host read it (model, serial number, firmware).
    void SetPrinter(const sim::PrinterIdentity& identity);
    // The host could not run the command (no printer, no module...).
    void HostError(const std::string& why);
    void Refused(const std::string& why);
    void Backup(const CommandOutcome& outcome, const std::wstring& file);
    // `shown`: the message boxes of this command, in order; `workerRan`: the
    // module started its worker (it sent or gathered something); `snapshot`:
    // the safety snapshot this restore left, if any.
    void Restore(const CommandOutcome& outcome, const std::vector<std::u16string>& shown, bool workerRan,
                 const std::wstring& snapshot);
    void Check(const std::vector<std::string>& changes);
    void CheckFailed(const std::string& why);
    const fleet::RunRecord& Record() const { return m_record; }
    // Writes the record with the run's exit code; false when it cannot be written.
    bool Write(const std::wstring& path, int exitCode);

private:
    void TakeMessage(const CommandOutcome& outcome);
    void TakeMessage(const std::string& text, bool success);
    fleet::RunRecord m_record;
    std::uint32_t m_startMs;
};

}  // namespace qnu::qnuhost
