/*
 * Runs the password prompt. LoadTexts has to come before DoModal, because OnInitDialog takes
 * captions and title from the loaded texts; OnOK then keeps the typed text for the caller.
 */
#include "ui/authentication_dlg.h"

#include "lang/module_texts.h"
#include "platform/winui/wide.h"
#include "ui/lang_apply.h"
#include "ui/resources/resource.h"

namespace qnu::ui {

CAuthenticationDlg::CAuthenticationDlg(HWND parent) noexcept : Dialog(kAuthenticationTemplate, parent) {}

int CAuthenticationDlg::LoadTexts(std::u16string_view languageFolder, std::int32_t languageId) noexcept {
    (void)m_texts.SelectLanguageFile(languageFolder, languageId, lang::kLangEnglish);
    return m_texts.LoadSections(lang::texts::kPrefixAuthentication);
}

BOOL CAuthenticationDlg::OnInitDialog() {
    // A dialog shown again and then cancelled must not hand out the earlier password.
    m_password.clear();
    const BOOL result = Dialog::OnInitDialog();
    AttachItem(IDC_AUTH_PASSWORD, m_edit);
    AttachItem(IDOK, m_ok);
    ApplyCaptions(m_texts, Hwnd());
    ApplyListColumns(m_texts, Hwnd());
    std::u16string title;
    (void)m_texts.GetText(lang::LangTable::String, lang::texts::kStrAuthenticationTitle, title);
    SetText(winui::ToWide(title));
    return result;
}

bool CAuthenticationDlg::OnCommand(UINT id, UINT code, HWND) {
    if (id != IDC_AUTH_PASSWORD || code != EN_CHANGE) return false;
    // Clearing the edit disables OK again.
    m_ok.Enable(GetWindowTextLengthW(m_edit.Hwnd()) > 0);
    return true;
}

void CAuthenticationDlg::OnOK() {
    // Read before EndDialog, while the edit control still exists.
    m_password = winui::ToU16(m_edit.GetText());
    EndDialog(IDOK);
}

}  // namespace qnu::ui
