// CExComboBox: a combo box that relays mouse movement to a tooltip window, if
// its owner attaches one (it then owns and destroys the tooltip). Bound to a
// template's combo box by its owner (Dialog::AttachItem).
#pragma once

#include <windows.h>

#include "platform/winui/controls.h"
#include "platform/winui/unique_handle.h"

namespace qnu {

class CExComboBox : public winui::ComboBox {
public:
    CExComboBox() = default;
    ~CExComboBox() override;

    // Takes ownership of `toolTip` (null: none); a previous one is destroyed.
    void SetToolTip(HWND toolTip) noexcept { m_toolTip.Reset(toolTip); }
    HWND ToolTip() const noexcept { return m_toolTip.Get(); }

    // WM_MOUSEMOVE: relayed to the tooltip (TTM_RELAYEVENT), then the default.
    virtual void OnMouseMove(UINT keyFlags, POINT point);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    winui::UniqueWindow m_toolTip;
};

}  // namespace qnu
