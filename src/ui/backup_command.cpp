// The Backup command: OnBackup asks everything on the user-interface thread
// (confirmation, administrator authentication, the new administrator
// password, the logo file, the target file), then BackupWorker fills a
// version-2 file object on the worker thread and lets it gather and save.
#include <optional>

#include "bakfile/bak_file_manager.h"
#include "contents/backup_contents.h"
#include "crypto/pass_phrase.h"
#include "device/document_values.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/host_message.h"
#include "platform/text.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/unique_handle.h"
#include "platform/winui/wide.h"
#include "ui/backup_password_dlg.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/command_support.h"
#include "ui/command_texts.h"
#include "ui/select_logo_file_dlg.h"

namespace qnu::ui {

using namespace lang::texts;
namespace {

// HostPathRequest forces the last element of a buffer of this length to the terminator, so a path
// of at most 259 characters comes through.
constexpr std::size_t kHostPathChars = 260;
constexpr std::uint32_t kModelNameBytes = 256;
// The longest new administrator password the host takes, in bytes of the system code page.
constexpr std::size_t kNewPasswordMaxBytes = 256;
// HostLogoFileRequest waits this long before asking. BackupWorker makes that request, so the two
// seconds pass on the worker thread and not in OnBackup.
constexpr std::uint32_t kHostLogoPauseMs = 2000;

// A control's caption as it reads on screen: the access-key "&" gone, "&&" one "&".
std::u16string ShownCaption(const winui::Window& control) {
    const std::u16string caption = winui::ToU16(control.GetText());
    std::u16string shown;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // The increment inside the condition steps over the "&" and the character after it is
        // pushed unexamined: "&Save A&&B" becomes "Save A&B". A lone "&" at the end leaves the
        // loop before anything is read past the text.
        if (caption[i] == u'&' && ++i == caption.size()) break;
        shown.push_back(caption[i]);
    }
    return shown;
}

// Puts the document's NewPassword back as it was unless the command completes:
// a password typed for a backup that never happened would otherwise ride
// along in every later backup, with the box unticked. The accessors cannot
// remove a member, so one the document lacked comes back empty.
class NewPasswordUndo {
public:
    // The old value is read here, so the object must be built before AskNewAdminPassword writes
    // the new one.
    explicit NewPasswordUndo(host::IHostDocument* document) : m_document(document) {
        if (device::ReadDocumentValue(m_document, device::kPathNewPassword, m_before) != host::kDocOk)
            m_before.clear();
    }
    // A copy would write the old password back a second time, even after Keep was called on the
    // other object.
    NewPasswordUndo(const NewPasswordUndo&) = delete;
    NewPasswordUndo& operator=(const NewPasswordUndo&) = delete;
    // OnBackup holds the object in a local optional, so each return after Arm passes through here.
    // The write's result is dropped because a destructor has nobody to report it to.
    ~NewPasswordUndo() {
        if (m_armed) {
            (void)device::WriteDocumentValue(m_document, host::kAccessorCurrent, device::kPathNewPassword,
                                             m_before);
        }
    }
    void Arm() noexcept { m_armed = true; }
    void Keep() noexcept { m_armed = false; }

private:
    host::IHostDocument* m_document;
    std::string m_before;
    bool m_armed = false;
};

}  // namespace

// The file is looked into only when the password check is off and no pass phrase is present. With
// the password check on, the answer is CheckSetUp's alone.
bool CBackupRestoreView::CheckSetUpForRestore() {
    // Without a password check only a file's password containers need the pass phrase.
    if (!m_passwordCheck && (crypto::HasModulePassPhrase() || !HoldsPasswordContainers(m_restoreFileName)))
        return true;
    return CheckSetUp();
}

// Shows its own message before returning false, so a caller has only to stop.
bool CBackupRestoreView::CheckSetUp() {
    if (crypto::HasModulePassPhrase()) return true;
    // The file it reads, never its content.
    std::u16string file = crypto::PassPhraseFilePath();
    // Without a path the message still names the file to look for.
    if (file.empty()) file.assign(crypto::kPassPhraseFileName);
    ShowMessage(Hwnd(), host::kBoxError,
                FillFormat(MessageText(GetModuleTexts(), kMsgNotSetUp, kTextNotSetUp), {file}));
    return false;
}

// The argument is a plain number for some requests and a buffer's address for others. In the
// second case the buffer has to be as large as the request expects.
int CBackupRestoreView::SendModuleRequest(std::uintptr_t request, std::intptr_t argument) {
    return static_cast<int>(
        platform::SendHostMessage(GetHostWindow(), host::kMsgCallModule, request, argument));
}

// The buffer starts zeroed, so a host that writes nothing yields an empty path. `result` may be
// null when the caller cares only about the path, as ChooseLogoFile does.
std::u16string CBackupRestoreView::HostPathRequest(std::uintptr_t request, int* result) {
    char16_t buffer[kHostPathChars] = {};
    const int r = SendModuleRequest(request, reinterpret_cast<std::intptr_t>(buffer));
    if (result) *result = r;
    buffer[kHostPathChars - 1] = u'\0';
    return buffer;
}

// The path counts only when `result` is host::kAnswerOk; BackupWorker tells the other answers
// apart before it uses the text.
std::u16string CBackupRestoreView::HostLogoFileRequest(int* result) {
    platform::SleepMs(kHostLogoPauseMs);
    return HostPathRequest(host::kRequestHostLogoFile, result);
}

// The value is the item's data, not its position in the list. With no selection (a negative index)
// the first item is taken.
std::intptr_t CBackupRestoreView::SelectedCertificate() const {
    int selected = m_certificateCombo.GetCurSel();
    if (selected < 0) selected = 0;
    return static_cast<std::intptr_t>(m_certificateCombo.GetItemData(selected));
}

// Gives an empty name when there is no capability reader. The last byte is forced to zero so that
// the conversion to a string ends inside the buffer.
std::string CBackupRestoreView::FallbackModelName() const {
    char model[kModelNameBytes] = {};
    if (host::ICapabilityReader* reader = GetCapabilityReader()) {
        (void)reader->GetModelNameNarrow(1, model, kModelNameBytes, 0, 0);
        model[kModelNameBytes - 1] = '\0';
    }
    return model;
}

// The host writes the address into the local variable; 0 comes back when it writes nothing.
std::intptr_t CBackupRestoreView::PluginTableAddress() {
    std::uintptr_t pluginTable = 0;
    platform::SendHostMessage(GetHostWindow(), host::kMsgGetPluginTable, host::kPluginTableRequest,
                              reinterpret_cast<std::intptr_t>(&pluginTable));
    return static_cast<std::intptr_t>(pluginTable);
}

// Opens the document's present container, offers its text for editing and stores the newly sealed
// text. Any answer but OK returns kWorkerCancelled with the document untouched.
int CBackupRestoreView::AskNewAdminPassword() {
    const std::string current = OpenPassword(DocumentText(m_printerSettings, device::kPathNewPassword));
    CBackupPassword dialog;
    dialog.SetParentWindow(Hwnd());
    dialog.SetTitle(ShownCaption(m_adminPassword));
    // The password inside the container is in the system code page. It is converted from it here
    // and back to it after the dialog, so both conversions have to change together.
    dialog.SetPassword(SystemCodePageToWide(current));
    dialog.SetLangResMgr(&GetModuleTexts());
    if (dialog.DoModal() != IDOK) return kWorkerCancelled;
    const std::string sealed = SealPassword(WideToSystemCodePage(dialog.GetPassword(), kNewPasswordMaxBytes));
    // An empty container means that sealing failed, not that the user chose an empty password.
    if (sealed.empty() || device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent,
                                                     device::kPathNewPassword, sealed) != host::kDocOk) {
        // The backup would not carry the password the user just set.
        return kErrBackupFailed;
    }
    return kCommandOk;
}

// A cancelled dialog returns false and leaves m_logoFilePath as it was.
bool CBackupRestoreView::ChooseLogoFile() {
    lang::CLangResMgr texts;
    // The two arrays run in parallel, a manager and its section prefix at the same index, and a
    // null ends each. A failed load does not stop the dialog.
    lang::CLangResMgr* managers[] = {&texts, nullptr};
    const char16_t* prefixes[] = {kPrefixLogoSelect.data(), nullptr};
    (void)LoadExtraLanguage(managers, prefixes);

    CSelectBackupLogoFileDlg dialog(texts);
    dialog.SetParentWindow(Hwnd());
    dialog.SetMessageBoxService(GetMessageBoxService());
    // The host is asked for a path only when no earlier one is held.
    dialog.SetPath(m_logoFilePath.empty() ? HostPathRequest(host::kRequestStoredLogoPath) : m_logoFilePath);
    INT_PTR answer = IDCANCEL;
    {
        LocalResourceScope resources(*this);
        answer = dialog.DoModal();
    }
    if (answer != IDOK) return false;
    m_logoFilePath = dialog.GetPath();
    return true;
}

// Each question is settled before the worker starts, so the worker finds its inputs in members and
// controls. Early returns rely on destructors: CommandScope enables the controls again and
// NewPasswordUndo restores the document.
void CBackupRestoreView::OnBackup() {
    CommandScope command(*this);
    // The scope is false while another command runs, which is possible because dialogs keep
    // dispatching messages.
    if (!command) return;
    const lang::CLangResMgr& texts = GetModuleTexts();
    // Only the password check and a new administrator password (which comes
    // with it) need the pass phrase; a plain backup does not.
    if (m_passwordCheck && !CheckSetUp()) return;
    if (ShowMessage(Hwnd(), host::kBoxQuestion, MessageText(texts, kMsgBackupConfirm, kTextBackupConfirm)) !=
        host::kAnswerYes) {
        return;
    }

    std::optional<NewPasswordUndo> newPasswordUndo;
    if (m_passwordCheck) {
        // Three outcomes: 0 lets the command go on, kAnswerNotSupported makes the module
        // authenticate by itself, and any other answer ends the command without a message.
        const int check = SendModuleRequest(host::kRequestAuthCheck, 0);
        if (check == host::kAnswerNotSupported) {
            // The container returned here is not used further, since AcceptAdminPassword has
            // already written it into the document.
            std::string password;
            const int authenticated = AuthenticateAdmin(password);
            if (authenticated == kAuthCancelled) return;  // every Cancel is silent
            if (authenticated != kAuthOk) {
                ShowMessage(Hwnd(), host::kBoxError,
                            MessageText(texts, kMsgPasswordFailed, kTextPasswordFailed));
                return;
            }
        } else if (check != 0) {
            return;
        }
        if (m_adminPassword.IsChecked()) {
            SendModuleRequest(host::kRequestPasswordOption, 1);
            // Capture and arm come before the dialog, which overwrites NewPassword on OK.
            newPasswordUndo.emplace(m_printerSettings);
            newPasswordUndo->Arm();
            const int asked = AskNewAdminPassword();
            if (asked == kErrBackupFailed) {
                ShowMessage(Hwnd(), host::kBoxError, MessageText(texts, kMsgBackupFailed, kTextBackupFailed));
                SendModuleRequest(host::kRequestPasswordOption, 0);
            }
            if (asked != kCommandOk) return;
        } else {
            SendModuleRequest(host::kRequestPasswordOption, 0);
        }
    }

    // A user's file is asked for now, while the host's file is fetched later by BackupWorker. In
    // the remaining mode the path is cleared, or an earlier logo would go into this backup.
    if (m_logoMode == kLogoModeUserFile) {
        if (!ChooseLogoFile()) return;
    } else if (m_logoMode != kLogoModeHostFile) {
        m_logoFilePath.clear();
    }

    std::u16string target;
    if (ChooseBackupFile(false, target) != winui::kFileDialogOk) {
        SendModuleRequest(host::kRequestPasswordOption, 0);
        return;
    }
    // BackupWorker reads the target from this member, so it must be set before RunWorker.
    m_backupTarget = std::move(target);
    // Found out before the printer is asked for anything, not after gathering.
    if (!platform::FolderTakesNewFile(m_backupTarget)) {
        ShowMessage(Hwnd(), host::kBoxError,
                    MessageText(texts, kMsgBackupFailed, kTextBackupFailed) + u"\n\n" +
                        FillFormat(MessageText(texts, kMsgTargetNotWritable, kTextTargetNotWritable),
                                   {m_backupTarget}));
        SendModuleRequest(host::kRequestPasswordOption, 0);
        return;
    }

    GetRunner().SetThreadEntry(&CBackupRestoreView::BackupThreadEntry);
    (void)ClaimEngine(1);
    // The code below reads m_lastBackup, which the worker fills, so it depends on the worker
    // having ended.
    const int r = GetRunner().RunWorker(this, this, host::kWorkerBackup);
    (void)ClaimEngine(0);

    if (r == kCommandOk) {
        // From here the new password stays in the document, because a saved backup carries it.
        if (newPasswordUndo) newPasswordUndo->Keep();
        // The new backup becomes the file to restore. RefreshRestoreInfo opens it through the same
        // manager that V2() is asked of below, so the refresh has to come first.
        m_restoreFileName = m_backupTarget;
        RefreshRestoreInfo();
        // A ticked option the printer gave nothing for is said, not passed over.
        TickedOptions ticked;
        if (m_printerSettingsCheck.IsChecked()) {
            // Web contents are looked at only under printer settings, matching BackupWorker, which
            // requests them only then.
            ticked.printerSettings = ShownCaption(m_printerSettingsCheck);
            if (m_webContents.IsVisible() && m_webContents.IsChecked())
                ticked.webContents = ShownCaption(m_webContents);
        }
        if (m_certificateCapability != kNoCertificateExport && m_saveCertificate.IsChecked())
            ticked.certificate =
                ShownCaption(m_saveCertificate) + u" (" + winui::ToU16(m_certificateCombo.GetText()) + u")";
        const std::u16string leftOut =
            m_bakFileManager.V2() ? BackupLeftOutText(texts, ticked, m_bakFileManager.V2()->Table()) : u"";
        ShowMessage(Hwnd(), host::kBoxInformation,
                    MessageText(texts, kMsgBackupCompleted, kTextBackupCompleted) +
                        (leftOut.empty() ? u"" : u"\n\n" + leftOut));
    } else if (r != kWorkerFailedShown) {
        // kWorkerFailedShown is kept out of this branch because the worker has already shown its
        // own message; a second box would repeat the failure.
        std::u16string message = MessageText(texts, kMsgBackupFailed, kTextBackupFailed);
        if (const std::u16string why = BackupFailureText(texts, m_lastBackup); !why.empty())
            message += u"\n\n" + why;
        ShowMessage(Hwnd(), host::kBoxError, message);
    }
    // The host's password option is switched off after success and failure alike, so it does not
    // carry over to a later command.
    SendModuleRequest(host::kRequestPasswordOption, 0);
}

// A thread function receives one untyped pointer. RunThreadEntry turns it back into the view and
// calls the worker on it.
DWORD WINAPI CBackupRestoreView::BackupThreadEntry(void* parameter) noexcept {
    return RunThreadEntry(parameter, &CBackupRestoreView::BackupWorker);
}

// Hands the file object its sources one property at a time, then gathers and saves. The properties
// must be set before Backup, which works from them.
int CBackupRestoreView::BackupWorker(frame::ProgressCallback callback) {
    winui::WaitCursor wait;
    // Cleared first, so a failure message cannot describe an earlier run.
    m_lastBackup = {};
    platform::SleepMs(10);
    Report(callback, 5);

    IBakFile* file = m_bakFileManager.Create(0xFF);
    if (!file) return kErrMissingObject;
    file->SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(m_printerSettings));

    if (m_logoMode == kLogoModeHostFile) {
        int r = 0;
        std::u16string path = HostLogoFileRequest(&r);
        if (r == host::kAnswerOk) {
            m_logoFilePath = std::move(path);
        } else if (r == host::kAnswerNoMoreData) {
            ShowMessage(Hwnd(), host::kBoxError, MessageText(GetModuleTexts(), kMsgNoStoredLogo));
            return kWorkerFailedShown;
        } else {
            // Backup has not run yet, so the reason is filled in by hand for BackupFailureText,
            // with the host's own answer kept beside it.
            m_lastBackup.failedPart = procedures::BackupPart::StoredLogos;
            m_lastBackup.fault = r == kAnswerPrinterUnreachable ? procedures::BackupFault::Unreachable
                                                                : procedures::BackupFault::Answered;
            m_lastBackup.source = procedures::BackupSource::Host;
            m_lastBackup.answer = r;
            return kErrMissingObject;
        }
    }
    // Only the address of the member's text is passed. Nothing below assigns m_logoFilePath, and
    // that has to stay so until Backup returns.
    file->SetProperty(bak::kPropLogoPath, reinterpret_cast<std::intptr_t>(m_logoFilePath.c_str()));

    std::intptr_t settings = 0;
    std::intptr_t web = 0;
    if (m_printerSettingsCheck.IsChecked()) {
        // The supplementary document is handed over only when printer settings or a certificate
        // are wanted. With both ticked, the same pointer is set twice.
        file->SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(m_supplementary));
        settings = 1;
        web = m_webContents.IsChecked() ? 1 : 0;
    }
    file->SetProperty(bak::kPropPrinterSettingsOn, settings);
    file->SetProperty(bak::kPropWebContents, web);

    if (IBackupContens* contents = file->GetContents()) {
        contents->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(GetHostWindow()));
    }

    file->SetProperty(bak::kPropProgressCallback, reinterpret_cast<std::intptr_t>(callback));
    file->SetProperty(bak::kPropUserValue, GetRunner().GetProgressUserValue());
    // Gathering moves the display from 10 to 80; this method reports 5 and 10 before it and 100
    // after the save.
    file->SetProperty(bak::kPropProgressStart, 10);
    file->SetProperty(bak::kPropProgressEnd, 80);

    // Three values are possible: kNoCertificateExport when the printer lacks the capability, 0
    // when the box is unticked, otherwise the data of the selected item.
    std::intptr_t certificate = kNoCertificateExport;
    if (m_certificateCapability != kNoCertificateExport) {
        certificate = 0;
        if (m_saveCertificate.IsChecked()) {
            file->SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(m_supplementary));
            certificate = SelectedCertificate();
        }
    }
    file->SetProperty(bak::kPropCertificates, certificate);

    // A named local keeps the text behind c_str() alive through Backup and Save; a temporary would
    // be gone after the next statement.
    const std::string model = FallbackModelName();
    file->SetProperty(bak::kPropFallbackModel, reinterpret_cast<std::intptr_t>(model.c_str()));
    file->SetProperty(bak::kPropPluginTable, PluginTableAddress());

    Report(callback, 10);

    // The flag covers the gathering alone and is lowered before the save, whatever Backup
    // returned.
    if (m_context) m_context->m_backupInProgress = 1;
    int r = file->Backup();
    if (m_context) m_context->m_backupInProgress = 0;
    // Copied before the save, so that a failed save can replace the part and the fault with its
    // own.
    m_lastBackup = static_cast<CBakFile*>(file)->LastBackupResult();
    if (r == bak::kOk) {
        // The target is written only after a complete gather, so a failed one does not reach Save.
        r = file->Save(WideTextRef{m_backupTarget.c_str()});
        if (r != bak::kOk) {
            m_lastBackup.failedPart = procedures::BackupPart::File;
            // From Save, kErrDamagedFile is taken to mean that the file could not be created; the
            // other codes count as a failed write.
            m_lastBackup.fault = r == bak::kErrDamagedFile ? procedures::BackupFault::CannotCreate
                                                           : procedures::BackupFault::WriteFailed;
            m_lastBackup.path = m_backupTarget;
        }
    }

    Report(callback, 100);
    // The many codes shrink to two here; the detail travels to OnBackup in m_lastBackup.
    return r == bak::kOk ? kCommandOk : kErrBackupFailed;
}

}  // namespace qnu::ui
