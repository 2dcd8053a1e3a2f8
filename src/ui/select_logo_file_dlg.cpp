/*
 * Lets the user pick a logo file and closes with OK only after the file's own bytes show an
 * accepted kind. The path in m_path is the state the handlers share: OnInitDialog drops a preset
 * one whose file is gone, OnBrowse replaces it, and OnOK checks it. Code that changes m_path once
 * the dialog is up must call ShowPath afterwards, because the edit and the OK button are updated
 * there and not by the path itself.
 */
#include "ui/select_logo_file_dlg.h"

#include <shlobj.h>

#include "bakfile/bak_file_manager.h"
#include "platform/file.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/wide.h"
#include "ui/command_texts.h"
#include "ui/lang_apply.h"
#include "ui/resources/resource.h"

namespace qnu::ui {

using namespace lang::texts;
namespace {

std::u16string DocumentsFolder() {
    // The shell function takes no buffer length and requires room for MAX_PATH characters.
    wchar_t folder[MAX_PATH] = {};
    // Created when missing, so that the file dialog can start in it.
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PERSONAL, TRUE)) return {};
    return winui::ToU16(folder);
}

}  // namespace

CSelectBackupLogoFileDlg::CSelectBackupLogoFileDlg(const lang::CLangResMgr& texts) noexcept
    : Dialog(kSelectLogoFileTemplate, nullptr), m_texts(texts) {}

BOOL CSelectBackupLogoFileDlg::OnInitDialog() {
    const BOOL result = Dialog::OnInitDialog();
    // The edit is attached first, since ShowPath below writes through m_file.
    AttachItem(IDC_LOGO_FILE, m_file);
    ApplyCaptions(m_texts, Hwnd());
    std::u16string title;
    if (m_texts.GetText(lang::LangTable::String, kStrLogoSelectTitle, title) != lang::kLangOk) {
        title = kTextSelectLogoFile;
    }
    SetText(winui::ToWide(title));
    if (!m_path.empty() && !platform::FileExists(m_path)) m_path.clear();
    ShowPath();
    return result;
}

void CSelectBackupLogoFileDlg::ShowPath() {
    const std::size_t slash = m_path.rfind(u'\\');
    const std::u16string name = slash == std::u16string::npos ? std::u16string() : m_path.substr(slash + 1);
    m_file.SetText(winui::ToWide(name));
    EnableItem(IDOK, !m_path.empty());
}

bool CSelectBackupLogoFileDlg::OnCommand(UINT id, UINT code, HWND) {
    if (id != IDC_LOGO_BROWSE || code != BN_CLICKED) return false;
    OnBrowse();
    return true;
}

void CSelectBackupLogoFileDlg::OnBrowse() {
    winui::FileDialogRequest request;
    request.owner = Hwnd();
    request.filter = winui::ToWide(kLogoFileFilter);
    request.defaultExtension = winui::ToWide(kLogoFileExtension);
    request.flags = winui::kFileDialogHideReadOnly | winui::kFileDialogMustExist;
    const std::size_t slash = m_path.rfind(u'\\');
    // Reopens where the current file is: "C:\logos\a.zkf" gives the folder "C:\logos" and the name
    // "a.zkf". A name without a backslash is passed on alone, and with no path the dialog starts
    // in the documents folder.
    if (!m_path.empty() && slash != std::u16string::npos) {
        request.initialFolder = winui::ToWide(std::u16string_view(m_path).substr(0, slash));
        request.initialName = winui::ToWide(std::u16string_view(m_path).substr(slash + 1));
    } else if (!m_path.empty()) {
        request.initialName = winui::ToWide(m_path);
    } else {
        request.initialFolder = winui::ToWide(DocumentsFolder());
    }
    std::wstring chosen;
    // Leaving the file dialog without a choice keeps the earlier path and the OK state.
    if (winui::FileDialogs().ChooseOpen(request, chosen) != winui::kFileDialogOk) return;
    m_path = winui::ToU16(chosen);
    ShowPath();
}

void CSelectBackupLogoFileDlg::OnOK() {
    // The starting value matters: GetLogoFileKind leaves kind untouched when the file cannot be
    // opened, so a file that vanished after it was chosen is refused as well. Its result can be
    // ignored because kind alone decides. A file of kind kLogoNvBitImage is recognized by the
    // manager but still refused here.
    std::uint8_t kind = kLogoNotALogo;
    if (!m_path.empty()) {
        CBakFileManager manager;
        (void)manager.GetLogoFileKind(std::u16string_view(m_path), kind);
    }
    if (kind == kLogoNvGraphics) {
        EndDialog(IDOK);
        return;
    }
    const std::u16string text = MessageText(m_texts, kMsgLogoNotSupported, kTextFileNotSupported);
    if (m_messageBox) (void)m_messageBox->Show(Hwnd(), host::kBoxError, text.c_str(), 0);
}

}  // namespace qnu::ui
