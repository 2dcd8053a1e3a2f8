// CExEdit on a real edit control, driven with the messages a user's typing,
// keys and clipboard produce; the result read back as the text, the selection,
// the clipboard and the colours the control is painted with.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/winui/dialog.h"
#include "platform/winui/unique_handle.h"
#include "platform/winui/window.h"
#include "support/modal_dialog_driver.h"
#include "support/ui_input.h"
#include "ui/ex_edit.h"
#include "ui/resources/resource.h"

namespace qnu {
namespace {

using test::PressCtrlKey;
using test::TypeChars;

// Stands between the system and the edit: the colour requests the edit sends to its parent are
// reflected from here.
class Parent : public winui::Window {};

struct ExEditTest : ::testing::Test {
    Parent parent;
    // Takes the focus away from the edit in LeaveField, and holds the clipboard open in one of the
    // paste tests.
    HWND other = nullptr;
    CExEdit edit;

    void SetUp() override { Make(ES_AUTOHSCROLL); }

    // Kept apart from SetUp so that a derived fixture can create the edit with another style.
    void Make(DWORD style) {
        ASSERT_TRUE(parent.CreateEx(0, L"parent", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 200}, nullptr));
        HWND hwnd = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, 200,
                                    24, parent.Hwnd(), reinterpret_cast<HMENU>(100), nullptr, nullptr);
        other = CreateWindowExW(0, L"Button", L"other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 80, 24,
                                parent.Hwnd(), reinterpret_cast<HMENU>(101), nullptr, nullptr);
        ASSERT_TRUE(edit.Subclass(hwnd));
    }

    // The selection is set last because setting the text resets it. The flags do not filter text
    // set this way: a paste case below starts a digits-only field with "abcd".
    void Start(std::uint32_t flags, const std::wstring& text, int selStart, int selEnd) {
        edit.SetInputFlags(flags);
        edit.SetText(text);
        edit.SetSel(selStart, selEnd);
    }

    std::pair<int, int> Selection() {
        int s = 0;
        int e = 0;
        edit.GetSel(s, e);
        return {s, e};
    }

    // The edit must have the focus first, or moving it to the button would not send the edit the
    // WM_KILLFOCUS on which its range is applied.
    void LeaveField() {
        edit.SetFocus();
        ::SetFocus(other);
    }
};

struct TypingCase {
    const char* name;
    std::uint32_t flags;
    std::wstring initial;
    int selStart;
    int selEnd;
    std::wstring typed;
    std::wstring expected;
};

// With flags 0x09, typing "-12a-3B" gives "-123": the first minus lands at position 0, the letters
// are refused, and the second minus is refused because the caret has moved on. A minus typed over
// a selection starting at 0 replaces it, even when the old text is a number.
TEST_F(ExEditTest, TypedCharactersPassTheFilterOfTheFlags) {
    const TypingCase cases[] = {
        {"defaults take everything", CExEdit::kNoFilter, L"", 0, 0, L"aZ9-,\u00E9~ \u03A9",
         L"aZ9-,\u00E9~ \u03A9"},
        {"digits and a leading minus", 0x09, L"", 0, 0, L"-12a-3B", L"-123"},
        {"minus refused behind the start", 0x09, L"12", 2, 2, L"-", L"12"},
        {"minus taken at position 0", 0x09, L"12", 0, 0, L"-", L"-12"},
        {"minus over a selection from 0", 0x09, L"12", 0, 2, L"-", L"-"},
        {"minus refused when one is there", 0x09, L"-1", 0, 0, L"-", L"-1"},
        {"digits only beats sign and comma", 0x20 | 0x08 | 0x80, L"", 0, 0, L"1-,2a", L"12"},
        {"printable ASCII", 0x10, L"", 0, 0, L"\u00E9~a \u007F1", L"~a 1"},
        {"digits and upper case", 0x01 | 0x02, L"", 0, 0, L"aA1z", L"A1"},
        {"lower case and comma", 0x04 | 0x80, L"", 0, 0, L"a,B1", L"a,"},
        {"beyond 255 refused under a filter", 0x01 | 0x02 | 0x04, L"", 0, 0, L"\u03A9x", L"x"},
        {"backspace always passes", 0x01, L"12", 2, 2, L"\b", L"1"},
        {"letters without their bits refused", 0x01, L"", 0, 0, L"abcXYZ", L""},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same edit serves every row, so each starts by replacing the flags, text and
        // selection of the row before.
        Start(c.flags, c.initial, c.selStart, c.selEnd);
        TypeChars(edit.Hwnd(), c.typed);
        EXPECT_EQ(edit.GetText(), c.expected);
    }
}

TEST_F(ExEditTest, MaximumLengthLimitsTyping) {
    // -1 sets no minimum. The maximum also becomes the control's own text limit, which is what
    // refuses the fourth character.
    edit.SetLengthLimits(-1, 3);
    TypeChars(edit.Hwnd(), L"abcdef");
    EXPECT_EQ(edit.GetText(), L"abc");
    EXPECT_EQ(edit.GetLimitText(), 3u);
}

// `format` picks what is placed on the clipboard: `ansi` for kAnsi, `unicode` for kUnicode,
// neither for kNonText.
struct PasteCase {
    const char* name;
    std::uint32_t flags;
    enum { kAnsi, kUnicode, kNonText } format;
    std::string ansi;
    std::wstring unicode;
    std::wstring initial;
    int selStart;
    int selEnd;
    std::wstring expected;
};

// A paste is all or nothing: under the digit filter "12a" inserts nothing, not "12". Accepted text
// replaces the selection as typing would, so "123" over the "bc" of "abcd" gives "a123d". Only the
// bytes before the first NUL count.
TEST_F(ExEditTest, PasteTakesAnsiTextWhenEveryByteIsAccepted) {
    const PasteCase cases[] = {
        {"defaults paste anything", CExEdit::kNoFilter, PasteCase::kAnsi, "any Text!", L"", L"", 0, 0,
         L"any Text!"},
        {"one rejected byte refuses all", 0x01, PasteCase::kAnsi, "12a", L"", L"", 0, 0, L""},
        {"accepted text replaces the selection", 0x01, PasteCase::kAnsi, "123", L"", L"abcd", 1, 3, L"a123d"},
        {"no text on the clipboard", CExEdit::kNoFilter, PasteCase::kNonText, "", L"", L"keep", 4, 4,
         L"keep"},
        {"printable filter refuses high bytes", 0x10, PasteCase::kAnsi, "a\xE9", L"", L"", 0, 0, L""},
        {"text ends at its NUL", CExEdit::kNoFilter, PasteCase::kAnsi, std::string("ab\0cd", 5), L"", L"", 0,
         0, L"ab"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool placed = c.format == PasteCase::kAnsi      ? test::SetClipboardAnsiText(c.ansi)
                      : c.format == PasteCase::kUnicode ? test::SetClipboardUnicodeText(c.unicode)
                                                        : test::SetClipboardNonText();
        // Stops here if the clipboard could not be filled; the paste would otherwise be judged on
        // the previous row's contents.
        ASSERT_TRUE(placed);
        Start(c.flags, c.initial, c.selStart, c.selEnd);
        // Sent directly, so the shortcut flags play no part in these cases.
        edit.Send(WM_PASTE);
        EXPECT_EQ(edit.GetText(), c.expected);
    }
}

TEST_F(ExEditTest, PasteGoesThroughTheAnsiCodePage) {
    // Byte 0xE9 is U+00E9 in code page 1252 but may be another character elsewhere.
    if (GetACP() != 1252) GTEST_SKIP() << "expectations written for code page 1252";
    ASSERT_TRUE(test::SetClipboardAnsiText("\xE9t\xE9"));
    Start(CExEdit::kNoFilter, L"", 0, 0);
    edit.Send(WM_PASTE);
    EXPECT_EQ(edit.GetText(), L"\u00E9t\u00E9");

    // Offered only as UTF-16: the ANSI form the system derives loses what 1252 lacks.
    ASSERT_TRUE(test::SetClipboardUnicodeText(L"\u03A9mega"));
    Start(CExEdit::kNoFilter, L"", 0, 0);
    edit.Send(WM_PASTE);
    std::wstring text = edit.GetText();
    // Only the loss of the first character is checked, not its replacement, which is up to the
    // system's conversion.
    EXPECT_NE(text, L"\u03A9mega");
    EXPECT_EQ(text.substr(1), L"mega");
}

TEST_F(ExEditTest, PasteDoesNothingWhileAnotherWindowHoldsTheClipboard) {
    ASSERT_TRUE(test::SetClipboardAnsiText("123"));
    Start(CExEdit::kNoFilter, L"", 0, 0);
    // Opened for another window, so the edit's attempt to open the clipboard during WM_PASTE fails
    // even though both windows are on one thread. It is closed before the check so that later
    // tests can use it.
    ASSERT_TRUE(OpenClipboard(other));
    edit.Send(WM_PASTE);
    CloseClipboard();
    EXPECT_EQ(edit.GetText(), L"");
}

struct ShortcutCase {
    const char* name;
    std::uint32_t flags;
    wchar_t letter;
    std::wstring expectedText;
    std::pair<int, int> expectedSelection;
    std::wstring expectedClipboard;
};

// Every row starts from "1234" with "23" selected. Cutting leaves "14" with the caret at 1;
// pasting "99" gives "1994" with the caret at 3, behind the pasted text. The rows without a
// shortcut flag keep the digit filter, which also has to refuse the control character (0x16 for
// V), or the edit control would carry out the command by itself.
TEST_F(ExEditTest, CtrlShortcutsActOnKeyUpOnlyWithTheirFlags) {
    const ShortcutCase cases[] = {
        {"Ctrl+A selects all", 0x01 | 0x10000, L'A', L"1234", {0, 4}, L"old"},
        {"Ctrl+A without its flag", 0x01, L'A', L"1234", {1, 3}, L"old"},
        {"Ctrl+C copies", 0x01 | 0x20000, L'C', L"1234", {1, 3}, L"23"},
        {"Ctrl+C without its flag", 0x01, L'C', L"1234", {1, 3}, L"old"},
        {"Ctrl+X cuts", 0x01 | 0x40000, L'X', L"14", {1, 1}, L"23"},
        {"Ctrl+X without its flag", 0x01, L'X', L"1234", {1, 3}, L"old"},
        {"Ctrl+V pastes", 0x01 | 0x80000, L'V', L"1994", {3, 3}, L"99"},
        {"Ctrl+V without its flag", 0x01, L'V', L"1234", {1, 3}, L"old"},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Known contents for each row: "old" still there afterwards shows that nothing was copied
        // or cut.
        ASSERT_TRUE(test::SetClipboardUnicodeText(c.letter == L'V' ? L"99" : L"old"));
        Start(c.flags, L"1234", 1, 3);
        PressCtrlKey(edit.Hwnd(), c.letter);
        EXPECT_EQ(edit.GetText(), c.expectedText);
        EXPECT_EQ(Selection(), c.expectedSelection);
        // Pasting does not change the clipboard, so both V rows expect the "99" placed above,
        // whatever their own field says.
        std::wstring expectedClipboard = c.letter == L'V' ? L"99" : c.expectedClipboard;
        EXPECT_EQ(test::ClipboardUnicodeText(), expectedClipboard);
    }
}

TEST_F(ExEditTest, DefaultFlagsLeaveCtrlVToTheControlWhichPastesAnsiText) {
    ASSERT_TRUE(test::SetClipboardAnsiText("x y"));
    Start(CExEdit::kNoFilter, L"", 0, 0);
    // Without a filter the character 0x16 reaches the edit control, whose own handling turns it
    // into a paste; no shortcut flag is needed.
    PressCtrlKey(edit.Hwnd(), L'V');
    EXPECT_EQ(edit.GetText(), L"x y");
}

TEST_F(ExEditTest, KeyUpWithoutCtrlIsNoShortcut) {
    // The select-all flag is set, so only the missing Ctrl keeps the selection at 1 to 3. The
    // typed 'a' is refused by the digit filter and therefore does not replace "23".
    Start(0x01 | 0x10000, L"1234", 1, 3);
    test::PressKey(edit.Hwnd(), 'A', L'a');
    EXPECT_EQ(edit.GetText(), L"1234");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));
}

struct RangeCase {
    const char* name;
    std::uint32_t flags;
    std::int64_t minimum;
    std::int64_t maximum;
    std::wstring text;
    std::wstring expected;
};

// The text is read as a number, clamped and written back, which is why "007" becomes "7" though it
// lies in the range. The flags choose the reading: with 0x09 "-5" is unsigned 4294967291 and
// clamps to 100, while with 0x08 alone "-70" is negative and clamps to -50. Numbers too large for
// 32 bits stop at the end of that reading's range before the clamp. Equal bounds switch the range
// off, so even "abc" stays.
TEST_F(ExEditTest, LeavingTheFieldClampsItsNumberToTheRange) {
    const RangeCase cases[] = {
        {"above the maximum", 0x01, 1, 100, L"250", L"100"},
        {"empty reads as 0", 0x01, 1, 100, L"", L"1"},
        {"leading zeros go", 0x01, 1, 100, L"007", L"7"},
        {"inside stays", 0x01, 1, 100, L"50", L"50"},
        {"equal bounds leave any text", 0x01, 5, 5, L"abc", L"abc"},
        {"unsigned reading of a minus", 0x09, 0, 100, L"-5", L"100"},
        {"signed reading below the minimum", 0x08, -50, 50, L"-70", L"-50"},
        {"not a number reads as 0", 0x08, -50, 50, L"abc", L"0"},
        {"signed overflow reads as the 32-bit minimum", 0x08, -50, 50, L"-99999999999", L"-50"},
        {"unsigned overflow reads as the 32-bit maximum", 0x01, 0, 0x1FFFFFFFFLL, L"99999999999",
         L"4294967295"},
        {"signed bounds cut to 0x7FFFFFFF", 0x08, -1, 0x100000000LL, L"3000000000", L"2147483647"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        edit.SetInputFlags(c.flags);
        edit.SetValueRange(c.minimum, c.maximum);
        // SetValueRange has just set a text limit from its bounds; 0 puts back the control's
        // largest one, so no row's text is longer than its limit.
        edit.SetLimitText(0);
        edit.SetText(c.text);
        LeaveField();
        EXPECT_EQ(edit.GetText(), c.expected);
    }
}

// The limit is the number of characters of the longer bound as the flags make it read: "-50" needs
// 3, but unsigned it is 4294967246 and needs 10. A maximum beyond the 32-bit range is stored cut,
// to 0xFFFFFFFF unsigned or 0x7FFFFFFF signed, and both of those have 10 digits.
TEST_F(ExEditTest, RangeSetsTheTextLimitToTheLongerBound) {
    struct Case {
        std::uint32_t flags;
        std::int64_t minimum;
        std::int64_t maximum;
        UINT limit;
        std::int64_t storedMaximum;
    };
    const Case cases[] = {
        {0x08, -50, 50, 3, 50},  // signed: "-50"
        {0x01, 1, 100, 3, 100},
        {0x01, -50, 50, 10, 50},  // unsigned: -50 is 4294967246
        {0x01, 0, 0x1FFFFFFFFLL, 10, 0xFFFFFFFFLL},
        {0x08, 0, 0x1FFFFFFFFLL, 10, 0x7FFFFFFFLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        edit.SetInputFlags(c.flags);
        edit.SetValueRange(c.minimum, c.maximum);
        EXPECT_EQ(edit.GetLimitText(), c.limit);
        EXPECT_EQ(edit.RangeMaximum(), c.storedMaximum);
    }
    // Equal bounds mean no range, so the limit set by hand must survive the call.
    edit.SetLimitText(7);
    edit.SetValueRange(4, 4);
    EXPECT_EQ(edit.GetLimitText(), 7u);
}

// The colours the parent's reflected WM_CTLCOLOREDIT gives the edit.
struct Colours {
    // True when the answer is a white brush other than the system's window brush.
    bool ownBrush;
    COLORREF text;
};

Colours AskColours(winui::Window& parent, HWND edit, UINT message) {
    HDC dc = GetDC(edit);
    // A colour that no handler sets, so an untouched text colour reads as neither red nor black.
    SetTextColor(dc, RGB(1, 2, 3));
    auto brush = reinterpret_cast<HBRUSH>(
        parent.Send(message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
    LOGBRUSH info{};
    bool white = brush && GetObjectW(brush, sizeof(info), &info) && info.lbColor == RGB(255, 255, 255);
    // The handles are compared because the system's window brush is often white too, and colour
    // alone would not tell them apart.
    Colours result{white && GetSysColorBrush(COLOR_WINDOW) != brush, GetTextColor(dc)};
    ReleaseDC(edit, dc);
    return result;
}

// A minimum of 0 or -1 accepts empty text; a minimum of 4 rejects "abc" and takes "abcd". The
// brush is the edit's own in both states, and only the text colour changes.
TEST_F(ExEditTest, TextIsRedWhileItsLengthIsInvalid) {
    struct Case {
        std::int32_t minimum;
        std::int32_t maximum;
        std::wstring text;
        bool valid;
    };
    const Case cases[] = {
        {4, -1, L"", false}, {4, -1, L"abc", false}, {4, -1, L"abcd", true}, {0, -1, L"", true},
        {-1, -1, L"", true}, {-1, 3, L"abc", true},  {2, 3, L"a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " min " + std::to_string(c.minimum));
        edit.SetLengthLimits(c.minimum, c.maximum);
        edit.SetText(c.text);
        EXPECT_EQ(edit.IsLengthValid(), c.valid);
        // Asks through the parent, the way the control does when it paints, so the reflection is
        // tested along with the colours.
        Colours colours = AskColours(parent, edit.Hwnd(), WM_CTLCOLOREDIT);
        EXPECT_TRUE(colours.ownBrush);
        EXPECT_EQ(colours.text, c.valid ? RGB(0, 0, 0) : RGB(255, 0, 0));
    }
}

TEST_F(ExEditTest, DisabledFieldKeepsTheDefaultColours) {
    // One character against a minimum of 4 would be red if the field were enabled, so the default
    // colours can come only from its being disabled.
    edit.SetLengthLimits(4, -1);
    edit.SetText(L"a");
    edit.Enable(false);
    Colours colours = AskColours(parent, edit.Hwnd(), WM_CTLCOLOREDIT);
    EXPECT_FALSE(colours.ownBrush);
    EXPECT_NE(colours.text, RGB(255, 0, 0));
}

// Whether any pixel of the edit's client area, as it paints itself, has `colour`.
bool PaintsColour(HWND hwnd, COLORREF colour) {
    RECT rect{};
    GetClientRect(hwnd, &rect);
    HDC screen = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the window's DC: a new memory DC holds a monochrome bitmap, and one
    // compatible with that would have no colours.
    winui::UniqueBitmap bitmap(CreateCompatibleBitmap(screen, rect.right, rect.bottom));
    HGDIOBJ old = SelectObject(memory, bitmap.Get());
    // The edit paints into the memory DC, so its pixels can be read although the parent window is
    // never shown.
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    bool found = false;
    for (int y = 0; y < rect.bottom && !found; ++y)
        for (int x = 0; x < rect.right && !found; ++x) found = GetPixel(memory, x, y) == colour;
    // The bitmap must be out of the DC before its owner deletes it at the end of the function,
    // since a selected bitmap cannot be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(hwnd, screen);
    return found;
}

TEST_F(ExEditTest, PaintedTextTurnsRedAndBackToBlack) {
    // Three characters are one short of the minimum and the fourth makes the text valid, so the
    // same field has to paint in both colours.
    edit.SetLengthLimits(4, -1);
    edit.SetText(L"WWW");
    EXPECT_TRUE(PaintsColour(edit.Hwnd(), RGB(255, 0, 0)));
    edit.SetText(L"WWWW");
    EXPECT_FALSE(PaintsColour(edit.Hwnd(), RGB(255, 0, 0)));
    EXPECT_TRUE(PaintsColour(edit.Hwnd(), RGB(0, 0, 0)));
}

struct ReadOnlyExEdit : ExEditTest {
    void SetUp() override { Make(ES_AUTOHSCROLL | ES_READONLY); }
};

TEST_F(ReadOnlyExEdit, ReadOnlyFieldKeepsTheDefaultColours) {
    edit.SetLengthLimits(4, -1);
    edit.SetText(L"a");
    // Read-only edits ask for their colours with WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT. The
    // text is again too short, so red would show if the length check applied.
    Colours colours = AskColours(parent, edit.Hwnd(), WM_CTLCOLORSTATIC);
    EXPECT_FALSE(colours.ownBrush);
    EXPECT_NE(colours.text, RGB(255, 0, 0));
}

// The administrator password field as the module uses it: defaults throughout.
class PasswordDialog : public winui::Dialog {
public:
    PasswordDialog() : Dialog(IDD_AUTHENTICATION) {}
    CExEdit field;

protected:
    BOOL OnInitDialog() override {
        // The control exists only once the dialog has been created from its template, so it is
        // attached here and not in the constructor.
        AttachItem(IDC_AUTH_PASSWORD, field);
        return TRUE;
    }
};

TEST(ExEditInDialog, PasswordFieldWithDefaultsTakesEveryCharacterAndPastesAnsiText) {
    test::ModalDialogDriver driver;
    std::wstring typed;
    // Queued before DoModal, which does not return until the dialog ends; the step runs inside
    // that call.
    driver.Then([&typed](HWND dialog) {
        HWND field = GetDlgItem(dialog, IDC_AUTH_PASSWORD);
        TypeChars(field, L"Pa$$ w0rd\u00E9");
        ASSERT_TRUE(test::SetClipboardAnsiText("!x"));
        PressCtrlKey(field, L'V');
        // Read before the click on OK, because the control is gone once DoModal returns. The caret
        // stands behind the typed text, so the pasted "!x" comes last.
        typed = test::ItemText(dialog, IDC_AUTH_PASSWORD);
        EXPECT_TRUE(test::ClickButton(dialog, IDOK));
    });
    PasswordDialog dialog;
    // IDOK shows that the step closed the dialog; the driver's own way out of an unexpected one
    // gives IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(typed, L"Pa$$ w0rd\u00E9!x");
}

}  // namespace
}  // namespace qnu
