// After a restore that succeeded (and after a put-back): the printer read
// again on a worker of its own, under the engine lock and with its own
// progress, and compared with the file; the paragraph the success message
// gains. "[BackupRestore] ReadBack=0" in the settings file turns it off.
#include "bakfile/bak_file_manager.h"
#include "crypto/container_compare.h"
#include "diag/debug_log.h"
#include "procedures/change_preview.h"
#include "procedures/read_back.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/portable/read_back_texts.h"
#include "ui/settings_file.h"

namespace qnu::ui {
namespace {

constexpr int kReadBackGatherStart = 10;
constexpr int kReadBackGatherEnd = 90;

}  // namespace

void CBackupRestoreView::TakeReadBackBaseline() {
    m_readBackBaseline = procedures::TakeReadBackBaseline(m_printerSettings);
}

std::u16string CBackupRestoreView::ReadBackAfterRestore(const std::u16string& path,
                                                        procedures::RestoreResult& record, bool putBack) {
    procedures::ReadBackOutcome outcome;
    if (!m_settingsFile.empty() && !ReadBackEnabled(m_settingsFile)) {
        outcome.why = procedures::NotCheckedWhy::TurnedOff;
    } else {
        // What the worker reads from is fixed here, on the user-interface
        // thread: the printer's stored logos as the host hands them out, not
        // the screen's logo choice.
        procedures::SnapshotSources s = SnapshotSourcesNow();
        s.certificates = 0;  // certificates are not compared: none gathered
        m_readBackSources = std::move(s);
        int answer = 0;
        m_readBackLogos = HostPathRequest(host::kRequestHostLogoFile, &answer);
        if (answer != host::kAnswerOk) m_readBackLogos.clear();
        m_readBackPath = path;
        m_readBack = {};
        m_readBack.why = procedures::NotCheckedWhy::PrinterNotAnswering;

        GetRunner().SetThreadEntry(&CBackupRestoreView::ReadBackThreadEntry);
        const int r = GetRunner().RunWorker(this, this, host::kWorkerBackup);
        outcome = m_readBack;
        if (r != kCommandOk) {
            outcome = {};
            outcome.why = procedures::NotCheckedWhy::PrinterNotAnswering;
        }
    }
    record.readBack = outcome.Record();
    diag::CDebugLog::WriteReadBackDump(
        ByteString(std::string_view(procedures::ReadBackLogText(record.readBack, outcome.settingsCompared))));
    return ReadBackParagraph(GetModuleTexts(), outcome, putBack ? ReadBackAgainst::Snapshot : ReadBackAgainst::File);
}

DWORD WINAPI CBackupRestoreView::ReadBackThreadEntry(void* parameter) noexcept {
    return RunThreadEntry(parameter, &CBackupRestoreView::ReadBackWorker);
}

int CBackupRestoreView::ReadBackWorker(frame::ProgressCallback callback) {
    Report(callback, kReadBackGatherStart);
    // The manager this worker opens with is its own: the screen's keeps the
    // restore file the view describes.
    CBakFileManager manager(&procedures::FileProcedures());
    std::vector<procedures::PreviewBlock> blocks;
    IBakFile* file = manager.Open(std::u16string_view(m_readBackPath));
    if (file && file == manager.V2()) blocks = procedures::PreviewBlocksOf(*manager.V2());
    if (file && file == manager.V1()) blocks = procedures::PreviewBlocksOf(*manager.V1());
    if (!file) {
        m_readBack.why = procedures::NotCheckedWhy::FileUnreadable;
        return kCommandOk;
    }
    if (m_context) m_context->m_backupInProgress = 1;
    m_readBack = procedures::ReadBack(
        blocks, m_readBackSources, m_readBackLogos, m_readBackBaseline,
        [](const std::string& a, const std::string& b) { return crypto::SameContainerContents(a, b); });
    if (m_context) m_context->m_backupInProgress = 0;
    Report(callback, kReadBackGatherEnd);
    return kCommandOk;
}

}  // namespace qnu::ui
