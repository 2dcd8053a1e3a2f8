// CExComboBox relays mouse movement to the tooltip its owner attaches, owns
// that tooltip, and does nothing extra without one.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "platform/winui/window.h"
#include "ui/ex_combo_box.h"

namespace qnu {
namespace {

// Stands in for the tooltip: records what it is asked to relay.
class RecordingToolTip : public winui::Window {
public:
    // Copies, since the MSG that lParam points to need not outlive the send.
    std::vector<MSG> relayed;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == TTM_RELAYEVENT) {
            relayed.push_back(*reinterpret_cast<const MSG*>(lParam));
            return 0;
        }
        return Window::WndProc(message, wParam, lParam);
    }
};

class Parent : public winui::Window {};

struct ExComboBoxTest : ::testing::Test {
    Parent parent;
    CExComboBox combo;
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, L"parent", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr));
        // A real combo box is created first and then subclassed, so the tests exercise the system
        // control with CExComboBox in front of it. Without CBS_SORT the items stay in the order
        // they were added.
        HWND hwnd =
            CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 150, 100,
                            parent.Hwnd(), reinterpret_cast<HMENU>(11029), nullptr, nullptr);
        ASSERT_TRUE(combo.Subclass(hwnd));
    }
};

TEST_F(ExComboBoxTest, MouseMoveIsRelayedWithTheComboBoxAndThePoint) {
    RecordingToolTip tip;
    ASSERT_TRUE(tip.CreateEx(0, L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr));
    combo.SetToolTip(tip.Hwnd());
    // MK_LBUTTON makes the incoming wParam nonzero, so the zero expected below shows that the
    // relayed message does not copy it.
    combo.Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 7));
    ASSERT_EQ(tip.relayed.size(), 1u);
    const MSG& m = tip.relayed[0];
    EXPECT_EQ(m.hwnd, combo.Hwnd());
    EXPECT_EQ(m.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 0);
    EXPECT_EQ(m.time, 0u);
    // The position travels in pt, in the combo box's client coordinates as they came in lParam,
    // not converted to screen coordinates.
    EXPECT_EQ(m.pt.x, 5);
    EXPECT_EQ(m.pt.y, 7);
    combo.SetToolTip(nullptr);  // destroys it
    // Replacing the tooltip with null destroys its window, and the wrapper notices that it has
    // lost it.
    EXPECT_FALSE(tip.IsBound());
}

TEST_F(ExComboBoxTest, WithoutATooltipMouseMoveOnlyReachesTheControl) {
    EXPECT_EQ(combo.ToolTip(), nullptr);
    combo.Send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_TRUE(IsWindow(combo.Hwnd()));
}

TEST(ExComboBox, DestroyingTheControlObjectDestroysItsTooltip) {
    HWND tip =
        CreateWindowExW(0, TOOLTIPS_CLASSW, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    {
        // This combo box never gets a window, so the tooltip must go through the object's
        // destructor and not through a window message.
        CExComboBox combo;
        combo.SetToolTip(tip);
    }
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(ExComboBoxTest, ItemsKeepTheirDataAsAComboBox) {
    EXPECT_EQ(combo.AddString(L"first"), 0);
    EXPECT_EQ(combo.AddString(L"second"), 1);
    // -1 is also CB_ERR, so reading it back alone could not be told from a failure; the count and
    // the neighbour's 3 support it.
    combo.SetItemData(1, -1);
    combo.SetItemData(0, 3);
    EXPECT_EQ(combo.GetItemData(0), 3);
    EXPECT_EQ(combo.GetItemData(1), -1);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemText(1), L"second");
    EXPECT_EQ(combo.GetCount(), 2);
}

}  // namespace
}  // namespace qnu
