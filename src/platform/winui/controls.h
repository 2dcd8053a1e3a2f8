// Wrappers of the standard controls, bound to a dialog's control by id
// (Dialog::AttachItem) or to any control HWND (Subclass). Thin: each call is
// the control's own message; texts are UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/winui/window.h"

namespace qnu::winui {

class Button : public Window {
public:
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const noexcept { return static_cast<int>(Send(BM_GETCHECK)); }
    void SetCheck(int state) const noexcept { Send(BM_SETCHECK, static_cast<WPARAM>(state)); }
    bool IsChecked() const noexcept { return GetCheck() == BST_CHECKED; }
    // As a user's click: the parent receives BN_CLICKED.
    void Click() const noexcept { Send(BM_CLICK); }
};

class Edit : public Window {
public:
    void SetLimitText(UINT limit) const noexcept { Send(EM_LIMITTEXT, limit); }
    UINT GetLimitText() const noexcept { return static_cast<UINT>(Send(EM_GETLIMITTEXT)); }
    void GetSel(int& start, int& end) const noexcept;
    // end -1 selects to the end of the text.
    void SetSel(int start, int end) const noexcept { Send(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void ReplaceSel(std::wstring_view text, bool canUndo) const;
    void SetReadOnly(bool readOnly) const noexcept { Send(EM_SETREADONLY, readOnly ? TRUE : FALSE); }
};

class ComboBox : public Window {
public:
    // The new item's index, or CB_ERR / CB_ERRSPACE.
    int AddString(std::wstring_view text) const;
    int GetCount() const noexcept { return static_cast<int>(Send(CB_GETCOUNT)); }
    // CB_ERR when `index` is not an item.
    LRESULT GetItemData(int index) const noexcept { return Send(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
    int SetItemData(int index, LPARAM data) const noexcept {
        return static_cast<int>(Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data));
    }
    int GetCurSel() const noexcept { return static_cast<int>(Send(CB_GETCURSEL)); }
    int SetCurSel(int index) const noexcept {
        return static_cast<int>(Send(CB_SETCURSEL, static_cast<WPARAM>(index)));
    }
    void ResetContent() const noexcept { Send(CB_RESETCONTENT); }
    std::wstring GetItemText(int index) const;
};

class Static : public Window {};

}  // namespace qnu::winui
