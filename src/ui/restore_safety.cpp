// What the Restore command adds around the restore itself: the paragraph of
// the question that says what will change, the safety snapshot the worker
// takes before the first block goes, the question when none can be taken, and
// the offer to put the snapshot back after a restore that failed once the
// printer had taken a block.
#include <algorithm>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "crypto/container_compare.h"
#include "platform/text.h"
#include "procedures/backup.h"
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

// False only for a file known to hold no stored-logo block.
bool MayHoldLogos(const IBakFile* file) {
    const auto* v2 = dynamic_cast<const CBakFileV2*>(file);
    if (!v2) return true;
    const auto& table = v2->Table();
    return std::any_of(table.begin(), table.end(),
                       [](const ContentEntry& e) { return !e.IsEndMarker() && e.m_kind == bak::kKindLogo; });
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
    // On the user-interface thread: only the host's documents and its
    // stored-logo file, no engine operation (procedures/change_preview.h).
    procedures::PrinterNow now = procedures::ReadPrinterNow(m_printerSettings, m_supplementary);
    // The host is asked for the printer's stored logos only when the file holds some.
    const bool logos = std::any_of(blocks.begin(), blocks.end(),
                                   [](const procedures::PreviewBlock& b) { return b.kind == bak::kKindLogo; });
    int answer = 0;
    const std::u16string logoPath = logos ? HostPathRequest(host::kRequestHostLogoFile, &answer) : std::u16string();
    if (!logos) {
    } else if (answer == host::kAnswerOk) {
        ByteString logo;
        std::uint8_t kind = 0;
        if (ReadLogoBlock(logoPath, logo, kind) == kBackupOk)
            now.Know(bak::kKindLogo, kind, std::move(logo));
    } else if (answer == host::kAnswerNoMoreData) {
        // The host holds no stored logo of the printer.
        now.Know(bak::kKindLogo, 1, std::nullopt);
        now.Know(bak::kKindLogo, 2, std::nullopt);
    }
    const procedures::ChangePreview preview =
        procedures::PreviewRestore(blocks, now, [](const std::string& a, const std::string& b) {
            return crypto::SameContainerContents(a, b);
        });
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

procedures::SnapshotSources CBackupRestoreView::SnapshotSourcesNow() {
    procedures::SnapshotSources s;
    s.printerSettings = m_printerSettings;
    s.supplementary = m_supplementary;
    s.hostWindow = GetHostWindow();
    s.certificates =
        m_certificateCapability == kNoCertificateExport ? kNoCertificateExport : SelectedCertificate();
    s.fallbackModel = FallbackModelName();
    s.pluginTable = PluginTableAddress();
    if (m_context) {
        const auto& port = m_context->m_device.m_portName;
        s.address = WideToUtf8(UntilNul(std::u16string_view(port, std::size(port))));
    }
    return s;
}

int CBackupRestoreView::TakeSafetySnapshot(frame::ProgressCallback callback, const IBakFile* restoring) {
    m_snapshot = {};
    if (!SnapshotWanted()) return kCommandOk;

    const std::u16string folder = SnapshotFolder();
    procedures::SnapshotOutcome taken;
    // The stored logos as the printer holds them, through the host, whatever
    // the screen's logo mode says: a file the user picked is not the printer's.
    int logoAnswer = host::kAnswerNotSupported;
    if (!folder.empty()) {
        std::u16string logos = HostLogoFileRequest(&logoAnswer);
        if (logoAnswer != host::kAnswerOk) logos.clear();
        procedures::GatherProgress progress{callback, GetRunner().GetProgressUserValue(),
                                            kSnapshotProgressStart, kSnapshotProgressEnd};
        if (m_context) m_context->m_backupInProgress = 1;
        taken = procedures::TakeSnapshot(folder, m_snapshotSources, logos, progress, m_restoreFileName);
        if (m_context) m_context->m_backupInProgress = 0;
    }
    if (taken.step == procedures::SnapshotStep::Done) {
        m_snapshot = taken.record;
        // A printer without stored logos has none to lose; otherwise a put-back
        // could not bring back logos that this restore replaces.
        const bool logosLost = taken.logos == procedures::SnapshotLogos::Unreadable ||
                               (logoAnswer != host::kAnswerOk && logoAnswer != host::kAnswerNoMoreData);
        if (!logosLost || !MayHoldLogos(restoring)) return kCommandOk;
        return ShowMessage(Hwnd(), host::kBoxQuestion, SnapshotWithoutLogosQuestion(GetModuleTexts())) ==
                       host::kAnswerYes
                   ? kCommandOk
                   : kWorkerCancelled;
    }

    // Only an explicit Yes restores without a way back.
    const std::u16string question =
        NoSnapshotQuestion(GetModuleTexts(), taken.step, folder, taken.record.path);
    return ShowMessage(Hwnd(), host::kBoxQuestion, question) == host::kAnswerYes ? kCommandOk
                                                                                 : kWorkerCancelled;
}

bool CBackupRestoreView::AskPutBack(const procedures::RestoreReport& report) {
    const std::u16string failure = RestoreFailure(report.restore);
    return ShowMessage(Hwnd(), host::kBoxQuestion,
                       failure + u"\n\n" + PutBackQuestion(GetModuleTexts(), FileNameOf(report.snapshot.path))) ==
           host::kAnswerYes;
}

}  // namespace qnu::ui
