#include "platform/winui/dialog.h"

#include "platform/winui/module.h"

namespace qnu::winui {

namespace detail {

INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Dialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        if (!self) return FALSE;
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->BindDialog(hwnd);
    } else {
        // Messages before WM_INITDIALOG (WM_SETFONT) find no object yet.
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;

    bool leaveToDialogManager = false;
    // A handler may cause another message to this dialog before it returns. Each call has its own
    // flag, and restoring the pointer lets the outer call's DefaultProc mark the right one.
    bool* previous = self->m_leaveToDialogManager;
    self->m_leaveToDialogManager = &leaveToDialogManager;
    LRESULT result = self->Dispatch(message, wParam, lParam);
    self->m_leaveToDialogManager = previous;

    if (message == WM_NCDESTROY) {
        // Must stay the last use of the object; the flag pointer is restored before it.
        self->EndBindingAfterNcDestroy();  // may delete self
        return FALSE;
    }
    if (leaveToDialogManager) return FALSE;
    switch (message) {
        // These answer through the procedure's return value itself.
        case WM_INITDIALOG:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return static_cast<INT_PTR>(result);
        default:
            // For other messages the return value only says "handled"; the sender gets its result
            // from DWLP_MSGRESULT, which must therefore be set just before returning TRUE.
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
    }
}

}  // namespace detail

Dialog::Dialog(UINT templateId, HWND parent) noexcept : m_templateId(templateId), m_parent(parent) {}

Dialog::~Dialog() = default;

INT_PTR Dialog::DoModal() noexcept {
    // -1 is also what DialogBoxParamW returns on failure, so callers have one value to test.
    if (IsBound()) return -1;
    // Set before the call, since DialogBoxParamW returns only after the dialog has ended, and both
    // WM_INITDIALOG and EndDialog depend on it.
    m_modal = true;
    // Owners are top-level windows, so a child given as parent is replaced by the window that
    // contains it.
    m_owner = m_parent ? GetAncestor(m_parent, GA_ROOT) : nullptr;
    INT_PTR result = DialogBoxParamW(ModuleInstance(), MAKEINTRESOURCEW(m_templateId), m_owner,
                                     &detail::DialogProcedure, reinterpret_cast<LPARAM>(this));
    m_modal = false;
    m_owner = nullptr;
    return result;
}

bool Dialog::Create(HWND parent) noexcept {
    if (IsBound()) return false;
    m_parent = parent;
    m_modal = false;
    HWND hwnd = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(m_templateId), parent,
                                   &detail::DialogProcedure, reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

// A modal loop ends only through ::EndDialog; a modeless window has no such loop and is destroyed,
// its `result` dropped.
void Dialog::EndDialog(INT_PTR result) noexcept {
    if (!IsBound()) return;
    if (m_modal)
        ::EndDialog(Hwnd(), result);
    else
        DestroyWindow(Hwnd());
}

bool Dialog::AttachItem(int id, Window& wrapper) noexcept {
    HWND control = GetItem(id);
    return control && wrapper.Subclass(control);
}

std::wstring Dialog::GetItemText(int id) const {
    HWND control = GetItem(id);
    int length = control ? GetWindowTextLengthW(control) : 0;
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(control, text.data(), length + 1);
    // The reported length may exceed the real one, so the text is cut to what was copied.
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

bool Dialog::SetItemText(int id, std::wstring_view text) const {
    std::wstring copy(text);
    return SetDlgItemTextW(Hwnd(), id, copy.c_str()) != 0;
}

// Tests the control's own style bit, so it can be true while the dialog itself is still hidden;
// IsWindowVisible would also look at the parents.
bool Dialog::IsItemVisible(int id) const noexcept {
    HWND control = GetItem(id);
    return control && (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Dialog::CenterOverOwner() noexcept {
    RECT owner{};
    RECT self{};
    if (!m_owner || !GetWindowRect(m_owner, &owner) || !GetWindowRect(Hwnd(), &self)) return;
    const LONG width = self.right - self.left;
    const LONG height = self.bottom - self.top;
    // With an owner from 100 to 900 and a dialog 300 wide, x is 100 + (800 - 300) / 2 = 350.
    LONG x = owner.left + ((owner.right - owner.left) - width) / 2;
    LONG y = owner.top + ((owner.bottom - owner.top) - height) / 2;
    // Kept on the owner's monitor, title bar first.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(m_owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // Left and top are corrected last so they win when the dialog is too large: 1200 wide on a
        // work area of 0 to 1000 gives x = -200, then 0.
        if (x + width > work.right) x = work.right - width;
        if (y + height > work.bottom) y = work.bottom - height;
        if (x < work.left) x = work.left;
        if (y < work.top) y = work.top;
    }
    SetWindowPos(Hwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Dialog::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (m_modal) CenterOverOwner();
        return OnInitDialog();
    }
    // Enter and Esc can arrive here too, as the dialog manager turns them into these two commands.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        // The button's wrapper and the dialog's own OnCommand come first; then the defaults.
        LRESULT result = 0;
        if (ReflectToControl(message, wParam, lParam, result)) return result;
        if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
        if (LOWORD(wParam) == IDOK)
            OnOK();
        else
            OnCancel();
        return 0;
    }
    return Window::WndProc(message, wParam, lParam);
}

// Reached when nothing handled the message. The flag makes DialogProcedure return FALSE, so the 0
// here is not used as an answer.
LRESULT Dialog::DefaultProc(UINT, WPARAM, LPARAM) {
    if (m_leaveToDialogManager) *m_leaveToDialogManager = true;
    return 0;
}

BOOL Dialog::OnInitDialog() {
    // TRUE lets the dialog manager set the initial focus.
    return TRUE;
}
void Dialog::OnOK() {
    EndDialog(IDOK);
}
void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool FormView::Create(HWND parent, UINT controlId, const RECT& rect, DWORD requestedStyle) noexcept {
    if (!parent || !Dialog::Create(parent)) return false;
    HWND hwnd = Hwnd();
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // The template itself must describe a child window; the style is not added afterwards.
    if (!(style & WS_CHILD)) {
        Detach();
        return false;
    }
    // Gives the form the id by which its parent can find it as a control.
    SetWindowLongPtrW(hwnd, GWLP_ID, static_cast<LONG_PTR>(controlId));
    // Only border and caption come from the request; the other styles stay as the template set
    // them.
    constexpr LONG_PTR kTaken = WS_BORDER | WS_CAPTION;
    style = (style & ~kTaken) | (static_cast<LONG_PTR>(requestedStyle) & kTaken);
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
    // SWP_FRAMECHANGED makes the new border and caption take effect, as Windows caches frame data.
    // Showing comes afterwards, at the final place.
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (requestedStyle & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNORMAL);
    return true;
}

LRESULT FormView::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == DM_GETDEFID) {
        const HWND focus = GetFocus();
        if (focus && ::GetParent(focus) == Hwnd() &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        }
    }
    return Dialog::WndProc(message, wParam, lParam);
}

void FormView::OnInitialUpdate() {}
BOOL FormView::OnInitDialog() {
    // FALSE keeps the focus where it was, outside the new form.
    return FALSE;
}
// OnOK and OnCancel do nothing, because the inherited versions would destroy the embedded form on
// Enter or Esc.
void FormView::OnOK() {}
void FormView::OnCancel() {}

}  // namespace qnu::winui
