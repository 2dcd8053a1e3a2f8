// Template 9 as a form view: a child of its parent with the given control id
// and rectangle, and every control of the screen with its id, class, style,
// visibility, position and tab order.
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/winui/dialog.h"
#include "platform/winui/window.h"
#include "ui/resources/resource.h"

namespace qnu::winui {
namespace {

// A plain top-level window that serves as the parent of the views under test.
class HostWindow : public Window {};

struct ControlRow {
    int id;
    const wchar_t* className;
    // The system adds window style bits of its own, so only the bits in this mask are compared.
    // The static texts use a mask of 0, which leaves their style unchecked.
    DWORD typeMask;  // style bits compared with `type`
    DWORD type;
    const wchar_t* text;
    RECT at;  // x, y, width, height in dialog units
    bool visible;
};

// The button type is a number in the low bits, not a set of flags, so it has to be masked and
// compared as a whole. BS_AUTOCHECKBOX is 3 and BS_GROUPBOX is 7: testing single bits would take a
// group box for a check box.
constexpr DWORD kButtonType = BS_TYPEMASK;
constexpr DWORD kComboType = 0x3;  // CBS_SIMPLE / CBS_DROPDOWN / CBS_DROPDOWNLIST
// Four bits are looked at so that the file name field is checked both ways: it must be read-only
// and scroll sideways, and must be neither a password nor a multiline field.
constexpr DWORD kEditStyle = ES_READONLY | ES_AUTOHSCROLL | ES_PASSWORD | ES_MULTILINE;

// In tab order, as the screen lists them.
const ControlRow kViewControls[] = {
    {11010, L"Button", kButtonType, BS_GROUPBOX, L"Backup", {9, 6, 378, 126}, true},
    {11017, L"Button", kButtonType, BS_GROUPBOX, L"Option", {18, 18, 270, 96}, true},
    {11002, L"Button", kButtonType, BS_AUTOCHECKBOX, L"Stored logo data", {27, 30, 130, 12}, true},
    {11024, L"ComboBox", kComboType, CBS_DROPDOWNLIST, L"", {172, 30, 104, 30}, true},
    {11004, L"Button", kButtonType, BS_AUTOCHECKBOX, L"Printer settings", {27, 45, 130, 12}, true},
    {11027, L"Button", kButtonType, BS_AUTOCHECKBOX, L"Web Contents", {36, 60, 190, 10}, false},
    {11028, L"Button", kButtonType, BS_AUTOCHECKBOX, L"_save certificate_", {27, 75, 130, 10}, false},
    {11029, L"ComboBox", kComboType, CBS_DROPDOWNLIST, L"", {172, 75, 104, 30}, false},
    {11030, L"Button", kButtonType, BS_AUTOCHECKBOX, L"_admin_password_", {27, 90, 130, 10}, false},
    {5004, L"Button", kButtonType, BS_PUSHBUTTON, L"Backup", {300, 21, 78, 24}, true},
    {-1, L"Button", kButtonType, BS_GROUPBOX, L"JSON", {12, 242, 360, 39}, false},
    {11025, L"Button", kButtonType, BS_PUSHBUTTON, L"Backup JSON", {284, 250, 78, 24}, false},
    {11026, L"Static", 0, 0, L"Printer settings", {27, 259, 182, 12}, false},
    {11011, L"Button", kButtonType, BS_GROUPBOX, L"Restore", {9, 138, 378, 96}, true},
    {11013, L"Static", 0, 0, L"File name:", {18, 153, 60, 9}, true},
    {11005, L"Edit", kEditStyle, ES_READONLY | ES_AUTOHSCROLL, L"", {87, 150, 201, 14}, true},
    {11006, L"Button", kButtonType, BS_PUSHBUTTON, L"Browse...", {300, 150, 78, 24}, true},
    {11014, L"Button", kButtonType, BS_GROUPBOX, L"Description", {18, 171, 270, 54}, true},
    {11018, L"Static", 0, 0, L"", {27, 183, 252, 33}, true},
    {11009, L"Button", kButtonType, BS_PUSHBUTTON, L"Restore", {300, 202, 78, 24}, true},
};

// The buffer starts zeroed, so a failed call gives an empty string and the comparison fails
// plainly.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// At most 255 characters are returned and longer text is cut, which is ample for the captions in
// the table.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// A form view that counts or stores the calls it receives, so that the tests can check which of
// the view's hooks ran and which buttons were pressed.
class RecordingView : public FormView {
public:
    RecordingView() : FormView(IDD_BACKUP_RESTORE_VIEW) {}
    int initDialogCalls = 0;
    int initialUpdates = 0;
    // Points to a flag outside the view, which the test owns. While it is null, the end of the
    // window is not recorded.
    bool* deleted = nullptr;
    std::vector<UINT> clicked;
    void OnInitialUpdate() override { ++initialUpdates; }
    // Only clicks are kept, in the order they arrive. Each command is reported as handled, and the
    // base class's OnCommand is not called.
    bool OnCommand(UINT id, UINT code, HWND) override {
        if (code == BN_CLICKED) clicked.push_back(id);
        return true;
    }

protected:
    // By the convention of WM_INITDIALOG, FALSE tells the dialog manager to leave the keyboard
    // focus where it is.
    BOOL OnInitDialog() override {
        ++initDialogCalls;
        return FALSE;
    }
    void PostNcDestroy() override {
        if (deleted) *deleted = true;
    }
};

struct BackupRestoreView : ::testing::Test {
    // Members are destroyed in reverse order, so the view goes before the host that is its parent.
    HostWindow host;
    RecordingView view;
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, L"host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 900, 800}, nullptr));
        // WS_CHILD without WS_VISIBLE makes the view start hidden. Tests that need focus or keys
        // must show it themselves.
        ASSERT_TRUE(view.Create(host.Hwnd(), 9, RECT{0, 0, 700, 600}, WS_CHILD));
    }
};

TEST_F(BackupRestoreView, IsAHiddenChildWithTheControlIdAndRectangleAsked) {
    HWND hwnd = view.Hwnd();
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & DS_CONTROL);
    EXPECT_FALSE(style & WS_VISIBLE);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_EQ(GetParent(hwnd), host.Hwnd());
    EXPECT_EQ(GetDlgCtrlID(hwnd), 9);
    EXPECT_EQ(view.initDialogCalls, 1);
    // The view has neither caption nor border, so its client area equals the whole rectangle asked
    // for, 700 by 600.
    RECT client = view.ClientRect();
    EXPECT_EQ(client.right, 700);
    EXPECT_EQ(client.bottom, 600);
    // The handle must lead back to this very C++ object, not to a temporary wrapper.
    EXPECT_EQ(Window::FromHandle(hwnd), &view);
}

TEST_F(BackupRestoreView, TemplateMeasures398By291DialogUnits) {
    // Dialog units depend on the dialog's font, so the expected pixels are worked out through a
    // live dialog of the same template and not written as constants. With base units of 6 by 13,
    // for example, 398 units across become 398 * 6 / 4 = 597 pixels.
    RECT size{0, 0, 398, 291};
    MapDialogRect(view.Hwnd(), &size);
    // The template's own size, before Create placed the view.
    HostWindow otherHost;
    ASSERT_TRUE(otherHost.CreateEx(0, L"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 900, 800}, nullptr));
    RecordingView natural;
    // The qualified call goes past FormView::Create, which would set a rectangle, so the window
    // keeps the size from the template.
    ASSERT_TRUE(natural.Dialog::Create(otherHost.Hwnd()));
    RECT client = natural.ClientRect();
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
}

TEST_F(BackupRestoreView, HasEveryControlWithItsIdClassStyleTextPlaceAndVisibility) {
    std::vector<int> tabOrder;
    // The dialog manager creates the controls in template order, and the sibling chain keeps that
    // order, which is also the tab order. Comparing the whole list first shows a missing, extra or
    // moved control at once, before the details are checked row by row.
    for (HWND child = GetWindow(view.Hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        tabOrder.push_back(GetDlgCtrlID(child));
    std::vector<int> expectedOrder;
    for (const ControlRow& row : kViewControls) expectedOrder.push_back(row.id);
    EXPECT_EQ(tabOrder, expectedOrder);

    HWND child = GetWindow(view.Hwnd(), GW_CHILD);
    for (const ControlRow& row : kViewControls) {
        SCOPED_TRACE(row.id);
        // With fewer controls than rows the chain ends early. The assertion stops there, before a
        // null handle is passed on.
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), row.id);
        EXPECT_EQ(ClassOf(child), row.className);
        LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        EXPECT_EQ(static_cast<DWORD>(style) & row.typeMask, row.type);
        // The style bit is read instead of calling IsWindowVisible, which also looks at the
        // parents and would report each control as hidden while the view itself is hidden.
        EXPECT_EQ((style & WS_VISIBLE) != 0, row.visible);
        EXPECT_EQ(TextOf(child), row.text);

        // The dialog manager converts position and size each on its own.
        RECT expected = row.at;
        MapDialogRect(view.Hwnd(), &expected);
        // The row holds width and height in right and bottom, so they are added only after the
        // conversion. Adding first can round differently: with a vertical base unit of 13, y 30
        // and height 12 become 49 + 20 = 69 pixels, but 42 units become 68.
        expected.right += expected.left;
        expected.bottom += expected.top;
        RECT actual{};
        GetWindowRect(child, &actual);
        // GetWindowRect answers in screen coordinates. The rectangle is passed as two points and
        // moved into the view's client coordinates, where the expected one lies.
        MapWindowPoints(nullptr, view.Hwnd(), reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        // A drop-down list is as tall as its selection field; the template's height is its list's.
        if (row.typeMask != kComboType) {
            EXPECT_EQ(actual.bottom, expected.bottom);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
}

TEST_F(BackupRestoreView, EnterAndEscapeDoNotEndTheView) {
    // The ids of Enter and Escape are sent straight to the view as button clicks. A modal dialog
    // would end on them, but the view's window has to survive.
    view.Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    view.Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(view.Hwnd()));
}

// The keys as the host's message loop hands them to the dialog manager.
TEST_F(BackupRestoreView, EnterPressesTheFocusedButtonAndAccessKeysTheirs) {
    // The fixture creates both windows hidden, so they are shown before focus and keys are used.
    host.Show(SW_SHOW);
    ShowWindow(view.Hwnd(), SW_SHOW);
    // The message is aimed at whatever has the focus at the moment of the call, so SetFocus must
    // come first. A true result means the dialog manager took the key.
    auto key = [&](UINT message, WPARAM wParam, LPARAM lParam = 0) {
        MSG msg{GetFocus(), message, wParam, lParam, 0, {}};
        EXPECT_TRUE(IsDialogMessageW(view.Hwnd(), &msg));
    };
    // The focus given back straight to the button, as after a message box
    // closes: Enter presses that button, not the dialog's default.
    for (int id : {11009, 5004, 11006}) {
        // Cleared on each round, so the comparison below demands exactly one click, from the
        // focused button.
        view.clicked.clear();
        SetFocus(GetDlgItem(view.Hwnd(), id));
        key(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(view.clicked, std::vector<UINT>{static_cast<UINT>(id)}) << id;
    }
    // On a check box Enter presses nothing.
    view.clicked.clear();
    SetFocus(GetDlgItem(view.Hwnd(), 11004));
    key(WM_KEYDOWN, VK_RETURN);
    // Only clicks of the Restore button are counted, because the dialog manager may send a command
    // for IDOK when Enter finds no default button, and that arrives as a click too.
    EXPECT_EQ(std::count(view.clicked.begin(), view.clicked.end(), 11009u), 0);

    // An access key the caption gives (the language file's "&") presses its button.
    SetWindowTextW(GetDlgItem(view.Hwnd(), 11009), L"&Restore");
    view.clicked.clear();
    SetFocus(GetDlgItem(view.Hwnd(), 11004));
    // Bit 29 of lParam says that Alt is held down, as it is for a real access key.
    key(WM_SYSCHAR, 'r', static_cast<LPARAM>(1) << 29);
    EXPECT_EQ(view.clicked, std::vector<UINT>{11009u});
}

TEST_F(BackupRestoreView, DestroyingTheHostEndsTheViewWithPostNcDestroy) {
    bool deleted = false;
    view.deleted = &deleted;
    // Windows destroys children along with their parent, so the view gets its last message inside
    // this call, while the local flag still exists. Afterwards the object must have let go of its
    // handle.
    host.Destroy();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(view.IsBound());
}

TEST(FormView, RefusesATemplateThatIsNotAChild) {
    HostWindow host;
    ASSERT_TRUE(host.CreateEx(0, L"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 300}, nullptr));
    // This template does not have the child style. Create must report failure and leave no window
    // bound to the object.
    FormView popup(IDD_AUTHENTICATION);
    EXPECT_FALSE(popup.Create(host.Hwnd(), 9, RECT{0, 0, 100, 100}));
    EXPECT_FALSE(popup.IsBound());
}

TEST(FormView, VisibleAndBorderStylesComeFromTheRequest) {
    HostWindow host;
    ASSERT_TRUE(host.CreateEx(0, L"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 900, 800}, nullptr));
    FormView view(IDD_BACKUP_RESTORE_VIEW);
    // The fixture asks for WS_CHILD alone and gets a hidden view without a border. Here both
    // styles are asked for and must reach the window, along with a different control id.
    ASSERT_TRUE(view.Create(host.Hwnd(), 42, RECT{0, 0, 500, 400}, WS_CHILD | WS_VISIBLE | WS_BORDER));
    LONG_PTR style = GetWindowLongPtrW(view.Hwnd(), GWL_STYLE);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_BORDER);
    EXPECT_EQ(GetDlgCtrlID(view.Hwnd()), 42);
}

}  // namespace
}  // namespace qnu::winui
