// The Restore command: OnBrowse picks a BAK file that suits the printer,
// OnRestore confirms and runs RestoreWorker on the worker thread (the
// administrator authentication, the restore itself, the restored
// administrator password back into the plug-in context, the wait for the
// printer's restart), and turns the worker's result into the one final
// message; some outcomes close the host utility.
#include <algorithm>
#include <cstring>

#include "bakfile/bak_file_manager.h"
#include "device/device_bytes.h"
#include "device/document_values.h"
#include "device/json_parser.h"
#include "frame/frame_codes.h"
#include "platform/host_message.h"
#include "platform/text.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/unique_handle.h"
#include "procedures/restore_base.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/command_support.h"
#include "ui/command_texts.h"
#include "ui/portable/pause_texts.h"
#include "ui/portable/restorable.h"
#include "ui/resources/resource.h"

namespace qnu::ui {

using namespace lang::texts;
namespace {

constexpr std::u16string_view kNetworkConnection = u"NET";
constexpr std::uint32_t kHostTextChars = 260;
constexpr std::uint32_t kModelNameChars = 256;
constexpr std::string_view kEnabled = "Enable";

}  // namespace

void CBackupRestoreView::OnBrowse() {
    CommandScope command(*this);
    if (!command) return;
    std::u16string chosen;
    if (ChooseBackupFile(true, chosen) != winui::kFileDialogOk) return;
    const RestoreFileCheck check = CheckRestorableFile(chosen);
    if (check.refusal == RestoreRefusal::None) {
        m_restoreFileName = std::move(chosen);
        RefreshRestoreInfo();
        command.EnableAtEnd(IDC_RESTORE, true);
    } else {
        ShowRefusal(check);
    }
}

RestoreFileCheck CBackupRestoreView::CheckRestorableFile(const std::u16string& path) {
    char16_t printerModel[kModelNameChars] = {};
    if (host::ICapabilityReader* reader = GetCapabilityReader()) {
        (void)reader->GetModelNameWide(1, printerModel, kModelNameChars, 0, 0);
        printerModel[kModelNameChars - 1] = u'\0';
    }
    RestoreFileCheck check = CheckRestoreFile(m_bakFileManager, path, printerModel);
    if (!check.file) return check;

    m_autoCertUpdate = 0;
    ByteString settings;
    if (check.file->ReadContent(bak::kKindPrinterSettings, bak::kSubIdNetworkSettings, settings) ==
            bak::kOk &&
        settings.size() >= device::kCommandHeaderLength &&
        settings.size() <= device::kMaxSettingsBlockBytes) {
        device::CJSONParser json;
        std::string value;
        if (json.Parse(settings.view().substr(device::kCommandHeaderLength)) == device::kJsonOk &&
            json.GetString(device::kPathAutoCertUpdate, value) == device::kJsonOk && value == kEnabled) {
            m_autoCertUpdate = 1;
        }
    }
    return check;
}

void CBackupRestoreView::ShowRefusal(const RestoreFileCheck& check) {
    const lang::CLangResMgr& texts = GetModuleTexts();
    ShowMessage(Hwnd(), host::kBoxError,
                MessageText(texts, kMsgFileNotSupported, kTextFileNotSupported) + u"\n\n" +
                    RefusalText(texts, check));
}

bool CBackupRestoreView::IsNetworkConnection() const {
    if (!m_context) return false;
    const auto& kind = m_context->m_device.m_connectionKind;
    return UntilNul(std::u16string_view(kind, std::size(kind))) == kNetworkConnection;
}

void CBackupRestoreView::OnRestore() {
    CommandScope command(*this);
    if (!command) return;
    winui::WaitCursor wait;
    const lang::CLangResMgr& texts = GetModuleTexts();
    if (!CheckSetUpForRestore()) return;
    const RestoreFileCheck check = CheckRestorableFile(m_restoreFileName);
    if (check.refusal != RestoreRefusal::None) {
        ShowRefusal(check);
        return;
    }

    char16_t utility[kHostTextChars] = {};
    if (host::IHostSettingsReader* reader = GetSettingsReader()) {
        (void)reader->GetSetting(u"common", u"UtilityName", utility, kHostTextChars);
        utility[kHostTextChars - 1] = u'\0';
    }
    const bool network = IsNetworkConnection();
    const std::u16string networkNote =
        network ? u"\n\n" + FillFormat(MessageText(texts, kMsgNetworkNote), {utility}) : std::u16string();

    const std::u16string preview = RestorePreview(check.file);
    if (ShowMessage(Hwnd(), host::kBoxQuestion,
                    MessageText(texts, kMsgRestoreConfirm, kTextRestoreConfirm) +
                        (preview.empty() ? u"" : u"\n\n" + preview) +
                        PausesParagraph(texts, m_bakFileManager, check.file, m_context) + networkNote) !=
        host::kAnswerYes) {
        return;
    }

    TakeReadBackBaseline();
    m_snapshotSources = SnapshotWanted() ? SnapshotSourcesNow() : procedures::SnapshotSources{};
    const int r = RunRestoreWorker();
    switch (r) {
        case kCommandOk:
            if (m_autoCertUpdate) {
                std::u16string name;
                if (host::IHostSettingsReader* reader = GetSettingsReader()) {
                    host::HostString text{nullptr};
                    reader->GetUtilityName(&text);
                    name = HandedText(text.m_text, kHostTextChars - 1);
                }
                std::u16string block;
                texts.GetMessageBlock(kMsgAutoCertUpdateBlock, block);
                ShowMessage(Hwnd(), host::kBoxNoticeBeforeClose, FillFormat(block, {name, name}));
                CloseHost();
                break;
            }
            TellHostRestored();
            ShowMessage(Hwnd(), host::kBoxInformation,
                        MessageText(texts, kMsgRestoreCompleted, kTextRestoreCompleted) + u"\n\n" +
                            MessageText(texts, kMsgRestoreCompletedNote) + networkNote + u"\n\n" +
                            ReadBackAfterRestore(m_restoreFileName));
            break;
        case kWorkerCancelled:
            break;
        case kErrAuthentication:
            ShowMessage(Hwnd(), host::kBoxError, MessageText(texts, kMsgPasswordFailed, kTextPasswordFailed));
            break;
        case kErrPrinterNotBack:
            ShowMessage(Hwnd(), host::kBoxError,
                        FillFormat(MessageText(texts, kMsgPrinterNotBack), {utility, utility}));
            CloseHost();
            break;
        case kErrNotConfirmed:
            ShowMessage(Hwnd(), host::kBoxNoticeBeforeCloseAlt, NotConfirmedText(texts));
            CloseHost();
            break;
        default: {
            std::u16string failure = MessageText(texts, kMsgRestoreFailed, kTextRestoreFailed) + u"\n\n" +
                                     MessageText(texts, kMsgRestoreFailedNote);
            if (const std::u16string why = RestoreFailureText(texts, m_lastRestore); !why.empty())
                failure += u"\n\n" + why;
            if (!OfferPutBack(failure)) ShowMessage(Hwnd(), host::kBoxError, failure);
            break;
        }
    }
}

int CBackupRestoreView::RunRestoreWorker() {
    if (host::ICommEngine* engine = m_context ? m_context->m_engine : nullptr) {
        if (engine->m_hasEntryPoints && engine->m_preRestore) (void)engine->m_preRestore();
    }
    GetRunner().SetThreadEntry(&CBackupRestoreView::RestoreThreadEntry);
    (void)ClaimEngine(1);
    return GetRunner().RunWorker(this, this, host::kWorkerRestore);
}

void CBackupRestoreView::TellHostRestored() {
    if (m_rebootCheck) {
        (void)WaitForReady();
        platform::SendHostMessage(GetHostWindow(), host::kMsgRestoreDone, 0, 0);
    }
    platform::SendHostMessage(GetHostWindow(), host::kMsgRestoreFinished, 0, 0);
}

DWORD WINAPI CBackupRestoreView::RestoreThreadEntry(void* parameter) noexcept {
    return RunThreadEntry(parameter, &CBackupRestoreView::RestoreWorker);
}

void CBackupRestoreView::TakeRestoredPassword(std::string_view password) {
    if (m_context) {
        // The field holds 259 bytes and a NUL; a longer text is cut there.
        const std::size_t n = std::min(password.size(), host::kRestoredPasswordCapacity - 1);
        std::memcpy(m_context->m_restoredPassword, password.data(), n);
        m_context->m_restoredPassword[n] = '\0';
    }
    (void)device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent, device::kPathOldPassword,
                                     password);
    (void)device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent, device::kPathNewPassword,
                                     password);
    SendModuleRequest(host::kRequestPasswordRestored, 1);
}

int CBackupRestoreView::RestoreWorker(frame::ProgressCallback callback) {
    winui::WaitCursor wait;
    m_lastRestore = {};
    // Putting the snapshot back uses the password of the restore it undoes.
    std::string password = m_puttingBack ? m_restorePassword : std::string();
    if (!m_puttingBack && m_passwordCheck) {
        const int authenticated = AuthenticateAdmin(password);
        // Cancel in the password dialog ends the restore silently.
        if (authenticated == kAuthCancelled) return kWorkerCancelled;
        if (authenticated != kAuthOk) return kErrAuthentication;
    }
    m_restorePassword = password;

    IBakFile* file = m_bakFileManager.Open(m_puttingBack ? m_snapshot.path : m_restoreFileName);
    if (!file) {
        // Changed or gone since the question.
        m_lastRestore.fileProblem = procedures::RestoreFileProblem::NotReadInFull;
        return kErrMissingObject;
    }
    Report(callback, 10);
    int progressStart = kRestoreProgressStart;
    if (!m_puttingBack) {
        if (TakeSafetySnapshot(callback, file) == kWorkerCancelled) return kWorkerCancelled;
        if (!m_snapshot.path.empty()) progressStart = kSnapshotProgressEnd;
    }

    file->SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(GetEngine()));
    file->SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(callback));
    file->SetProperty(bak::kPropUserValue, GetRunner().GetProgressUserValue());
    file->SetProperty(bak::kPropProgressStart, progressStart);
    file->SetProperty(bak::kPropProgressEnd, kRestoreProgressEnd);
    file->SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>(password.c_str()));
    file->SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(m_printerSettings));

    int result = kCommandOk;
    const int r = file->Restore();
    // The manager's file objects are all of the module's own file classes.
    m_lastRestore = static_cast<CBakFile*>(file)->LastRestoreResult();
    if (r != bak::kOk) {
        result = r == procedures::kRestoreStatusFailed ? kErrNotConfirmed : kErrBackupFailed;
    } else {
        ByteString restored;
        file->GetRestoredPassword(restored);
        const std::string_view text = UntilNul(restored.view());
        if (!text.empty()) TakeRestoredPassword(text);
    }

    if (m_rebootCheck) {
        const int w = WaitForReboot(callback);
        if (w != frame::kSuccess && result == kCommandOk) result = kErrPrinterNotBack;
    }
    Report(callback, 100);
    return result;
}

}  // namespace qnu::ui
