// CBackupPassword (template 11003, "New Administrator Password"): lets the
// user set the administrator password that a backup stores. The creator sets
// the title, the initial password and the language manager whose captions
// apply, shows it, and on OK reads the password (any text, the empty one too).
#pragma once

#include <windows.h>

#include <string>

#include "lang/lang_res_mgr.h"
#include "platform/winui/dialog.h"

namespace qnu::ui {

inline constexpr UINT kBackupPasswordTemplate = 11003;

class CBackupPassword : public winui::Dialog {
public:
    CBackupPassword() noexcept;

    void SetTitle(std::u16string title) { m_title = std::move(title); }
    // The edit's text on entry; the entered text after OK.
    void SetPassword(std::u16string password) { m_password = std::move(password); }
    const std::u16string& GetPassword() const noexcept { return m_password; }
    void SetLangResMgr(const lang::CLangResMgr* texts) noexcept { m_texts = texts; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::u16string m_title;
    std::u16string m_password;
    const lang::CLangResMgr* m_texts = nullptr;
};

}  // namespace qnu::ui
