// CSelectBackupLogoFileDlg (template 11001, "Select Logo File"): lets the user
// choose the logo file a backup includes. Only an existing logo file of the
// NV-graphics kind is accepted; anything else is refused with "This file is
// not supported." and the dialog stays open.
//
//   CSelectBackupLogoFileDlg dialog(logoTexts);   // loaded with lang::texts::kPrefixLogoSelect
//   dialog.SetMessageBoxService(service);
//   dialog.SetPath(current);
//   if (dialog.DoModal() == IDOK) path = dialog.GetPath();
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host_interface/host_interface.h"
#include "lang/lang_res_mgr.h"
#include "platform/winui/controls.h"
#include "platform/winui/dialog.h"

namespace qnu::ui {

inline constexpr UINT kSelectLogoFileTemplate = 11001;
inline constexpr char16_t kLogoFileFilter[] = u"zkf(*.zkf)|*.zkf||";
inline constexpr char16_t kLogoFileExtension[] = u"*.zkf";

class CSelectBackupLogoFileDlg : public winui::Dialog {
public:
    explicit CSelectBackupLogoFileDlg(const lang::CLangResMgr& texts) noexcept;

    void SetMessageBoxService(host::IMessageBoxService* service) noexcept { m_messageBox = service; }
    void SetPath(std::u16string path) { m_path = std::move(path); }
    // The full path of the accepted file.
    const std::u16string& GetPath() const noexcept { return m_path; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;

    virtual void OnBrowse();

private:
    // The edit shows the part after the last backslash; OK needs a path.
    void ShowPath();

    const lang::CLangResMgr& m_texts;
    host::IMessageBoxService* m_messageBox = nullptr;
    std::u16string m_path;
    winui::Edit m_file;  // 11020
};

}  // namespace qnu::ui
