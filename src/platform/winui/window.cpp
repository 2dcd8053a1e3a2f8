/*
 * Ties objects to HWNDs and turns raw window messages into virtual calls. A static procedure finds
 * the object from data stored with the window, Dispatch records the message and runs WndProc, and
 * WndProc picks a handler, which can fall back to Default() on the recorded message. m_hwnd and
 * m_binding change together; the binding decides which default processing applies and how it is
 * undone. After WM_NCDESTROY has been dispatched the binding is cleared and PostNcDestroy runs, so
 * nothing may use the object after that.
 */
#include "platform/winui/window.h"

#include <commctrl.h>

#include "platform/winui/module.h"

namespace qnu::winui {

namespace detail {
// The dialog procedure of this layer (dialog.cpp); FromHandle recognises our dialogs by it.
INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
}  // namespace detail

namespace {

constexpr wchar_t kClassName[] = L"QnuWindow";
// Our subclass among others that may sit on the same control.
constexpr UINT_PTR kSubclassId = 0x514E5557;  // "QNUW"
// The atom of the dialog class "#32770".
constexpr ATOM kDialogClassAtom = 32770;

// The lookup comes first so that later windows reuse the class. The error check at the end covers
// another thread registering it between the two calls.
bool RegisterOwnClass(WNDPROC procedure) noexcept {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    HINSTANCE instance = ModuleInstance();
    if (GetClassInfoExW(instance, kClassName, &cls)) return true;
    cls = WNDCLASSEXW{};
    cls.cbSize = sizeof(cls);
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = procedure;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is given as its index plus one, so that index 0
    // differs from a null brush.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClassName;
    return RegisterClassExW(&cls) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// The derived parts are already gone here, so a virtual call would reach only this class's
// handlers; Detach unbinds before it destroys a window.
Window::~Window() {
    Detach();
}

// Tries one storage place per kind of binding. The window is first recognised by our procedure,
// because a foreign window may keep data of its own in the same slots.
Window* Window::FromHandle(HWND hwnd) noexcept {
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    DWORD_PTR ref = 0;
    if (GetWindowSubclass(hwnd, &Window::StaticSubclassProc, kSubclassId, &ref) && ref)
        return reinterpret_cast<Window*>(ref);
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &Window::StaticWndProc)
        return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Only a dialog has the dialog procedure slot; reading it elsewhere would read
    // another class's extra bytes.
    if (static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM)) == kDialogClassAtom &&
        reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC)) == &detail::DialogProcedure)
        return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    return nullptr;
}

bool Window::CreateEx(DWORD exStyle, std::wstring_view title, DWORD style, const RECT& rect, HWND parent,
                      UINT_PTR idOrMenu) noexcept {
    if (m_hwnd || !RegisterOwnClass(&Window::StaticWndProc)) return false;
    std::wstring text;
    try {
        text.assign(title);
    } catch (...) {
        return false;
    }
    // WM_NCCREATE arrives inside this call and sets m_hwnd, so OnCreate can already use Hwnd().
    HWND hwnd = CreateWindowExW(exStyle, kClassName, text.c_str(), style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(idOrMenu), ModuleInstance(), this);
    // Tests the local handle and no member: if OnCreate failed the creation, PostNcDestroy has
    // already run and may have deleted the object.
    return hwnd != nullptr;
}

bool Window::Subclass(HWND hwnd) noexcept {
    // One wrapper per window: a second SetWindowSubclass with the same procedure and id would just
    // replace the reference data and take the control away from its first wrapper.
    if (m_hwnd || !hwnd || FromHandle(hwnd)) return false;
    if (!SetWindowSubclass(hwnd, &Window::StaticSubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this)))
        return false;
    m_hwnd = hwnd;
    m_binding = Binding::Subclassed;
    return true;
}

void Window::Detach() noexcept {
    // The members are cleared before the teardown, so messages sent during it find an unbound
    // object, and a repeated call returns early.
    HWND hwnd = m_hwnd;
    Binding binding = m_binding;
    m_hwnd = nullptr;
    m_binding = Binding::None;
    if (!hwnd) return;
    switch (binding) {
        case Binding::Subclassed:
            RemoveWindowSubclass(hwnd, &Window::StaticSubclassProc, kSubclassId);
            break;
        case Binding::Own:
            // Unbound first, so no handler of a half-destroyed object runs.
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
            break;
        case Binding::Dialog:
            SetWindowLongPtrW(hwnd, DWLP_USER, 0);
            DestroyWindow(hwnd);
            break;
        case Binding::None:
            break;
    }
}

bool Window::Destroy() noexcept {
    return m_hwnd && DestroyWindow(m_hwnd);
}

std::wstring Window::GetText() const {
    int length = GetWindowTextLengthW(m_hwnd);
    if (length <= 0) return {};
    // One more than the length, for the closing NUL. The reported length can exceed the real text,
    // so the string is then cut to the count actually copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(m_hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

bool Window::SetText(std::wstring_view text) const {
    // A string_view need not end in NUL, which SetWindowTextW requires.
    std::wstring copy(text);
    return SetWindowTextW(m_hwnd, copy.c_str()) != 0;
}

bool Window::IsVisible() const noexcept {
    return m_hwnd && (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

bool Window::Move(const RECT& rect, bool repaint) const noexcept {
    return MoveWindow(m_hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      repaint ? TRUE : FALSE) != 0;
}

RECT Window::ClientRect() const noexcept {
    RECT rect{};
    GetClientRect(m_hwnd, &rect);
    return rect;
}

LRESULT Window::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(*reinterpret_cast<CREATESTRUCTW*>(lParam));
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return DispatchReflectable(message, wParam, lParam);
        case WM_SIZE:
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        default:
            return Default();
    }
}

bool Window::ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (message == WM_COMMAND) {
        // Commands from menus and accelerators carry no control handle, so no wrapper is found and
        // the parent's OnCommand gets them.
        Window* child = FromHandle(reinterpret_cast<HWND>(lParam));
        return child && child != this && child->OnReflectedCommand(HIWORD(wParam));
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Window* child = header ? FromHandle(header->hwndFrom) : nullptr;
        return child && child != this && child->OnReflectedNotify(*header, result);
    }
    if (message < WM_CTLCOLORMSGBOX || message > WM_CTLCOLORSTATIC) return false;
    // The colour type is the message's distance from WM_CTLCOLORMSGBOX.
    Window* child = FromHandle(reinterpret_cast<HWND>(lParam));
    if (!child || child == this) return false;
    // For example, WM_CTLCOLORSTATIC (0x0138) minus WM_CTLCOLORMSGBOX (0x0132) gives 6, which is
    // CTLCOLOR_STATIC.
    HBRUSH brush = child->OnReflectedCtlColor(reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX);
    result = reinterpret_cast<LRESULT>(brush);
    return brush != nullptr;
}

LRESULT Window::DispatchReflectable(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (ReflectToControl(message, wParam, lParam, result)) return result;
    if (message == WM_COMMAND) {
        // A wParam of 0x03000065 splits into id 101 and code 0x0300 (EN_CHANGE).
        if (OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
        return Default();
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // `result` counts only when OnNotify returns true; otherwise the answer comes from
        // Default().
        if (header && OnNotify(static_cast<UINT>(header->idFrom), *header, result)) return result;
        return Default();
    }
    HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam),
                              message - WM_CTLCOLORMSGBOX);
    if (brush) return reinterpret_cast<LRESULT>(brush);
    return Default();
}

LRESULT Window::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (m_binding) {
        case Binding::Subclassed:
            return DefSubclassProc(m_hwnd, message, wParam, lParam);
        case Binding::Own:
            return DefWindowProcW(m_hwnd, message, wParam, lParam);
        // Reached when the binding has ended, as when a handler destroys its window and then calls
        // Default(). Dialogs have their own override.
        default:
            return 0;
    }
}

// Replays the message with the parameters it arrived with, so changes a handler makes to its
// arguments have no effect here. Outside Dispatch there is no message and the result is 0.
LRESULT Window::Default() {
    if (!m_current) return 0;
    return DefaultProc(m_current->message, m_current->wParam, m_current->lParam);
}

int Window::OnCreate(CREATESTRUCTW&) {
    return static_cast<int>(Default());
}
bool Window::OnCommand(UINT, UINT, HWND) {
    return false;
}
bool Window::OnNotify(UINT, NMHDR&, LRESULT&) {
    return false;
}
HBRUSH Window::OnCtlColor(HDC, HWND, UINT) {
    return nullptr;
}
void Window::OnSize(UINT, int, int) {
    Default();
}
void Window::OnTimer(UINT_PTR) {
    Default();
}
// For our own class, DefWindowProcW answers WM_CLOSE by destroying the window; an override that
// does not call Default() keeps it open.
void Window::OnClose() {
    Default();
}
void Window::OnDestroy() {
    Default();
}
void Window::PostNcDestroy() {}
bool Window::OnReflectedCommand(UINT) {
    return false;
}
bool Window::OnReflectedNotify(NMHDR&, LRESULT&) {
    return false;
}
HBRUSH Window::OnReflectedCtlColor(HDC, UINT) {
    return nullptr;
}

// Records the object's side only; the DWLP_USER slot that FromHandle reads is not written here.
void Window::BindDialog(HWND hwnd) noexcept {
    m_hwnd = hwnd;
    m_binding = Binding::Dialog;
}

LRESULT Window::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    CurrentMessage current{message, wParam, lParam};
    // Handlers can cause nested messages, for example WM_SIZE from Move(). Restoring the outer
    // record afterwards makes a later Default() in the outer handler act on its own message again.
    const CurrentMessage* previous = m_current;
    m_current = &current;
    LRESULT result = 0;
    try {
        result = WndProc(message, wParam, lParam);
    } catch (...) {
        // Nothing may cross the window procedure; the message counts as handled.
        result = 0;
    }
    m_current = previous;
    return result;
}

void Window::EndBindingAfterNcDestroy() noexcept {
    // Local copies, because the members must already show an unbound object when PostNcDestroy
    // runs.
    HWND hwnd = m_hwnd;
    Binding binding = m_binding;
    m_hwnd = nullptr;
    m_binding = Binding::None;
    if (binding == Binding::Subclassed) RemoveWindowSubclass(hwnd, &Window::StaticSubclassProc, kSubclassId);
    if (binding == Binding::Own) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (binding == Binding::Dialog) SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    try {
        // Must stay the last use of the object, which may delete itself in this call.
        PostNcDestroy();
    } catch (...) {
    }
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    Window* self = nullptr;
    // Windows can send messages such as WM_GETMINMAXINFO before WM_NCCREATE; the slot is still 0
    // then, and they go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<Window*>(create->lpCreateParams);
        if (self) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            self->m_hwnd = hwnd;
            self->m_binding = Binding::Own;
        }
    } else {
        self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = self->Dispatch(message, wParam, lParam);
    // Comes after Dispatch, which still writes m_current when the handler returns. From here on
    // only the local `result` is used.
    if (message == WM_NCDESTROY) self->EndBindingAfterNcDestroy();
    return result;
}

LRESULT CALLBACK Window::StaticSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR refData) noexcept {
    auto* self = reinterpret_cast<Window*>(refData);
    // An object that is unbound, or not yet marked as bound while Subclass is running, gets no
    // messages; they pass on down the subclass chain.
    if (!self || self->m_hwnd != hwnd) return DefSubclassProc(hwnd, message, wParam, lParam);
    LRESULT result = self->Dispatch(message, wParam, lParam);
    if (message == WM_NCDESTROY) self->EndBindingAfterNcDestroy();
    return result;
}

}  // namespace qnu::winui
