// Dialogs and form views from the module's dialog templates.
//
// Dialog: modal (DoModal → the EndDialog result, IDOK/IDCANCEL) or modeless
// (Create). Defaults as the framework has them: WM_INITDIALOG → OnInitDialog,
// IDOK → OnOK (ends with IDOK), IDCANCEL → OnCancel (ends with IDCANCEL).
// Controls of the template are bound to wrapper objects with AttachItem
// (in OnInitDialog), which subclasses them, so that each gets the messages
// reflected to it (window.h).
//
// FormView: a modeless child dialog on a WS_CHILD | DS_CONTROL template, the
// base of the module's screens.
//
// A handler of a dialog that calls Default() does not run the dialog manager's
// processing at once: it tells the dialog procedure to leave the message to
// the dialog manager, which processes it after the handler returns.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/winui/window.h"

namespace qnu::winui {

namespace detail {
INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
}  // namespace detail

class Dialog : public Window {
public:
    // `templateId`: the dialog resource in ModuleInstance(); `parent`: a window
    // whose top-level window owns a modal dialog (disabled while it is open,
    // with the dialog centred over it).
    explicit Dialog(UINT templateId, HWND parent = nullptr) noexcept;
    ~Dialog() override;

    UINT TemplateId() const noexcept { return m_templateId; }
    void SetParentWindow(HWND parent) noexcept { m_parent = parent; }
    HWND ParentWindow() const noexcept { return m_parent; }

    // Shows the dialog modally; the result given to EndDialog, or -1 when the
    // template is missing or the dialog could not be created. The owner may
    // belong to another thread (a dialog of a worker over the user interface).
    INT_PTR DoModal() noexcept;
    // Creates the dialog modeless, as a child or an owned window of `parent`.
    bool Create(HWND parent) noexcept;
    bool IsModal() const noexcept { return m_modal; }
    // Modal: ends DoModal with `result`. Modeless: destroys the window.
    void EndDialog(INT_PTR result) noexcept;

    // Binds the template's control `id` to `wrapper` (subclassing it).
    bool AttachItem(int id, Window& wrapper) noexcept;

    std::wstring GetItemText(int id) const;
    bool SetItemText(int id, std::wstring_view text) const;
    void EnableItem(int id, bool enable) const noexcept { EnableWindow(GetItem(id), enable ? TRUE : FALSE); }
    bool IsItemEnabled(int id) const noexcept { return IsWindowEnabled(GetItem(id)) != 0; }
    void ShowItem(int id, bool show) const noexcept { ShowWindow(GetItem(id), show ? SW_SHOW : SW_HIDE); }
    bool IsItemVisible(int id) const noexcept;
    bool IsItemChecked(int id) const noexcept { return IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED; }
    void CheckItem(int id, bool checked) const noexcept {
        CheckDlgButton(Hwnd(), id, checked ? BST_CHECKED : BST_UNCHECKED);
    }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // WM_INITDIALOG: TRUE lets the dialog manager set the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

private:
    friend INT_PTR CALLBACK detail::DialogProcedure(HWND, UINT, WPARAM, LPARAM) noexcept;

    void CenterOverOwner() noexcept;

    UINT m_templateId;
    HWND m_parent;
    HWND m_owner = nullptr;
    bool m_modal = false;
    // Set by DefaultProc while a message is being handled: leave it to the dialog manager.
    bool* m_leaveToDialogManager = nullptr;
};

class FormView : public Dialog {
public:
    explicit FormView(UINT templateId) noexcept : Dialog(templateId) {}

    // Creates the view from its template (which must have WS_CHILD) as the
    // child `controlId` of `parent`, placed at `rect`. Of `requestedStyle`,
    // WS_BORDER and WS_CAPTION replace the template's, and WS_VISIBLE shows it.
    bool Create(HWND parent, UINT controlId, const RECT& rect, DWORD requestedStyle = WS_CHILD) noexcept;

    // The owner's first update of the view, once after Create; nothing by default.
    virtual void OnInitialUpdate();

protected:
    // Enter presses the push button that has the focus, however the focus
    // came there: the dialog manager moves its default button only when the
    // keyboard moves the focus, not when a closed message box gives it back.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A view created hidden takes no focus from its host.
    BOOL OnInitDialog() override;
    // Enter and Escape end nothing in a view.
    void OnOK() override;
    void OnCancel() override;
};

}  // namespace qnu::winui
