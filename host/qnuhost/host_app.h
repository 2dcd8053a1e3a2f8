// qnuhost, our host utility: it reads a printer's identity over TCP, builds
// the simulated host's services for it (context record, documents,
// capabilities, data manager, plug-in table with a network sibling, module
// calls; sim_host.h) with a real TCP engine (tcp_engine.h), puts the screen
// of the Backup/Restore module into its main window through the module's
// exports in the host's order of calls, and answers every host message —
// the progress window with its bar, the worker start, the ready check (the
// printer's status query), message boxes and WM_CLOSE.
//
// Scripted commands press the screen's own buttons (BM_CLICK on 5004, and on
// 11006 then 11009) while a DialogAnswerer answers the file and password
// dialogs they open; each reports whether the module said it succeeded: its
// last message box is the success message (information, or the notice before
// the host closes after a restore), and a backup file exists afterwards, a
// restore was announced to the host with message 3026 (or that notice).
//
// What the host keeps for the module (settings folder with QNUSTGSAV_RST.INI,
// the stored-logo file it hands out) lives in the work folder.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "dialog_answerer.h"
#include "host_services.h"
#include "module_exports.h"
#include "outcome_texts.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "tcp_engine.h"
#include "tcp_engine_identity.h"

namespace qnu::qnuhost {

struct HostOptions {
    std::string printerHost = "127.0.0.1";
    std::uint16_t printerPort = 9100;
    std::u16string languageFolder;  // with 0409.DAT
    std::u16string workFolder;      // the host's settings folder (exists)
    std::int32_t languageId = 0x409;
    bool interactive = false;
    int questionAnswer = host::kAnswerYes;
    std::optional<std::wstring> password;  // for the administrator-password dialog
    bool visible = true;
    // Questions as real message boxes, the screen saved as <prefix>-1.png,
    // <prefix>-2.png … before each is answered (scripted; empty: none).
    std::wstring questionShots;
    bool allBoxes = false;  // every message box so, not only the questions
    int width = 720;
    int height = 520;
    OutputSink out;  // the host's lines for the user
};

// What a restore's success message says of the module's check of the printer
// after the restart (its paragraph "Checked after the restart: …" or "Not
// checked: …"), read as a person reads it.
enum class ReadBackSaid { Nothing, Holds, Differs, NotChecked };

struct CommandOutcome {
    bool success = false;
    ReadBackSaid readBack = ReadBackSaid::Nothing;
    std::string why;  // for people
    std::uint32_t lastKind = 0;
    std::u16string lastText;
    bool closeRequested = false;
    // A restore: how it ended, read from the last message box as a person
    // reads it (outcome_texts.h).
    RestoreEnd restoreEnd = RestoreEnd::None;
};

class QnuHost {
public:
    explicit QnuHost(HostOptions options);
    ~QnuHost();
    QnuHost(const QnuHost&) = delete;
    QnuHost& operator=(const QnuHost&) = delete;

    // Asks the printer who it is and builds the host for it. False with why
    // (the printer does not answer, or answers nonsense).
    bool ConnectPrinter(std::string* error);
    // Builds the host for an identity known already (the printer's answer of
    // an earlier run), without asking the printer.
    void BuildFor(const sim::PrinterIdentity& identity);

    // The host's order of calls up to the shown, focused screen. False with why.
    bool StartModule(const ModuleExports& exports, std::string* error);
    // Leaves the screen and finalizes the module (once; also at destruction).
    void StopModule();

    CommandOutcome Backup(const std::wstring& file);
    CommandOutcome Restore(const std::wstring& file);
    // Runs the message loop until the host window is closed.
    void RunInteractive();

    // The main window's client area as a PNG file.
    bool SaveScreenshot(const std::wstring& path);
    // The main window and the question over it as a PNG file (any thread).
    bool SaveQuestionScreenshot(HWND question, const std::wstring& path);
    // Takes one screenshot when a progress report first reaches `percent`.
    void ScreenshotAtProgress(int percent, std::wstring path);

    bool CloseRequested() const { return m_closeRequested; }
    HWND ViewWindow() const;
    std::wstring ItemText(int id) const;
    sim::SimHost& Sim() { return *m_sim; }
    sim::TcpEngine& Engine() { return m_engine; }
    HostMessageBoxes& MessageBoxes() { return *m_boxes; }
    ProgressWindow& Progress() { return *m_progress; }
    const sim::PrinterIdentity& Identity() const { return m_identity; }

private:
    void InstallHandlers();
    void PrepareHostSources();
    // Reads the printer's identity again and brings the host's data for the
    // module up to date (documents, capabilities, logos, host sources); false
    // when the printer cannot be read, and the host's sources then answer so.
    // Done when a worker starts and when the Restore button is pressed, with
    // what the module wrote into the document since laid over it; and on
    // message 1226 (the printer is back after a restore), as it is.
    enum class Refresh { KeepModuleChanges, AfterRestart };
    bool RefreshFromPrinter(Refresh kind = Refresh::KeepModuleChanges);
    std::intptr_t RunWorker(const host::WorkerRecord* record);
    // What is queued for this thread, with the screen's keyboard handling.
    void PumpHostMessages();
    void DispatchHostMessage(MSG& msg);
    static LRESULT CALLBACK ViewSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data) noexcept;
    static LRESULT CALLBACK MainSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data) noexcept;
    bool Click(int id, std::string* why);
    void ChooseStoredLogosOverAFile();
    CommandOutcome Finish(const char* command, std::size_t boxesBefore, bool backup,
                          const std::wstring& file);
    void Say(const std::string& line) const;
    DialogAnswers Answers(const std::wstring& file);
    bool SaveScreenRect(RECT area, const std::wstring& path);

    HostOptions m_options;
    InstalledTexts m_texts;  // the module's own messages of the installed language file
    sim::TcpEngine m_engine;
    sim::PrinterIdentity m_identity;
    std::unique_ptr<sim::SimHost> m_sim;
    std::unique_ptr<sim::SimHostWindows> m_windows;
    std::unique_ptr<HostMessageBoxes> m_boxes;
    std::unique_ptr<ProgressWindow> m_progress;
    DialogAnswerer m_answerer;
    ModuleExports m_exports;
    bool m_started = false;
    bool m_closeRequested = false;
    bool m_restoreAnnounced = false;  // message 3026 since the command began
    std::u16string m_logoFile;
    // The logo file holds what the printer holds now: false after a read of
    // the printer failed, when the host cannot tell which logos it has.
    bool m_logosCurrent = false;
    std::string m_loadedSettings;  // the printer's settings as the host last read them
    HWND m_lastFocus = nullptr;    // the screen's control with the focus when the main window was left
    HWND m_view = nullptr;         // the screen, while the host watches its Restore button
    int m_shotAt = -1;
    int m_questionShots = 0;
    std::wstring m_shotPath;
};

}  // namespace qnu::qnuhost
