/*
 * Forwards mouse movement over the combo box to an attached tooltip. WndProc unpacks the message
 * for OnMouseMove, which relays it if there is a tooltip and then runs the default handling
 * itself.
 */
#include "ui/ex_combo_box.h"

#include <commctrl.h>
#include <windowsx.h>

namespace qnu {

CExComboBox::~CExComboBox() {
    // The system may have destroyed an owned tooltip with its owner already.
    if (m_toolTip && !IsWindow(m_toolTip.Get())) m_toolTip.Release();
}

void CExComboBox::OnMouseMove(UINT, POINT point) {
    if (m_toolTip) {
        MSG message{};
        message.hwnd = Hwnd();
        message.message = WM_MOUSEMOVE;
        message.wParam = 0;
        message.lParam = 0;
        message.time = 0;
        message.pt = point;
        SendMessageW(m_toolTip.Get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
    }
    Default();
}

LRESULT CExComboBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE) {
        // These macros keep the sign, so positions left of or above the control stay negative.
        OnMouseMove(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    }
    return ComboBox::WndProc(message, wParam, lParam);
}

}  // namespace qnu
