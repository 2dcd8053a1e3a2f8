// What the Restore command adds around the restore itself: the paragraph of
// the question that says what will change, the safety snapshot the worker
// takes before the first block goes, the question when none can be taken, and
// the offer to put the snapshot back after a restore that failed once the
// printer had taken a block.
#include "bakfile/bak_file_manager.h"
#include "procedures/change_preview.h"
#include "procedures/safety_snapshot.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/portable/safety_texts.h"
#include "ui/settings_file.h"

namespace qnu::ui {
namespace {

std::u16string FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string FolderOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash));
}

}  // namespace

std::u16string CBackupRestoreView::RestorePreview(const IBakFile* file) {
    if (!file) return {};
    std::vector<procedures::PreviewBlock> blocks;
    if (file == m_bakFileManager.V2()) {
        blocks = procedures::PreviewBlocksOf(*m_bakFileManager.V2());
    } else if (file == m_bakFileManager.V1()) {
        blocks = procedures::PreviewBlocksOf(*m_bakFileManager.V1());
    }
    const procedures::ChangePreview preview =
        procedures::PreviewRestore(blocks, procedures::ReadPrinterNow(m_printerSettings));
    return PreviewParagraph(GetModuleTexts(), preview);
}

std::u16string CBackupRestoreView::SnapshotFolder() const {
    const std::u16string folder = FolderOf(m_settingsFile);
    return folder.empty() ? std::u16string()
                          : folder + u"\\" + std::u16string(procedures::kSnapshotFolderName);
}

bool CBackupRestoreView::SnapshotWanted() const {
    return !m_settingsFile.empty() ? SafetySnapshotEnabled(m_settingsFile) : true;
}

procedures::SnapshotSources CBackupRestoreView::SnapshotSourcesNow(frame::ProgressCallback callback) {
    procedures::SnapshotSources s;
    s.printerSettings = m_printerSettings;
    s.supplementary = m_supplementary;
    s.hostWindow = GetHostWindow();
    // The stored logos as the Backup command gets them: from the host when the
    // printer's logos are read by the host, otherwise the host's last logo file.
    if (SelectedLogoMode() == kLogoModeHostFile) {
        int r = 0;
        std::u16string path = HostLogoFileRequest(&r);
        if (r == host::kAnswerOk) s.logoFile = std::move(path);
    } else if (SelectedLogoMode() == kLogoModeUserFile) {
        s.logoFile = m_logoFilePath;
    }
    s.certificates =
        m_certificateCapability == kNoCertificateExport ? kNoCertificateExport : SelectedCertificate();
    s.fallbackModel = FallbackModelName();
    s.pluginTable = PluginTableAddress();
    s.callback = callback;
    s.userValue = GetRunner().GetProgressUserValue();
    s.progressStart = kSnapshotProgressStart;
    s.progressEnd = kSnapshotProgressEnd;
    return s;
}

int CBackupRestoreView::TakeSafetySnapshot(frame::ProgressCallback callback) {
    m_snapshotPath.clear();
    if (!SnapshotWanted()) return kCommandOk;

    const std::u16string folder = SnapshotFolder();
    procedures::SnapshotOutcome taken;
    if (!folder.empty()) {
        const procedures::SnapshotSources sources = SnapshotSourcesNow(callback);
        if (m_context) m_context->m_backupInProgress = 1;
        taken = procedures::TakeSnapshot(folder, sources);
        if (m_context) m_context->m_backupInProgress = 0;
    }
    if (taken.step == procedures::SnapshotStep::Done) {
        m_snapshotPath = taken.path;
        return kCommandOk;
    }

    // Only an explicit Yes restores without a way back.
    const std::u16string question = NoSnapshotQuestion(GetModuleTexts(), taken.step, folder, taken.path);
    return ShowMessage(Hwnd(), host::kBoxQuestion, question) == host::kAnswerYes ? kCommandOk
                                                                                 : kWorkerCancelled;
}

bool CBackupRestoreView::OfferPutBack(const std::u16string& failure) {
    if (m_snapshotPath.empty() || GetLastRestoreResult().partsTaken <= 0) return false;
    const std::u16string name = FileNameOf(m_snapshotPath);
    if (ShowMessage(Hwnd(), host::kBoxQuestion,
                    failure + u"\n\n" + PutBackQuestion(GetModuleTexts(), name)) != host::kAnswerYes) {
        return true;  // the failure was said; the snapshot stays
    }

    m_puttingBack = true;
    TakeReadBackBaseline();
    const int r = RunRestoreWorker();
    m_puttingBack = false;

    if (r == kCommandOk) {
        TellHostRestored();
        ShowMessage(Hwnd(), host::kBoxInformation,
                    PutBackOutcome(GetModuleTexts(), true, name, m_snapshotPath) + u"\n\n" +
                        ReadBackAfterRestore(m_snapshotPath));
    } else {
        ShowMessage(Hwnd(), host::kBoxError, PutBackOutcome(GetModuleTexts(), false, name, m_snapshotPath));
    }
    return true;
}

}  // namespace qnu::ui
