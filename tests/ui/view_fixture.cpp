/*
 * Runs the module against a simulated host and drives it through its exported functions. The
 * constructor writes the language file and builds a host for a default profile; a test may replace
 * that host with MakeHost before calling Initialize, which starts the module and stores the view
 * that the control helpers read through m_view. Show needs an initialized module. Stop clears the
 * view pointer; it runs first in MakeHost and Initialize and again in the destructor, so the
 * module is stopped before the host it was given goes away.
 */
#include "view_fixture.h"

#include "ui/backup_restore_view_ctrl.h"

namespace qnu::ui::test {

const char16_t kViewLanguageFile[] =
    u"[QNUSTGSAV_RST_DLL_CAP]\r\n"
    u"GRP_BACKUP_11010=Backup\r\n"
    u"GRP_OPTION_11017=Options\r\n"
    u"CHK_LOGO_11002=Stored logos\r\n"
    u"CHK_SETTINGS_11004=Printer settings\r\n"
    u"CHK_WEB_11027=Web contents\r\n"
    u"CHK_CERT_11028=Certificate\r\n"
    u"CHK_ADMIN_11030=Administrator password\r\n"
    u"BTN_BACKUP_5004=Back up...\r\n"
    u"GRP_RESTORE_11011=Restore\r\n"
    u"LBL_FILE_11013=File:\r\n"
    u"BTN_BROWSE_11006=Browse...\r\n"
    u"GRP_DESCRIPTION_11014=Description\r\n"
    u"BTN_RESTORE_11009=Restore...\r\n"
    u"[QNUSTGSAV_RST_DLL_CMB]\r\n"
    u"CMB_LOGO_11024=Choose a logo file||0\r\n"
    u"CMB_LOGO_11024=Logos of the utility||1\r\n"
    u"CMB_CERT_11029=Certificate 1||1\r\n"
    u"CMB_CERT_11029=Certificate 2||2\r\n"
    u"CMB_CERT_11029=Certificate 3||3\r\n";

ViewTest::ViewTest() {
    WriteLanguageFile(m_languages.Path(), 0x409, kViewLanguageFile);
    MakeHost(sim::MakeProfile("QN-P40VI"));
}

ViewTest::~ViewTest() {
    Stop();
}

void ViewTest::MakeHost(sim::PrinterProfile profile) {
    Stop();
    // The windows were built on *m_sim, so they go first; assigning m_sim before this would
    // destroy the host underneath them.
    m_windows.reset();
    m_sim = std::make_unique<sim::SimHost>(std::move(profile));
    m_windows = std::make_unique<sim::SimHostWindows>(*m_sim);
    m_sim->Context().SetEngine(&m_engine);
    m_sim->Context().SetLanguageFolder(m_languages.Path());
    m_sim->Settings().SetModuleSettingsFolder(m_settings.Path());
}

CBackupRestoreView* ViewTest::Initialize(std::unique_ptr<frame::CFormViewCtrl> controller) {
    Stop();
    if (!controller) controller = std::make_unique<CBackupRestoreViewCtrl>();
    const bool started = frame::CQNUBackupRestore::Start(std::move(controller));
    EXPECT_TRUE(started);
    EXPECT_EQ(
        FORMVIEWDLL_Initialize(m_windows->MainWindow(), m_windows->ScreenParent(), m_sim->ContextRecord()),
        0);
    m_view =
        static_cast<CBackupRestoreView*>(static_cast<frame::CCommonFormView*>(FORMVIEWDLL_GetActiveView()));
    return m_view;
}

void ViewTest::Show() {
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(frame::kMenuShow), 1);
}

void ViewTest::Stop() {
    frame::CQNUBackupRestore::Stop();
    m_view = nullptr;
}

std::wstring ViewTest::Text(int id) const {
    wchar_t text[512] = {};
    GetWindowTextW(Item(id), text, 512);
    return text;
}

void ViewTest::Select(int id, int index) const {
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE that a
    // user's choice would cause is sent by hand afterwards.
    SendMessageW(Item(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(m_view->Hwnd(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(id)));
}

LRESULT ViewTest::SelectedData(int id) const {
    return SendMessageW(Item(id), CB_GETITEMDATA, static_cast<WPARAM>(Selection(id)), 0);
}

}  // namespace qnu::ui::test
