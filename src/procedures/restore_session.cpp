#include "procedures/restore_session.h"

#include <utility>

#include "platform/text.h"
#include "procedures/file_procedures.h"
#include "procedures/restore_base.h"

namespace qnu::procedures {

RestoreSession::RestoreSession(CBakFileManager& manager, RestoreSessionHost& host, RestoreRequest request) noexcept
    : m_manager(manager), m_host(host), m_request(std::move(request)) {}

int RestoreSession::RestoreFile(std::u16string_view path, const std::string& password,
                                std::string_view newPassword, int progressStart, RestoreResult& result,
                                std::string& taken) noexcept {
    result = {};
    taken.clear();
    IBakFile* file = m_manager.Open(path);
    if (!file) {
        // Changed or gone since it was checked.
        result.fileProblem = RestoreFileProblem::NotReadInFull;
        return bak::kErrOpenFailed;
    }
    if (!m_host.ConnectionGood()) {
        result.fault = RestoreFault::NotConnected;
        return bak::kErrPrinterFailed;
    }
    file->SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(m_request.engine));
    file->SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(m_request.callback));
    file->SetProperty(bak::kPropUserValue, m_request.userValue);
    file->SetProperty(bak::kPropProgressStart, progressStart);
    file->SetProperty(bak::kPropProgressEnd, m_request.progressEnd);
    file->SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>(password.c_str()));
    file->SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(m_request.printerSettings));
    const int r = RestoreOpenedFile(m_manager, file, result, newPassword);
    // The file's new administrator password is the printer's once it took
    // the network settings that carry it, whatever came after.
    if (result.Took(RestorePart::NetworkSettings)) {
        ByteString restored;
        file->GetRestoredPassword(restored);
        taken.assign(UntilNul(restored.view()));
        if (!taken.empty()) m_host.PrinterTookPassword(taken);
    }
    return r;
}

RestoreReport RestoreSession::Run() noexcept {
    RestoreReport report;
    try {
        IBakFile* file = m_manager.Open(m_request.file);
        report.restore.fileProblem =
            file ? CheckFileForRestore(m_manager, file) : RestoreFileProblem::NotReadInFull;
        if (report.restore.fileProblem != RestoreFileProblem::None) {
            report.end = RestoreEnd::Failed;
            report.code = bak::kErrDamagedFile;
            return report;
        }

        std::string password;
        if (m_request.passwordCheck) {
            switch (m_host.Authenticate(password)) {
                case Authentication::Ok:
                    break;
                case Authentication::Cancelled:
                    report.end = RestoreEnd::Cancelled;
                    return report;
                case Authentication::Refused:
                    report.end = RestoreEnd::WrongPassword;
                    return report;
            }
        }

        int start = m_request.progressStart;
        if (m_request.snapshotWanted) {
            if (!m_host.TakeSnapshot(file, report.snapshot)) {
                report.end = RestoreEnd::Cancelled;
                return report;
            }
            if (!report.snapshot.path.empty()) start = m_request.snapshotProgressEnd;
        }

        std::string taken;
        report.code = RestoreFile(m_request.file, password, {}, start, report.restore, taken);
        report.printerBack = m_host.WaitForPrinter(m_request.callback, false);
        if (report.code == bak::kOk) {
            report.end = RestoreEnd::Restored;
            if (report.printerBack) m_host.CheckRestored(report);
            return report;
        }
        if (report.code == kRestoreStatusFailed) {
            report.end = RestoreEnd::NotConfirmed;
            return report;
        }
        if (report.restore.partsTaken <= 0) {
            report.end = RestoreEnd::Failed;
            return report;
        }
        report.end = RestoreEnd::PartlyRestored;
        // Only a snapshot that is still the one written is offered (and named).
        if (!IsSnapshotAsWritten(report.snapshot) || !m_host.PutBackWanted(report)) return report;
        if (taken.empty()) {
            PutBack(report, password, {});
        } else {
            PutBack(report, taken, password);
        }
    } catch (...) {
        if (report.end == RestoreEnd::Cancelled) report.end = RestoreEnd::Failed;
    }
    return report;
}

void RestoreSession::PutBack(RestoreReport& report, const std::string& current, const std::string& before) noexcept {
    report.end = RestoreEnd::PutBackFailed;
    // The printer may be restarting with what it took: the snapshot goes
    // only once it is back, as after a restore.
    if (!m_host.WaitForPrinter(m_request.callback, true)) {
        report.putBackRefusal = PutBackRefusal::PrinterNotBack;
        return;
    }
    // Only the snapshot as it was written goes back.
    if (!IsSnapshotAsWritten(report.snapshot)) {
        report.putBackRefusal = PutBackRefusal::SnapshotReplaced;
        return;
    }
    std::string taken;
    // Authenticated with what the printer holds now; when the failed restore
    // gave it the file's new password, the one it had before goes back too.
    const int r =
        RestoreFile(report.snapshot.path, current, before, m_request.progressStart, report.putBack, taken);
    report.printerBack = m_host.WaitForPrinter(m_request.callback, false);
    if (r == bak::kOk) {
        report.end = report.printerBack ? RestoreEnd::PutBack : RestoreEnd::PutBackNotBack;
    } else if (r == kRestoreStatusFailed) {
        report.end = RestoreEnd::PutBackNotConfirmed;
    }
}

}  // namespace qnu::procedures
