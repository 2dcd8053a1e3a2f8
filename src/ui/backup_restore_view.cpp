/*
 * Runs the backup and restore screen: it sets up the controls from the printer's capabilities,
 * keeps the option state, routes clicks to the commands and holds what those commands share.
 * OnInitDialog binds the controls, OnInitialUpdate then obtains the context and the host's
 * documents and shapes the screen, and OnScreenShown refreshes the logo state and the restore file
 * at each showing. The handlers keep m_logoMode and the enabled states in step with the boxes, and
 * the workers read them later. CommandScope lets one command run at a time and freezes the
 * controls meanwhile. The documents are held until OnDestroy returns them to the host.
 */
#include "ui/backup_restore_view.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/document_values.h"
#include "frame/form_view_ctrl.h"
#include "frame/frame_codes.h"
#include "lang/module_texts.h"
#include "platform/host_message.h"
#include "platform/text.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/unique_handle.h"
#include "platform/winui/wide.h"
#include "ui/command_codes.h"
#include "ui/lang_apply.h"
#include "ui/resources/resource.h"
#include "ui/restore_description.h"

namespace qnu::ui {
namespace {

// The language files give the logo-mode items these meanings.
static_assert(kLogoModeUserFile == lang::texts::kLogoModeUserFile);
// SelectedLogoMode uses the items' data as the mode without translating it, so values that drift
// apart must stop the build.
static_assert(kLogoModeHostFile == lang::texts::kLogoModeFromHost);
static_assert(kLogoModeNone == lang::texts::kLogoModeNone);

constexpr std::uint32_t kCapabilityBuffer = 256;
// Also the limit SetUpSettingsFile uses to recognise a folder that fills the whole path length.
constexpr std::size_t kPathChars = 260;

std::wstring W(std::u16string_view text) {
    return winui::ToWide(text);
}

}  // namespace

CBackupRestoreView::CBackupRestoreView() = default;
CBackupRestoreView::~CBackupRestoreView() = default;

// The handlers and OnInitialUpdate work through these members, so a new control has to be attached
// here before it is used there.
BOOL CBackupRestoreView::OnInitDialog() {
    AttachItem(IDC_STORED_LOGO, m_storedLogo);
    AttachItem(IDC_LOGO_MODE, m_logoModeCombo);
    AttachItem(IDC_PRINTER_SETTINGS, m_printerSettingsCheck);
    AttachItem(IDC_WEB_CONTENTS, m_webContents);
    AttachItem(IDC_BACKUP, m_backupButton);
    AttachItem(IDC_RESTORE_FILE, m_restoreFile);
    AttachItem(IDC_BROWSE, m_browseButton);
    AttachItem(IDC_DESCRIPTION, m_description);
    AttachItem(IDC_RESTORE, m_restoreButton);
    AttachItem(IDC_SAVE_CERTIFICATE, m_saveCertificate);
    AttachItem(IDC_CERTIFICATE, m_certificateCombo);
    AttachItem(IDC_ADMIN_PASSWORD, m_adminPassword);
    // FALSE tells Windows not to set the keyboard focus to the default control.
    return FALSE;
}

// The documents are returned before the base class does its own teardown.
void CBackupRestoreView::OnDestroy() {
    ReleaseDocuments();
    frame::CCommonFormView::OnDestroy();
}

// ---------------------------------------------------------------------------
// First update and the screen's shape.

void CBackupRestoreView::OnInitialUpdate() {
    winui::WaitCursor wait;
    // The context comes first because SetUpSettingsFile gives up without it.
    m_context = GetContext();
    (void)AcquireDocuments();

    frame::CCommonFormView::OnInitialUpdate();
    // The combo boxes need their items before a selection is set below; the items' data also
    // supplies the logo mode.
    ApplyCaptions(GetModuleTexts(), Hwnd());
    ApplyComboItems(GetModuleTexts(), Hwnd());

    // A capability text beginning with "1" selects the first logo mode. "0", an empty text or a
    // missing capability selects the second.
    std::string bitimageMode;
    const bool fromHost =
        HasCapability(kCapBitimageMode, &bitimageMode) && !bitimageMode.empty() && bitimageMode[0] == '1';
    // Setting a selection from code sends no CBN_SELCHANGE, so the handler is called by hand to
    // bring m_logoMode along.
    m_logoModeCombo.SetCurSel(fromHost ? 0 : 1);
    OnLogoModeChanged();

    m_printerSettingsCheck.SetCheck(BST_CHECKED);
    // This may bring back the remembered restore file, which OnScreenShown then displays through
    // RefreshRestoreInfo.
    SetUpSettingsFile();
    m_webContents.Show(false);
    m_webContents.SetCheck(BST_UNCHECKED);

    std::string exportCertificate;
    if (HasCapability(kCapExportCertificate, &exportCertificate)) {
        // The text is read as a decimal number, so "2" gives 2 and a text without leading digits
        // gives 0. BackupWorker compares the result with kNoCertificateExport.
        m_certificateCapability =
            static_cast<std::int32_t>(std::strtol(exportCertificate.c_str(), nullptr, 10));
        m_saveCertificate.Show(true);
        m_certificateCombo.Show(true);
        m_certificateCombo.SetCurSel(0);
        m_certificateCombo.Enable(m_saveCertificate.IsChecked());
        UpdateBackupButton();
    }

    // m_passwordCheck decides more than the box's visibility: OnBackup authenticates and
    // CheckSetUpForRestore insists on the pass phrase only while it is true.
    if (HasCapability(kCapNoPasswordCheck)) {
        m_adminPassword.Show(false);
        m_passwordCheck = false;
    } else {
        m_adminPassword.Show(true);
        m_passwordCheck = true;
    }

    m_rebootCheck = HasCapability(kCapRebootCheck);

    // Stands after the capability checks because it overrides what they showed. The boxes are
    // unticked as well as hidden, since the commands read the tick and a hidden one would still
    // count. m_passwordCheck is left alone, so authentication goes on as decided above.
    if (!device::HasDocumentValue(m_printerSettings, device::kPathServerCertIndexIntSpec)) {
        m_saveCertificate.SetCheck(BST_UNCHECKED);
        m_certificateCombo.SetCurSel(0);
        m_adminPassword.SetCheck(BST_UNCHECKED);
        m_saveCertificate.Show(false);
        m_certificateCombo.Show(false);
        m_adminPassword.Show(false);
    }
}

// `text` is written only when the capability exists, so a caller's string keeps its earlier
// content otherwise. Without a reader each capability counts as missing.
bool CBackupRestoreView::HasCapability(const char* path, std::string* text) const {
    host::ICapabilityReader* reader = GetCapabilityReader();
    if (!reader) return false;
    char buffer[kCapabilityBuffer] = {};
    const bool has = reader->HasCapability(path, buffer, kCapabilityBuffer, 0, 0);
    // Ends the text inside the buffer even when the reader fills it completely.
    buffer[kCapabilityBuffer - 1] = '\0';
    if (has && text) *text = buffer;
    return has;
}

// May be called again: a document already held is not requested a second time, which keeps one
// request to one release. If the second document fails, the first stays held and ReleaseDocuments
// returns it.
int CBackupRestoreView::AcquireDocuments() {
    platform::SendHostMessage(GetHostWindow(), host::kMsgGetService, host::kServiceDocuments,
                              reinterpret_cast<std::intptr_t>(&m_documentProvider));
    if (!m_documentProvider) return kErrNoDocument;
    if (!m_printerSettings) {
        // A local receives the pointer, so a failed request leaves the member null and
        // ReleaseDocuments does not return something never obtained.
        host::IHostDocument* document = nullptr;
        if (m_documentProvider->GetDocument(host::kDocumentPrinterSettings, &document) != 0)
            return kErrNoDocument;
        m_printerSettings = document;
    }
    if (!m_supplementary) {
        host::IHostDocument* document = nullptr;
        if (m_documentProvider->GetDocument(host::kDocumentSupplementary, &document) != 0)
            return kErrNoDocument;
        m_supplementary = document;
    }
    return frame::kSuccess;
}

// Each pointer is cleared after its release, so a second call returns nothing twice.
void CBackupRestoreView::ReleaseDocuments() {
    if (!m_documentProvider) return;
    if (m_printerSettings) {
        m_documentProvider->ReleaseDocument(host::kDocumentPrinterSettings);
        m_printerSettings = nullptr;
    }
    if (m_supplementary) {
        m_documentProvider->ReleaseDocument(host::kDocumentSupplementary);
        m_supplementary = nullptr;
    }
}

void CBackupRestoreView::SetUpSettingsFile() {
    host::IHostSettingsReader* reader = GetSettingsReader();
    // Without a reader or a context m_settingsFile is not set here, and RefreshRestoreInfo skips
    // the writing when it is empty.
    if (!reader || !m_context) return;
    // The host's text is copied at once: it stays valid only until the next call.
    const std::u16string folder(HandedText(reader->GetFolder(host::kFolderModuleSettings), kPathChars));
    // Without the host's folder there is no place for the file (it would land
    // in the root of the current drive); a folder of a path's length or more
    // leaves no room for the file name.
    if (folder.empty() || folder.size() == kPathChars) return;
    // The view is bounded by the array's size, so a port name that fills it without a terminator
    // is not read past its end.
    const std::u16string_view port = UntilNul(
        std::u16string_view(m_context->m_device.m_portName, std::size(m_context->m_device.m_portName)));
    // The qualifier is needed: inside this method the bare name would find the method itself, not
    // the free function.
    SettingsFileState state = ui::SetUpSettingsFile(folder, port);
    m_settingsFile = std::move(state.path);
    m_settingsSection = std::move(state.section);
    // With no remembered name, the one already held is kept.
    if (!state.restoreFileName.empty()) m_restoreFileName = std::move(state.restoreFileName);
}

// ---------------------------------------------------------------------------
// Each time the screen is shown.

int CBackupRestoreView::OnScreenShown() {
    winui::WaitCursor wait;
    // The block is zeroed and the count is read only after a successful read. A failed read
    // therefore shows as no stored logos.
    std::vector<std::uint8_t> block(kStoredLogoBlockSize, 0);
    bool storedLogos = false;
    if (DataManagerRead(kStoredLogoPluginId, block.data(), kStoredLogoBlockSize) == 0) {
        std::int32_t count = 0;
        // Copied bytewise because the offset into a byte block need not be aligned for a 32-bit
        // integer.
        std::memcpy(&count, block.data() + kStoredLogoCountOffset, sizeof count);
        storedLogos = count > 0;
    }
    m_storedLogo.SetCheck(storedLogos ? BST_CHECKED : BST_UNCHECKED);

    char16_t path[kPathChars] = {};
    platform::SendHostMessage(GetHostWindow(), host::kMsgCallModule, host::kRequestStoredLogoPath,
                              reinterpret_cast<std::intptr_t>(path));
    path[kPathChars - 1] = u'\0';
    // Replaces a path chosen earlier in ChooseLogoFile with the host's current one at each
    // showing; it is empty when the host wrote nothing.
    m_logoFilePath = path;

    // Ticking a box from code raises no click, so the handler is run here to update the mode, the
    // combo box and the Backup button.
    OnStoredLogoClicked();
    RefreshRestoreInfo();
    return static_cast<int>(platform::SendHostMessage(GetHostWindow(), host::kMsgViewShown, 0, 0));
}

// ---------------------------------------------------------------------------
// Option handlers.

std::int32_t CBackupRestoreView::SelectedLogoMode() const {
    // The mode is the item's data, so the order of the items in the list can change without
    // affecting it.
    return static_cast<std::int32_t>(m_logoModeCombo.GetItemData(m_logoModeCombo.GetCurSel()));
}

// Unticking sets the mode to none but leaves the combo's selection, which counts again when the
// box is ticked.
void CBackupRestoreView::OnStoredLogoClicked() {
    if (m_storedLogo.IsChecked()) {
        m_logoMode = SelectedLogoMode();
        m_logoModeCombo.Enable(true);
    } else {
        m_logoMode = kLogoModeNone;
        m_logoModeCombo.Enable(false);
    }
    UpdateBackupButton();
}

// Backup needs at least one of stored logos, certificate or printer settings. Web contents alone
// do not enable it, because they are taken only along with printer settings.
void CBackupRestoreView::UpdateBackupButton() {
    m_webContents.Enable(m_printerSettingsCheck.IsChecked());
    m_backupButton.Enable(m_storedLogo.IsChecked() || m_saveCertificate.IsChecked() ||
                          m_printerSettingsCheck.IsChecked());
}

void CBackupRestoreView::OnLogoModeChanged() {
    m_logoMode = SelectedLogoMode();
}

// The certificate list can be used only while its box is ticked, and the tick also counts towards
// enabling Backup.
void CBackupRestoreView::OnSaveCertificateClicked() {
    m_certificateCombo.Enable(m_saveCertificate.IsChecked());
    UpdateBackupButton();
}

// The commands are in backup_command.cpp, restore_command.cpp and
// json_export_command.cpp.

namespace {
// The controls a user operates; the edit and the description only show.
constexpr int kOperatedControls[] = {IDC_STORED_LOGO,  IDC_LOGO_MODE,     IDC_PRINTER_SETTINGS,
                                     IDC_WEB_CONTENTS, IDC_BACKUP,        IDC_BACKUP_JSON,
                                     IDC_BROWSE,       IDC_RESTORE,       IDC_SAVE_CERTIFICATE,
                                     IDC_CERTIFICATE,  IDC_ADMIN_PASSWORD};
}  // namespace

// When a command is already running, m_running stays false and the destructor does nothing, so a
// refused scope cannot unlock the controls of the running one.
CBackupRestoreView::CommandScope::CommandScope(CBackupRestoreView& view) : m_view(view) {
    if (m_view.m_commandRunning) return;
    m_view.m_commandRunning = true;
    m_running = true;
    // The focus is noted before the loop, since disabling the focused control loses it. Only a
    // control inside this view is remembered.
    HWND focus = GetFocus();
    if (focus && IsChild(m_view.Hwnd(), focus)) m_focus = focus;
    for (int id : kOperatedControls) {
        HWND control = GetDlgItem(m_view.Hwnd(), id);
        if (!control) continue;
        // The state before the command is saved, so a control that was already disabled does not
        // come back enabled. Controls missing from the template are passed over.
        m_saved.push_back({id, IsWindowEnabled(control) != 0});
        EnableWindow(control, FALSE);
    }
}

CBackupRestoreView::CommandScope::~CommandScope() {
    if (!m_running) return;
    for (const Saved& s : m_saved) EnableWindow(GetDlgItem(m_view.Hwnd(), s.id), s.enabled ? TRUE : FALSE);
    // Disabling the focused control left the keyboard focus nowhere, on the
    // top-level window once a dialog had closed, or on the one control left
    // enabled (the file name); it goes back, unless it is in another window now.
    HWND now = GetFocus();
    const HWND top = GetAncestor(m_view.Hwnd(), GA_ROOT);
    if (m_focus && IsWindowEnabled(m_focus) && IsWindowVisible(m_focus) &&
        (!now || now == top || IsChild(top, now))) {
        ::SetFocus(m_focus);
    }
    // Cleared last, so clicks that arrive while the controls and the focus are being restored are
    // still dropped by OnCommand.
    m_view.m_commandRunning = false;
}

// Enabling a control directly during a command would be undone by the destructor, so the change is
// made to the saved state. An id that was not saved is ignored.
void CBackupRestoreView::CommandScope::EnableAtEnd(int id, bool enabled) noexcept {
    for (Saved& s : m_saved) {
        if (s.id == id) s.enabled = enabled;
    }
}

bool CBackupRestoreView::OnCommand(UINT id, UINT code, HWND control) {
    // Only notifications that this method handles itself are held back during a command; the rest
    // still reach the base class.
    const bool routed = code == BN_CLICKED || (code == CBN_SELCHANGE && id == IDC_LOGO_MODE);
    // The running command's options stay as they are; its worker reads them.
    if (routed && m_commandRunning) return true;
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_BACKUP:
                OnBackup();
                return true;
            case IDC_BACKUP_JSON:
                OnBackupJson();
                return true;
            case IDC_RESTORE:
                OnRestore();
                return true;
            case IDC_BROWSE:
                OnBrowse();
                return true;
            case IDC_STORED_LOGO:
                OnStoredLogoClicked();
                return true;
            case IDC_PRINTER_SETTINGS:
                UpdateBackupButton();
                return true;
            case IDC_SAVE_CERTIFICATE:
                OnSaveCertificateClicked();
                return true;
            default:
                break;
        }
    }
    if (code == CBN_SELCHANGE && id == IDC_LOGO_MODE) {
        OnLogoModeChanged();
        return true;
    }
    return frame::CCommonFormView::OnCommand(id, code, control);
}

// ---------------------------------------------------------------------------
// Restarts, the restore file and the file dialog.

int CBackupRestoreView::GetRebootWaitParameters(frame::RebootWaitParameters* record) {
    // Returns 1 when the record was filled and 0 when there is none to fill.
    if (!record) return 0;
    record->m_reconnectIntervalMs = 500;
    const std::int32_t type = m_context ? m_context->m_interfaceType : 0;
    // Type 4 waits 20000 ms with divisor 40, type 2 waits 20000 ms with 35, and type 0, also used
    // without a context, waits 10000 ms with 30.
    if (type >= 1 && type <= 5) {
        record->m_initialWaitMs = 20000;
        record->m_progressDivisor = type == 4 ? 40 : 35;
    } else {
        record->m_initialWaitMs = 10000;
        record->m_progressDivisor = 30;
    }
    // Has to follow the choice above, because it replaces the initial wait for each interface type
    // while the divisor stays.
    if (m_rebootCheck) record->m_initialWaitMs = 5000;
    return 1;
}

// Shows m_restoreFileName, remembers it in the settings file and describes its content. Call it
// after each change of that name, as OnBackup does.
void CBackupRestoreView::RefreshRestoreInfo() {
    if (m_restoreFileName.empty()) {
        m_description.SetText(L"");
        return;
    }
    m_restoreFile.SetText(W(m_restoreFileName));
    // A long path shows its end, where the file's name is.
    const LPARAM end = static_cast<LPARAM>(m_restoreFileName.size());
    // An empty selection at the end only moves the caret; the second message is what scrolls the
    // edit to it.
    SendMessageW(m_restoreFile.Hwnd(), EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(m_restoreFile.Hwnd(), EM_SCROLLCARET, 0, 0);
    if (!m_settingsFile.empty())
        WriteRestoreFileName(SettingsFileState{m_settingsFile, m_settingsSection, {}}, m_restoreFileName);
    // A file that cannot be opened leaves the description empty, while its name stays shown and
    // remembered.
    IBakFile* file = m_bakFileManager.Open(m_restoreFileName);
    m_description.SetText(file ? W(DescribeBakFile(*file)) : std::wstring());
}

// The document's name goes first and the capability reader's is used only when that one fails or
// is empty. The result can still be empty.
std::u16string CBackupRestoreView::ProposedModelName() const {
    std::string model;
    if (device::ReadDocumentModelName(m_printerSettings, model) != frame::kSuccess) model.clear();
    if (model.empty()) {
        if (host::ICapabilityReader* reader = GetCapabilityReader()) {
            // The operation has no documented result: what the buffer holds is the name.
            char buffer[kCapabilityBuffer] = {};
            (void)reader->GetModelNameNarrow(1, buffer, kCapabilityBuffer, 0, 0);
            buffer[kCapabilityBuffer - 1] = '\0';
            model = buffer;
        }
    }
    return Utf8ToWide(model);
}

// `path` is written only when the user confirms; otherwise it keeps its content and the dialog's
// code says why.
int CBackupRestoreView::ChooseBackupFile(bool open, std::u16string& path) {
    winui::FileDialogRequest request;
    request.owner = Hwnd();
    request.filter = L"Backup File(*.BAK)|*.BAK||";
    request.defaultExtension = L"BAK";
    request.flags = winui::kFileDialogHideReadOnly |
                    (open ? winui::kFileDialogMustExist : winui::kFileDialogPromptOverwrite);
    if (open) request.initialName = W(m_restoreFileName);

    // True for each save, and for an open while no restore file is known. The dialog then starts
    // in the restore file's folder: for "C:\Backups\a.BAK" that is "C:\Backups".
    if (request.initialName.empty()) {
        if (!m_restoreFileName.empty()) {
            const auto slash = m_restoreFileName.rfind(u'\\');
            if (slash != std::u16string::npos) request.initialFolder = W(m_restoreFileName.substr(0, slash));
        } else {
            // Without a restore file the user's documents folder is offered; if the lookup fails,
            // the initial folder stays unset.
            wchar_t documents[MAX_PATH] = {};
            if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
                request.initialFolder = documents;
        }
        request.initialName = W(DefaultBackupFileName(ProposedModelName(), platform::LocalNow()));
    }

    std::wstring chosen;
    const int result = open ? winui::FileDialogs().ChooseOpen(request, chosen)
                            : winui::FileDialogs().ChooseSave(request, chosen);
    if (result == winui::kFileDialogOk) path = winui::ToU16(chosen);
    return result;
}

// ---------------------------------------------------------------------------
// The worker threads of the three commands.

DWORD CBackupRestoreView::RunThreadEntry(
    void* parameter, int (CBackupRestoreView::*worker)(frame::ProgressCallback)) noexcept {
    // Common end of the worker threads: whatever the worker does, the thread ends with a code that
    // the command can evaluate.
    auto* view = static_cast<CBackupRestoreView*>(parameter);
    if (!view) return static_cast<DWORD>(kErrNoView);
    int result = kErrBackupFailed;
    // An exception must not leave this noexcept function, as it would end the whole process. It is
    // turned into an ordinary backup failure.
    try {
        result = (view->*worker)(view->GetRunner().GetProgressCallback());
    } catch (...) {
        result = kErrBackupFailed;
    }
    // A failed worker may stop at any percentage, so the display is completed here. A cancelled
    // one is left where it stands.
    if (result != kWorkerCancelled) view->Report(view->GetRunner().GetProgressCallback(), 100);
    return static_cast<DWORD>(result);
}

// A worker may run without a callback; the reports are then dropped.
void CBackupRestoreView::Report(frame::ProgressCallback callback, int percent) {
    if (callback) callback(percent, GetRunner().GetProgressUserValue());
}

}  // namespace qnu::ui
