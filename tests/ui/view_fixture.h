// The Backup/Restore view's tests: the module's own controller started on the
// simulated host (one printer profile), with its real windows, a settings
// folder and a language folder of the test's own, driven through the exports
// as the host drives them, and read back through the controls a user sees.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "frame/exports.h"
#include "frame/form_view_ctrl.h"
#include "frame/qnu_backup_restore.h"
#include "scripted_engine.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"
#include "ui/backup_restore_view.h"

namespace qnu::ui::test {

using qnu::test::WriteLanguageFile;

// The English texts of the screen as a language file gives them.
extern const char16_t kViewLanguageFile[];

class ViewTest : public testing::Test {
protected:
    ViewTest();
    ~ViewTest() override;

    // A host for `profile` (replacing any earlier one).
    void MakeHost(sim::PrinterProfile profile);
    // Starts the module (with `controller`, or the module's own) and
    // initializes it; the view, or null.
    CBackupRestoreView* Initialize(std::unique_ptr<frame::CFormViewCtrl> controller = nullptr);
    // ChangeMenuState(2): shows the view (and runs OnScreenShown).
    void Show();
    void Stop();

    HWND Item(int id) const { return GetDlgItem(m_view->Hwnd(), id); }
    std::wstring Text(int id) const;
    bool Visible(int id) const { return (GetWindowLongW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != 0; }
    bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }
    // Selects item `index` of a combo box as a user would (the view hears CBN_SELCHANGE).
    void Select(int id, int index) const;
    int Selection(int id) const { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    LRESULT SelectedData(int id) const;

    qnu::test::TempDir m_languages;
    qnu::test::TempDir m_settings;
    std::unique_ptr<sim::SimHost> m_sim;
    std::unique_ptr<sim::SimHostWindows> m_windows;
    sim::ScriptedEngine m_engine;
    CBackupRestoreView* m_view = nullptr;
};

}  // namespace qnu::ui::test
