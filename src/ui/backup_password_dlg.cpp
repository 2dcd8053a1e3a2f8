/*
 * Carries the title and password given beforehand into the dialog's window, and copies the edit's
 * text back into the same member on OK; until then that member keeps the initial password.
 */
#include "ui/backup_password_dlg.h"

#include "platform/winui/wide.h"
#include "ui/lang_apply.h"
#include "ui/resources/resource.h"

namespace qnu::ui {

CBackupPassword::CBackupPassword() noexcept : Dialog(kBackupPasswordTemplate, nullptr) {}

BOOL CBackupPassword::OnInitDialog() {
    const BOOL result = Dialog::OnInitDialog();
    SetText(winui::ToWide(m_title));
    SetItemText(IDC_NEW_PASSWORD, winui::ToWide(m_password));
    if (m_texts) ApplyCaptions(*m_texts, Hwnd());
    return result;
}

void CBackupPassword::OnOK() {
    m_password = winui::ToU16(GetItemText(IDC_NEW_PASSWORD));
    EndDialog(IDOK);
}

}  // namespace qnu::ui
