// The window object: binding through lpCreateParams and subclassing, the
// message map's handlers, reflection of control messages to the control's
// wrapper first, and the end of a binding at WM_NCDESTROY.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/winui/controls.h"
#include "platform/winui/unique_handle.h"
#include "platform/winui/window.h"

namespace qnu::winui {
namespace {

// Drives window objects with real messages and compares the events their handlers record.
// RecordingWindow logs what reaches a parent, ReflectingButton logs what its control is offered
// first, and the return value or brush of the button decides whether the parent hears of it. Tests
// clear the log after creation, since creating a window already sends messages. The remaining
// tests follow a binding from creation or subclassing to its end by Destroy, the destructor,
// Detach or the control's own destruction.
class RecordingWindow : public Window {
public:
    std::vector<std::wstring> events;
    bool handleCommand = false;
    HBRUSH ctlColorBrush = nullptr;
    // Points outside the object, so it can be read after the window object itself is gone.
    bool* destroyedFlag = nullptr;

    using Window::Default;

protected:
    int OnCreate(CREATESTRUCTW& create) override {
        // lpszName may be null for a window created without a title, and a std::wstring must not
        // be built from null.
        events.push_back(L"create:" + std::wstring(create.lpszName ? create.lpszName : L""));
        // 0 lets the creation go on; -1 would make CreateWindowExW destroy the window and fail.
        return 0;
    }
    bool OnCommand(UINT id, UINT code, HWND) override {
        events.push_back(L"command:" + std::to_wstring(id) + L":" + std::to_wstring(code));
        return handleCommand;
    }
    HBRUSH OnCtlColor(HDC, HWND, UINT type) override {
        events.push_back(L"ctlcolor:" + std::to_wstring(type));
        return ctlColorBrush;
    }
    void OnSize(UINT, int width, int height) override {
        events.push_back(L"size:" + std::to_wstring(width) + L"x" + std::to_wstring(height));
        // Hands the message on after logging it, so the normal handling still takes place.
        Default();
    }
    void OnDestroy() override { events.push_back(L"destroy"); }
    void PostNcDestroy() override {
        if (destroyedFlag) *destroyedFlag = true;
    }
};

// A wrapper that takes the reflected messages of its control.
class ReflectingButton : public Button {
public:
    // The answer to a reflected command: true keeps it from the parent, false lets it through.
    bool takeCommand = false;
    // While this is null the colour request goes on to the parent; a brush set here answers it.
    HBRUSH brush = nullptr;
    std::vector<UINT> codes;
    std::vector<UINT> colorTypes;

protected:
    bool OnReflectedCommand(UINT code) override {
        codes.push_back(code);
        return takeCommand;
    }
    HBRUSH OnReflectedCtlColor(HDC, UINT type) override {
        colorTypes.push_back(type);
        return brush;
    }
};

class ThrowingWindow : public Window {
protected:
    // Throws an int, so a guard that caught only std::exception would let it pass.
    void OnSize(UINT, int, int) override { throw 42; }
};

// Takes a position and a size and returns edges: Rect(5, 6, 40, 20) gives {5, 6, 45, 26}.
RECT Rect(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

TEST(Window, CreateExBindsThisBeforeWmCreateAndFindsItFromTheHandle) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"top", WS_OVERLAPPEDWINDOW, Rect(0, 0, 200, 100), nullptr));
    ASSERT_NE(window.Hwnd(), nullptr);
    ASSERT_FALSE(window.events.empty());
    // WM_CREATE arrives while CreateWindowExW is still running, so this event can only be recorded
    // if the object was bound to the handle by then.
    EXPECT_EQ(window.events.front(), L"create:top");
    EXPECT_EQ(Window::FromHandle(window.Hwnd()), &window);
    EXPECT_EQ(window.GetText(), L"top");
    EXPECT_TRUE(window.SetText(L"renamed"));
    EXPECT_EQ(window.GetText(), L"renamed");
}

TEST(Window, SizeMessageReachesTheHandler) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"", WS_POPUP, Rect(0, 0, 50, 40), nullptr));
    window.events.clear();
    // Only delivers the message and leaves the window's real size alone. The low word of the
    // parameter is the width and the high word the height, giving "size:120x80".
    window.Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
    EXPECT_EQ(window.events, std::vector<std::wstring>{L"size:120x80"});
}

TEST(Window, DestroyingTheHwndEndsTheBindingAndCallsPostNcDestroy) {
    bool destroyed = false;
    RecordingWindow window;
    window.destroyedFlag = &destroyed;
    ASSERT_TRUE(window.CreateEx(0, L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr));
    // Copied first, since the object gives up its handle when the window is destroyed.
    HWND hwnd = window.Hwnd();
    EXPECT_TRUE(window.Destroy());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(window.IsBound());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window.events.back(), L"destroy");
}

TEST(Window, DestructorDestroysItsOwnWindowWithoutCallingHandlers) {
    HWND hwnd = nullptr;
    bool destroyed = false;
    {
        RecordingWindow window;
        window.destroyedFlag = &destroyed;
        ASSERT_TRUE(window.CreateEx(0, L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr));
        hwnd = window.Hwnd();
    }
    EXPECT_FALSE(IsWindow(hwnd));
    // The derived part is already gone when the base destructor runs, so the override of
    // PostNcDestroy cannot be reached and the flag stays false.
    EXPECT_FALSE(destroyed);
}

TEST(Window, AnExceptionInAHandlerDoesNotCrossTheWindowProcedure) {
    ThrowingWindow window;
    ASSERT_TRUE(window.CreateEx(0, L"", WS_POPUP, Rect(0, 0, 10, 10), nullptr));
    // The exception must be stopped inside the window procedure, because it may not unwind through
    // the system's calling code. The sender gets 0, and the window lives on.
    EXPECT_EQ(window.Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1, 1)), 0);
    EXPECT_TRUE(IsWindow(window.Hwnd()));
}

// The parent window owns the button's window, so the button goes with it. Wrappers are locals of
// the test bodies and are destroyed before the fixture's parent.
struct ParentWithButton : ::testing::Test {
    RecordingWindow parent;
    HWND button = nullptr;
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, L"parent", WS_OVERLAPPEDWINDOW, Rect(0, 0, 300, 200), nullptr));
        // For a child window the menu parameter carries the control id, so 77 is the id that
        // appears in the parent's events.
        button = CreateWindowExW(0, L"Button", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                                 parent.Hwnd(), reinterpret_cast<HMENU>(77), nullptr, nullptr);
        ASSERT_NE(button, nullptr);
        parent.events.clear();
    }
};

TEST_F(ParentWithButton, SubclassedControlGetsItsCommandFirstAndCanKeepItFromTheParent) {
    ReflectingButton wrapper;
    ASSERT_TRUE(wrapper.Subclass(button));
    EXPECT_EQ(Window::FromHandle(button), &wrapper);

    wrapper.Click();
    EXPECT_EQ(wrapper.codes, std::vector<UINT>{BN_CLICKED});
    // The wrapper saw the click and returned false, so the parent is told as well: id 77, then
    // code 0, which is BN_CLICKED.
    EXPECT_EQ(parent.events, std::vector<std::wstring>{L"command:77:0"});

    parent.events.clear();
    wrapper.takeCommand = true;
    wrapper.Click();
    // The second click was recorded by the wrapper too, while the cleared parent log stays empty
    // because the wrapper took the command.
    EXPECT_EQ(wrapper.codes.size(), 2u);
    EXPECT_TRUE(parent.events.empty());
}

TEST_F(ParentWithButton, ReflectedColourRequestFallsBackToTheParentWhenTheControlGivesNoBrush) {
    ReflectingButton wrapper;
    ASSERT_TRUE(wrapper.Subclass(button));
    UniqueBrush mine(CreateSolidBrush(RGB(1, 2, 3)));
    UniqueBrush parents(CreateSolidBrush(RGB(4, 5, 6)));
    parent.ctlColorBrush = parents.Get();
    HDC dc = GetDC(button);

    // Sent to the parent, as a button does when it is about to paint; the parent's window has to
    // find the wrapper from the handle in lParam.
    LRESULT answer =
        parent.Send(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(answer), parents.Get());
    // Shows that the control was asked first, although the brush came from the parent.
    EXPECT_EQ(wrapper.colorTypes, std::vector<UINT>{CTLCOLOR_BTN});

    wrapper.brush = mine.Get();
    parent.events.clear();
    answer = parent.Send(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(answer), mine.Get());
    // With a brush from the control, the parent's handler must not be called at all.
    EXPECT_TRUE(parent.events.empty());
    ReleaseDC(button, dc);
}

TEST_F(ParentWithButton, AControlCannotBeBoundTwiceAndDetachRestoresIt) {
    ReflectingButton first;
    ReflectingButton second;
    ASSERT_TRUE(first.Subclass(button));
    // A second wrapper on the same handle is refused and the first stays in charge.
    EXPECT_FALSE(second.Subclass(button));
    // Ends the binding but leaves the control alive, so it can be bound afresh below.
    first.Detach();
    EXPECT_EQ(Window::FromHandle(button), nullptr);
    EXPECT_TRUE(IsWindow(button));
    EXPECT_TRUE(second.Subclass(button));
}

TEST_F(ParentWithButton, DestroyingTheControlEndsTheSubclass) {
    ReflectingButton wrapper;
    ASSERT_TRUE(wrapper.Subclass(button));
    // Destroyed behind the wrapper's back, so the wrapper must learn of it from the control's last
    // messages and not from a call of its own.
    DestroyWindow(button);
    EXPECT_FALSE(wrapper.IsBound());
}

TEST_F(ParentWithButton, ControlHelpersShowWhatTheUserSees) {
    Button wrapper;
    ASSERT_TRUE(wrapper.Subclass(button));
    EXPECT_EQ(wrapper.GetId(), 77);
    EXPECT_EQ(wrapper.GetParent(), parent.Hwnd());
    wrapper.Enable(false);
    EXPECT_FALSE(wrapper.IsEnabled());
    wrapper.Show(false);
    EXPECT_FALSE(wrapper.IsVisible());
    wrapper.Show(true);
    EXPECT_TRUE(wrapper.IsVisible());
    EXPECT_TRUE(wrapper.Move(Rect(5, 6, 40, 20), false));
    RECT client = wrapper.ClientRect();
    // The client area starts at 0, so right is the width 40 and not the edge 45 in the parent.
    EXPECT_EQ(client.right, 40);
    EXPECT_EQ(client.bottom, 20);
}

}  // namespace
}  // namespace qnu::winui
