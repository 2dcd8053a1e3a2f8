// The module's screen: the Backup/Restore view. Its upper part backs up the
// connected printer into a BAK file, its lower part restores a chosen BAK file,
// and a hidden part exports the printer-settings document as JSON. This class
// holds the screen's state, shapes it from the printer's capabilities, keeps
// the last restore file per port in the settings file, describes the chosen
// restore file, and offers the file dialog the commands share.
//
// The commands (OnBackup, OnBackupJson, OnRestore, OnBrowse) are virtual
// operations in the documented slot order after the view protocol of
// CCommonFormView; the buttons route to them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bakfile/backup_result.h"
#include "bakfile/bak_file_manager.h"
#include "bakfile/restore_result.h"
#include "frame/common_form_view.h"
#include "platform/winui/controls.h"
#include "procedures/file_procedures.h"
#include "procedures/read_back.h"
#include "procedures/restore_session.h"
#include "procedures/safety_snapshot.h"
#include "ui/command_texts.h"
#include "ui/ex_combo_box.h"
#include "ui/portable/restorable.h"
#include "ui/settings_file.h"

namespace qnu::ui {

// Logo modes (item data of 11024).
inline constexpr std::int32_t kLogoModeUserFile = 0;
inline constexpr std::int32_t kLogoModeHostFile = 1;
inline constexpr std::int32_t kLogoModeNone = 2;

inline constexpr std::int32_t kNoCertificateExport = -1;
inline constexpr std::uint32_t kStoredLogoPluginId = 0x10002;
inline constexpr std::uint32_t kStoredLogoBlockSize = 0x23440;
inline constexpr std::size_t kStoredLogoCountOffset = 0x2C;

// The printer's capability paths and document path that shape the screen.
inline constexpr char kCapBitimageMode[] = "Logo/BitimageMode";
inline constexpr char kCapExportCertificate[] = "Support/ExportCertificate";
inline constexpr char kCapNoPasswordCheck[] = "Support/NoPasswordCheck";
inline constexpr char kCapRebootCheck[] = "Support/RebootCheck";

inline constexpr int kErrNoDocument = -5002;
// The restore worker's progress: the safety snapshot, then the restore.
inline constexpr int kSnapshotProgressStart = 10;
inline constexpr int kSnapshotProgressEnd = 25;
inline constexpr int kRestoreProgressStart = 10;
inline constexpr int kRestoreProgressEnd = 60;

class CBackupRestoreView : public frame::CCommonFormView {
public:
    CBackupRestoreView();
    ~CBackupRestoreView() override;

    // Overrides of the view protocol.
    void OnInitialUpdate() override;
    int OnScreenShown() override;
    int GetRebootWaitParameters(frame::RebootWaitParameters* record) override;

    // Further operations, in slot order.
    virtual void OnBackup();
    virtual void OnBackupJson();
    virtual void OnRestore();
    virtual void OnBrowse();
    virtual void OnStoredLogoClicked();
    virtual void UpdateBackupButton();
    virtual void OnLogoModeChanged();

    void OnSaveCertificateClicked();

    // True from a command's first question until its last message box has closed.
    bool IsCommandRunning() const noexcept { return m_commandRunning; }

    // Used by the commands.
    // Shows the open (true) or save dialog for a BAK file; the dialog's result
    // (1 = OK) with the chosen file in `path`.
    int ChooseBackupFile(bool open, std::u16string& path);
    void RefreshRestoreInfo();
    int AcquireDocuments();
    void ReleaseDocuments();

    // State for the commands and tests.
    std::int32_t GetLogoMode() const noexcept { return m_logoMode; }
    const std::u16string& GetRestoreFileName() const noexcept { return m_restoreFileName; }
    void SetRestoreFileName(std::u16string name) { m_restoreFileName = std::move(name); }
    const std::u16string& GetLogoFilePath() const noexcept { return m_logoFilePath; }
    const std::u16string& GetSettingsFile() const noexcept { return m_settingsFile; }
    const std::u16string& GetSettingsSection() const noexcept { return m_settingsSection; }
    // The safety snapshot the last restore took (empty: none).
    const std::u16string& GetSnapshotPath() const noexcept { return m_snapshot.path; }
    CBakFileManager& GetBakFileManager() noexcept { return m_bakFileManager; }
    host::IHostDocument* GetPrinterSettings() const noexcept { return m_printerSettings; }
    host::IHostDocument* GetSupplementary() const noexcept { return m_supplementary; }
    std::int32_t GetCertificateCapability() const noexcept { return m_certificateCapability; }
    bool GetPasswordCheck() const noexcept { return m_passwordCheck; }
    bool GetRebootCheck() const noexcept { return m_rebootCheck; }
    std::int32_t GetAutoCertUpdate() const noexcept { return m_autoCertUpdate; }
    void SetAutoCertUpdate(std::int32_t value) noexcept { m_autoCertUpdate = value; }
    // What the last restore worker's Restore took and, on a failure, which part failed how.
    const procedures::RestoreResult& GetLastRestoreResult() const noexcept { return m_restoreReport.restore; }
    // How the last restore session ended.
    const procedures::RestoreReport& GetLastRestoreReport() const noexcept { return m_restoreReport; }
    // Which part the last backup worker could not gather or save, and how.
    const procedures::BackupResult& GetLastBackupResult() const noexcept { return m_lastBackup; }

    // The commands' shared steps (admin_authentication.cpp, restore_command.cpp).
    // 1 authenticated, 100 cancelled, -9999 wrong password; on 1 `out` is the
    // password as a Base64 salted container.
    [[nodiscard]] int AuthenticateAdmin(std::string& out);
    [[nodiscard]] bool VerifyAdminPassword(std::string_view text) const;
    // The name test, the open, the model rule and the restore's own file
    // check, with the reason a file is refused; also sets the
    // auto-certificate-update flag.
    [[nodiscard]] RestoreFileCheck CheckRestorableFile(const std::u16string& path);

    // The workers and their thread entries (the parameter is the view).
    static DWORD WINAPI BackupThreadEntry(void* view) noexcept;
    static DWORD WINAPI RestoreThreadEntry(void* view) noexcept;
    static DWORD WINAPI JsonExportThreadEntry(void* view) noexcept;
    static DWORD WINAPI ReadBackThreadEntry(void* view) noexcept;
    int BackupWorker(frame::ProgressCallback callback);
    int RestoreWorker(frame::ProgressCallback callback);
    int JsonExportWorker(frame::ProgressCallback callback);
    int ReadBackWorker(frame::ProgressCallback callback);

protected:
    BOOL OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    void OnDestroy() override;

    // The controls, in binding order.
    winui::Button m_storedLogo;            // 11002
    winui::ComboBox m_logoModeCombo;       // 11024
    winui::Button m_printerSettingsCheck;  // 11004
    winui::Button m_webContents;           // 11027
    winui::Button m_backupButton;          // 5004
    winui::Edit m_restoreFile;             // 11005
    winui::Button m_browseButton;          // 11006
    winui::Static m_description;           // 11018
    winui::Button m_restoreButton;         // 11009
    winui::Button m_saveCertificate;       // 11028
    CExComboBox m_certificateCombo;        // 11029
    winui::Button m_adminPassword;         // 11030

    std::int32_t m_logoMode = kLogoModeNone;
    std::u16string m_restoreFileName;
    std::u16string m_backupTarget;
    std::u16string m_jsonTarget;
    std::u16string m_logoFilePath;
    host::PluginContext* m_context = nullptr;
    std::u16string m_settingsFile;
    std::u16string m_settingsSection;
    CBakFileManager m_bakFileManager{&procedures::FileProcedures()};
    std::int32_t m_autoCertUpdate = 0;
    host::IHostDocument* m_printerSettings = nullptr;
    host::IHostDocument* m_supplementary = nullptr;
    std::int32_t m_certificateCapability = kNoCertificateExport;
    bool m_passwordCheck = true;
    bool m_rebootCheck = false;

private:
    // One command at a time: the host keeps its window responsive while a
    // worker runs and while a dialog or message box is open, so a click or a
    // command message may reach the screen in the middle of a command. The
    // scope of the running command refuses any other (false), and disables
    // the controls a user operates, so that no option changes under the
    // worker; at its end each control is enabled as it was (or as the command
    // decided) and gets the focus back.
    class CommandScope {
    public:
        explicit CommandScope(CBackupRestoreView& view);
        ~CommandScope();
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
        explicit operator bool() const noexcept { return m_running; }
        // The state of control `id` once the command has ended.
        void EnableAtEnd(int id, bool enabled) noexcept;

    private:
        struct Saved {
            int id;
            bool enabled;
        };
        CBackupRestoreView& m_view;
        bool m_running = false;
        std::vector<Saved> m_saved;
        HWND m_focus = nullptr;
    };

    void SetUpSettingsFile();
    bool HasCapability(const char* path, std::string* text = nullptr) const;
    std::int32_t SelectedLogoMode() const;
    std::u16string ProposedModelName() const;

    // Steps of the commands.
    int AcceptAdminPassword(std::string_view password, std::string& out);
    int AskNewAdminPassword();
    bool ChooseLogoFile();
    bool IsNetworkConnection() const;
    // Message 4 and, after a blank line, why the file is refused.
    void ShowRefusal(const RestoreFileCheck& check);
    // False, after saying that the module is not set up, when the module pass
    // phrase is missing or malformed.
    bool CheckSetUp();
    // CheckSetUp where the restore of the chosen file needs the pass phrase:
    // with the password check, or for a file with password containers.
    bool CheckSetUpForRestore();
    void TakeRestoredPassword(std::string_view password);
    // The restore worker running `m_restoreRequest`, from the engine's
    // pre-restore entry point to its end (restore_command.cpp).
    int RunRestoreWorker();
    // The last message of a restore, from the session's report; some
    // outcomes close the host.
    void ShowRestoreEnd(const procedures::RestoreReport& report, const std::u16string& networkNote,
                        std::u16string_view utility);
    // What the restore session asks of the screen (restore_command.cpp).
    friend class RestoreScreenHost;
    // After a restore the printer took: the ready wait and the host's
    // messages that the restore is done.
    void TellHostRestored();
    int SendModuleRequest(std::uintptr_t request, std::intptr_t argument);
    // A 1524 request answered with a path in a zeroed buffer of 260 characters.
    std::u16string HostPathRequest(std::uintptr_t request, int* result = nullptr);
    // What a backup's file object is handed, for the Backup command and the
    // safety snapshot alike (backup_command.cpp): the host's logo file after
    // the host's pause; the certificate chosen in the list (the first when
    // none is); the capability reader's model name; the host's plug-in table.
    std::u16string HostLogoFileRequest(int* result);
    std::intptr_t SelectedCertificate() const;
    std::string FallbackModelName() const;
    std::intptr_t PluginTableAddress();
    void Report(frame::ProgressCallback callback, int percent);
    static DWORD RunThreadEntry(void* view,
                                int (CBackupRestoreView::*worker)(frame::ProgressCallback)) noexcept;

    // Around the restore (restore_safety.cpp): the question's paragraph of
    // what will change in `file` (as CheckRestorableFile opened it, still
    // held by the manager); the safety snapshot (kWorkerCancelled when the user
    // will not restore without one); the offer to put it back after a
    // failure, true when it was made (the failure has then been shown).
    std::u16string RestorePreview(const IBakFile* file);
    std::u16string SnapshotFolder() const;
    bool SnapshotWanted() const;
    // On the user-interface thread, before the worker starts.
    procedures::SnapshotSources SnapshotSourcesNow();
    // On the worker, from m_snapshotSources; `restoring`: the file the restore sends.
    int TakeSafetySnapshot(frame::ProgressCallback callback, const IBakFile* restoring);
    // The question after a failure the printer took parts of.
    bool AskPutBack(const procedures::RestoreReport& report);
    // Messages 6, 15 and why the restore failed.
    std::u16string RestoreFailure(const procedures::RestoreResult& result,
                                  TakenParts taken = TakenParts::StayApplied);

    // The check of the printer after a restore that succeeded
    // (restore_read_back.cpp): the document as it was before anything was
    // sent; then, after the host was told the restore is done, the printer
    // read again on a worker of its own and compared with `path` (the
    // restored file or the snapshot put back). Its paragraph for the success
    // message; recorded in `record` and the module's log.
    void TakeReadBackBaseline();
    std::u16string ReadBackAfterRestore(const std::u16string& path, procedures::RestoreResult& record,
                                        bool putBack = false);

    host::IDocumentProvider* m_documentProvider = nullptr;
    procedures::BackupResult m_lastBackup;
    bool m_commandRunning = false;
    procedures::SnapshotSources m_snapshotSources;  // fixed when the restore starts
    procedures::SnapshotRecord m_snapshot;          // the last restore's safety snapshot; path empty: none
    // The restore the next restore worker runs, fixed on the user-interface
    // thread, and what it reported.
    procedures::RestoreRequest m_restoreRequest;
    procedures::RestoreReport m_restoreReport;
    procedures::ReadBackBaseline m_readBackBaseline;
    // The read-back worker's input, fixed on the user-interface thread, and its outcome.
    std::u16string m_readBackPath;
    procedures::SnapshotSources m_readBackSources;
    std::u16string m_readBackLogos;  // the host's logo file of the printer; empty: none
    procedures::ReadBackOutcome m_readBack;
};

}  // namespace qnu::ui
