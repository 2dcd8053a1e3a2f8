// The commands' tests drive the real Backup/Restore screen as a technician
// would: the module started on the simulated host (its real windows, message
// boxes answered from a script and recorded), the buttons clicked, the file
// dialogs answered through the file-dialog seam, the module's own modal
// dialogs found by their template and driven through their controls, and a
// printer model behind a simulated engine, all on the virtual clock.
//
// What a flow did is read back whole: the host messages in order (Trace), the
// message boxes with their kinds and texts, the worker runs.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "crypto/pass_phrase.h"
#include "platform/clock.h"
#include "printer_model.h"
#include "qnu/byte_string.h"
#include "sim_engine.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/modal_dialog_driver.h"
#include "support/scripted_file_dialogs.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"
#include "support/utf16_text.h"
#include "ui/backup_restore_view.h"

namespace qnu::ui::test {

inline constexpr char kPassPhrase[] = "Y29tbWFuZHMtdGVzdC1wYXNzLXBocmFzZS0zMmJ5dGU=";
inline constexpr char16_t kUtilityName[] = u"QN Setup Utility";

// The language file of the tests. It leaves out messages 2, 4, 6, 12 and
// the logo dialog's title and message, so that their built-in English texts show.
extern const char16_t kLanguageFile[];

using qnu::test::WriteLanguageFile;

// The Base64 salted container of `text` with the tests' pass phrase, and back.
std::string Seal(std::string_view text);
std::string Unseal(std::string_view base64);

// A file with `bytes`; its full path.
std::u16string WriteFile(const std::u16string& path, std::string_view bytes);

// A version-2 BAK file of `model` with the blocks given (kind, sub-id, bytes).
struct BakBlock {
    std::uint8_t kind;
    std::uint8_t subId;
    ByteString bytes;
};
void WriteBak(const std::u16string& path, std::string_view model, const std::vector<BakBlock>& blocks);

// Runs the built qnubak.exe with `arguments` (each quoted), as a technician
// would beside the screen; its exit status and what it wrote to both streams.
struct ToolRun {
    DWORD exit = 0xFFFFFFFF;
    std::string output;
};
ToolRun RunQnubakExe(const std::vector<std::u16string>& arguments);

// The JSON settings command of `json` (0x1D 0x38 0x49, 4-byte length, 0x32 0x00, text), as the
// simulated host frames it.
ByteString JsonCommand(std::string_view json);

// The paragraph the restore question gains for a file of network settings
// only (kind 4, sub-id 2) that change these settings ("path: now → in the
// file"), in path order.
// `compared`: the values the file's JSON settings set (0: as many as change);
// `others`: the lines of the other parts, before the network note.
std::u16string NetworkSettingsPreview(const std::vector<std::u16string>& changes, std::size_t compared = 0,
                                      std::u16string_view others = {});

// Drives the modal dialogs another thread of this process shows (the
// restore's password dialog on the worker thread) from this thread's message
// loop: a thread timer finds each new visible dialog of another thread and
// runs the next step on it; the steps' messages cross to the dialog's thread,
// whose modal loop answers them. A dialog with no step left is cancelled and
// counted.
class OtherThreadDialogDriver {
public:
    using Step = std::function<void(HWND dialog)>;
    OtherThreadDialogDriver();
    ~OtherThreadDialogDriver();
    OtherThreadDialogDriver(const OtherThreadDialogDriver&) = delete;
    OtherThreadDialogDriver& operator=(const OtherThreadDialogDriver&) = delete;

    OtherThreadDialogDriver& Then(Step step);
    bool Done() const { return m_steps.empty() && m_unexpected == 0; }
    int StepsRun() const { return m_stepsRun; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    static BOOL CALLBACK Visit(HWND window, LPARAM self);
    void Offer(HWND dialog);

    UINT_PTR m_timer = 0;
    std::deque<Step> m_steps;
    std::set<HWND> m_seen;
    int m_stepsRun = 0;
    int m_unexpected = 0;
};

class ScreenTest : public testing::Test {
protected:
    explicit ScreenTest(sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI"));
    ~ScreenTest() override;
    void TearDown() override;

    // Starts the module on the host and shows the screen; records start empty afterwards.
    CBackupRestoreView& Open();
    CBackupRestoreView& View() const { return *m_view; }
    HWND Control(int id) const { return GetDlgItem(m_view->Hwnd(), id); }
    // Clicks a button of the screen as a user can (it must be enabled and shown).
    void Click(int id);
    void SetChecked(int id, bool checked);
    bool IsEnabled(int id) const { return IsWindowEnabled(Control(id)) != 0; }
    // Selects the item of the logo-mode combo box whose item data is `mode`.
    void SelectLogoMode(std::int32_t mode);
    // The host's stored-logo record: with logos, 11002 is checked when the screen is shown.
    void SetStoredLogos(bool present);

    // Every host message since Open (or ForgetRecords), one token each:
    // "C81D", "C81C:1", "0216", "0241", "C830:1" for the commands' requests to
    // 1524, "sources" for a run of the backup's host-source calls, and the
    // message numbers of the others ("1225", "1124", "1125", "2027", "1233",
    // "1226", "3026", "3028:0", "close", "svc:4"); progress reports (1127) are
    // left to m_windows.ProgressReports().
    std::vector<std::string> Trace();
    // The commands' requests only.
    std::vector<std::string> Requests();
    std::vector<std::pair<std::uint32_t, std::u16string>> Boxes();
    int WorkerRuns() { return static_cast<int>(m_windows.WorkerRuns().size()); }
    void ForgetRecords();

    std::u16string Path(std::u16string_view name) const {
        return m_dir.Path() + u"\\" + std::u16string(name);
    }
    sim::SimAccessor& Document() { return m_sim.PrinterSettings().Current(); }

    platform::VirtualClock m_clock;
    platform::ScopedClock m_scopedClock{m_clock};
    crypto::ScopedModulePassPhraseForTesting m_passPhrase{kPassPhrase};
    qnu::test::TempDir m_dir;
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
    sim::SimHost m_sim;
    sim::SimHostWindows m_windows{m_sim};
    qnu::test::ScriptedFileDialogs m_files;
    // The module's modal dialogs, on this thread and on the worker thread: a
    // test gives the steps; a dialog no step expects is cancelled and fails
    // the test, and a step left over fails it at the end.
    qnu::test::ModalDialogDriver m_dialogs;
    OtherThreadDialogDriver m_workerDialogs;
    CBackupRestoreView* m_view = nullptr;
};

}  // namespace qnu::ui::test
