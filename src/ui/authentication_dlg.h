// CAuthenticationDlg (template 8000): asks for the printer's administrator
// password when the one the printer-settings document holds cannot be
// confirmed. The dialog does not check what is typed; the caller does.
//
//   CAuthenticationDlg dialog(viewWindow);
//   dialog.LoadTexts(context.languageFolder, context.languageId);
//   if (dialog.DoModal() == IDOK) password = dialog.GetPassword();
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lang/lang_res_mgr.h"
#include "platform/winui/controls.h"
#include "platform/winui/dialog.h"
#include "ui/ex_edit.h"

namespace qnu::ui {

inline constexpr UINT kAuthenticationTemplate = 8000;

class CAuthenticationDlg : public winui::Dialog {
public:
    explicit CAuthenticationDlg(HWND parent) noexcept;

    // Selects the language file of `languageId` (English as the fallback) in
    // `languageFolder` and loads the dialog's sections; LoadSections' result.
    int LoadTexts(std::u16string_view languageFolder, std::int32_t languageId) noexcept;

    // What the edit held when OK was pressed.
    const std::u16string& GetPassword() const noexcept { return m_password; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

private:
    CExEdit m_edit;      // 8002
    winui::Button m_ok;  // IDOK
    lang::CLangResMgr m_texts;
    std::u16string m_password;
};

}  // namespace qnu::ui
