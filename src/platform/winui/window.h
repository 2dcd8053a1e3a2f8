// A window object per HWND, with virtual handlers: our thin layer in place of
// the framework's window class.
//
// An object is bound to its HWND in one of three ways, never through a global
// map: a window of our own class (CreateEx; `this` travels in lpCreateParams
// and is kept in GWLP_USERDATA), a dialog (Dialog, dialog.h; `this` is the
// dialog's init parameter, kept in DWLP_USER), or an existing control that we
// subclass (Subclass, or Dialog::AttachItem; `this` is the subclass's
// reference data). Window::FromHandle finds the object again from the HWND.
//
// The static procedures are noexcept and only forward to WndProc, the message
// map, which calls the virtual handlers below. A handler that wants the
// window's own behaviour calls Default(). WM_COMMAND, WM_NOTIFY and
// WM_CTLCOLOR* go first to the wrapper of the control that sent them (the
// OnReflected* handlers), then to the parent's own handler.
//
// Lifetime: the object must outlive its binding. Its destructor ends the
// binding (removes the subclass, or destroys a window of our own class without
// calling its handlers). When the HWND is destroyed first, the binding ends at
// WM_NCDESTROY and PostNcDestroy runs last; an object that owns itself may
// delete itself there.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qnu::winui {

class Window {
public:
    Window() noexcept = default;
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Hwnd() const noexcept { return m_hwnd; }
    bool IsBound() const noexcept { return m_hwnd != nullptr; }

    // The object bound to `hwnd` by this layer, or null.
    static Window* FromHandle(HWND hwnd) noexcept;

    // Creates a window of this layer's own class (registered once per module).
    bool CreateEx(DWORD exStyle, std::wstring_view title, DWORD style, const RECT& rect, HWND parent,
                  UINT_PTR idOrMenu = 0) noexcept;
    // Binds this object to an existing window by subclassing it.
    bool Subclass(HWND hwnd) noexcept;
    // Ends the binding: removes the subclass, or destroys the window of our own class.
    void Detach() noexcept;
    // Destroys the window (its handlers run, PostNcDestroy included).
    bool Destroy() noexcept;

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const noexcept {
        return SendMessageW(m_hwnd, message, wParam, lParam);
    }
    bool Post(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const noexcept {
        return PostMessageW(m_hwnd, message, wParam, lParam) != 0;
    }

    std::wstring GetText() const;
    bool SetText(std::wstring_view text) const;
    int GetId() const noexcept { return GetDlgCtrlID(m_hwnd); }
    HWND GetItem(int id) const noexcept { return GetDlgItem(m_hwnd, id); }
    HWND GetParent() const noexcept { return ::GetParent(m_hwnd); }

    void Enable(bool enable) const noexcept { EnableWindow(m_hwnd, enable ? TRUE : FALSE); }
    bool IsEnabled() const noexcept { return IsWindowEnabled(m_hwnd) != 0; }
    void Show(bool show) const noexcept { ShowWindow(m_hwnd, show ? SW_SHOW : SW_HIDE); }
    // WS_VISIBLE of this window itself (not whether its parents are shown).
    bool IsVisible() const noexcept;
    void SetFocus() const noexcept { ::SetFocus(m_hwnd); }
    bool Move(const RECT& rect, bool repaint) const noexcept;
    RECT ClientRect() const noexcept;

protected:
    // The message map: forwards to the handlers below; whatever they leave goes to Default.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window's own processing of a message: the subclassed class's
    // procedure, or DefWindowProc for our own class (Dialog: the dialog manager's).
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefaultProc for the message being handled now.
    LRESULT Default();

    // WM_CREATE of a window of our own class: 0 to go on, -1 to fail the creation.
    virtual int OnCreate(CREATESTRUCTW& create);
    // WM_COMMAND after the control's wrapper left it: true when handled.
    virtual bool OnCommand(UINT id, UINT code, HWND control);
    // WM_NOTIFY after the control's wrapper left it: true when handled, with `result`.
    virtual bool OnNotify(UINT id, NMHDR& header, LRESULT& result);
    // WM_CTLCOLOR* after the control's wrapper left it: a brush, or null for the defaults.
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    virtual void OnSize(UINT type, int width, int height);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnClose();
    virtual void OnDestroy();
    // Last call for the object, after the window is gone and the binding ended.
    virtual void PostNcDestroy();

    // Sent on by the parent: the notification code of a WM_COMMAND from this control.
    virtual bool OnReflectedCommand(UINT code);
    virtual bool OnReflectedNotify(NMHDR& header, LRESULT& result);
    // The colour request of this control (type CTLCOLOR_EDIT, CTLCOLOR_STATIC, …): null = not handled.
    virtual HBRUSH OnReflectedCtlColor(HDC dc, UINT type);

    // Used by Dialog, whose binding is made by the dialog procedure.
    enum class Binding { None, Own, Subclassed, Dialog };
    void BindDialog(HWND hwnd) noexcept;
    // Runs WndProc for one message with the bookkeeping of Default(); never throws.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // After WM_NCDESTROY: the binding ends, then PostNcDestroy.
    void EndBindingAfterNcDestroy() noexcept;
    // Offers WM_COMMAND/WM_NOTIFY/WM_CTLCOLOR* to the sending control's
    // wrapper; true when it handled the message, with `result`.
    bool ReflectToControl(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK StaticSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                               UINT_PTR subclassId, DWORD_PTR refData) noexcept;
    LRESULT DispatchReflectable(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
    Binding m_binding = Binding::None;
    const CurrentMessage* m_current = nullptr;
};

}  // namespace qnu::winui
