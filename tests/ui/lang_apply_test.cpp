// The language manager's captions, combo items and list columns applied to
// real windows: the module's view (template 9), a list view, and controls of
// the wrong class; read back as the user sees them.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "lang/lang_res_mgr.h"
#include "platform/file.h"
#include "platform/winui/controls.h"
#include "platform/winui/dialog.h"
#include "platform/winui/window.h"
#include "support/temp_dir.h"
#include "ui/lang_apply.h"
#include "ui/resources/resource.h"

namespace qnu {
namespace {

// Gives winui::Window a concrete top-level parent for the tests and adds no behaviour of its own.
class Host : public winui::Window {};

// A language file "0409.DAT" with the sections of prefix TEST.
struct LanguageFile {
    // The folder is declared before the manager that reads from it, so it is destroyed after it.
    test::TempDir dir;
    lang::CLangResMgr texts;

    // The file has to exist before SelectLanguageFile looks for it, and a file must be selected
    // before LoadSections can read it. The prefix TEST is why the sections below are called
    // TEST_CAP, TEST_CMB and TEST_LSTCTRL. The checks are EXPECT because a constructor cannot use
    // ASSERT, so a test goes on even when loading failed.
    explicit LanguageFile(const std::string& sections) {
        EXPECT_TRUE(platform::WriteWholeFile(dir.File(u"0409.DAT"), sections));
        EXPECT_EQ(texts.SelectLanguageFile(dir.Path(), 0x409, 0x409), lang::kLangPreferredFound);
        EXPECT_EQ(texts.LoadSections(u"TEST"), lang::kLangOk);
    }
};

// The defaulted comparison covers text and data together, so comparing two vectors checks the
// items, their order and their count in one step.
struct ComboItem {
    std::wstring text;
    LRESULT data;
    bool operator==(const ComboItem&) const = default;
};

// Reads the items by index, so the result has the order the user sees in the list.
std::vector<ComboItem> ItemsOf(HWND combo) {
    std::vector<ComboItem> items;
    winui::ComboBox box;
    EXPECT_TRUE(box.Subclass(combo));
    for (int i = 0; i < box.GetCount(); ++i) items.push_back({box.GetItemText(i), box.GetItemData(i)});
    return items;
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ComboItem. The wide text goes through PrintToString because a narrow stream has no output
// operator for std::wstring.
void PrintTo(const ComboItem& item, std::ostream* os) {
    *os << testing::PrintToString(item.text) << "/" << item.data;
}

// The host is declared before the view: members are destroyed in reverse order, so the child view
// goes before its parent.
struct ViewTexts : ::testing::Test {
    Host host;
    winui::FormView view{IDD_BACKUP_RESTORE_VIEW};
    // The view needs the host's window handle, so the host comes first. A failing ASSERT here
    // keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(host.CreateEx(0, L"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 900, 800}, nullptr));
        ASSERT_TRUE(view.Create(host.Hwnd(), IDD_BACKUP_RESTORE_VIEW, RECT{0, 0, 700, 600}));
    }
};

TEST_F(ViewTexts, CaptionsReachAnyControlWithTheirIdAndSkipMissingOnes) {
    // The number after the last underscore picks the control, and the words before it need not
    // match the resource name: IDC_FILE_11005 reaches IDC_RESTORE_FILE. Hexadecimal works too,
    // 0x2B0A being 8192 + 2816 + 10. Id 4242 belongs to no control and must not disturb the other
    // entries.
    LanguageFile file(
        "[TEST_CAP]\r\n"
        "IDC_BACKUP_GROUP_11010=Sicherung\r\n"
        "IDC_BACKUP_5004=Jetzt sichern\r\n"
        "IDC_FILE_11005=edit gets it too\r\n"
        "IDC_NONE_4242=nobody\r\n"
        "IDC_DESC_0x2B0A=Beschreibung\r\n");  // 11018
    ApplyCaptions(file.texts, view.Hwnd());
    EXPECT_EQ(view.GetItemText(IDC_BACKUP_GROUP), L"Sicherung");
    EXPECT_EQ(view.GetItemText(IDC_BACKUP), L"Jetzt sichern");
    EXPECT_EQ(view.GetItemText(IDC_RESTORE_FILE), L"edit gets it too");
    EXPECT_EQ(view.GetItemText(IDC_DESCRIPTION), L"Beschreibung");
    EXPECT_EQ(view.GetItemText(IDC_RESTORE_GROUP), L"Restore");  // no entry: the template's text
}

TEST_F(ViewTexts, ComboItemsArriveInFileOrderWithTheirDataAndOnlyInComboBoxes) {
    // An entry is text||data. Several entries with one id add several items, in file order. Empty
    // data becomes -1, as for "Nothing", and 0x10 is read as 16. The entry for 11005 names an edit
    // control and 4242 names nothing, so both are passed over.
    LanguageFile file(
        "[TEST_CMB]\r\n"
        "LOGO_HOST_11024=From the host||1\r\n"
        "LOGO_FILE_11024=Choose a file||0\r\n"
        "LOGO_NONE_11024=Nothing||\r\n"
        "CERT_11029=Certificate 1||0x10\r\n"
        "FILE_11005=not for an edit||3\r\n"
        "MISSING_4242=nowhere||3\r\n");
    ApplyComboItems(file.texts, view.Hwnd());
    EXPECT_EQ(ItemsOf(view.GetItem(IDC_LOGO_MODE)),
              (std::vector<ComboItem>{{L"From the host", 1}, {L"Choose a file", 0}, {L"Nothing", -1}}));
    EXPECT_EQ(ItemsOf(view.GetItem(IDC_CERTIFICATE)), (std::vector<ComboItem>{{L"Certificate 1", 16}}));
    EXPECT_EQ(view.GetItemText(IDC_RESTORE_FILE), L"");

    // Applying again adds the items again.
    ApplyComboItems(file.texts, view.Hwnd());
    // Three items from each of the two passes: ApplyComboItems does not empty the box first, so a
    // caller that wants fresh items has to reset it.
    EXPECT_EQ(ItemsOf(view.GetItem(IDC_LOGO_MODE)).size(), 6u);
}

TEST_F(ViewTexts, NullParentChangesNothing) {
    // The ids are those of real controls in the view, so an entry that was applied in spite of the
    // null parent would show up in the checks below.
    LanguageFile file(
        "[TEST_CAP]\r\nG_11010=x\r\n[TEST_CMB]\r\nC_11024=y||1\r\n[TEST_LSTCTRL]\r\nL_11024=z||0||10||0\r\n");
    ApplyCaptions(file.texts, nullptr);
    ApplyComboItems(file.texts, nullptr);
    ApplyListColumns(file.texts, nullptr);
    EXPECT_EQ(view.GetItemText(IDC_BACKUP_GROUP), L"Backup");
    EXPECT_TRUE(ItemsOf(view.GetItem(IDC_LOGO_MODE)).empty());
}

// The class checks read the real class names of the children.
TEST_F(ViewTexts, ChildClassNamesAreTheControlsOwn) {
    WindowLangTarget target(view.Hwnd());
    struct Case {
        int id;
        std::u16string name;
    };
    // These are the window class names Windows registers for its standard controls. They are
    // compared exactly, including upper and lower case.
    const Case cases[] = {{IDC_LOGO_MODE, u"ComboBox"},
                          {IDC_CERTIFICATE, u"ComboBox"},
                          {IDC_BACKUP, u"Button"},
                          {IDC_RESTORE_FILE, u"Edit"},
                          {IDC_DESCRIPTION, u"Static"}};
    for (const Case& c : cases) {
        std::u16string name;
        EXPECT_TRUE(target.ChildClassName(c.id, name)) << c.id;
        EXPECT_EQ(name, c.name) << c.id;
    }
    std::u16string name = u"unchanged";
    // An id without a child gives false from both lookups, which is how entries for controls
    // absent from a window can be skipped.
    EXPECT_FALSE(target.HasChild(4242));
    EXPECT_FALSE(target.ChildClassName(4242, name));
    // IsTarget decides by the class of the child behind the id: a combo entry accepts the combo
    // box but refuses the edit control, and a list entry refuses the same combo box that the first
    // one accepted.
    lang::CComboBoxResInfo combo(u"C_11024", IDC_LOGO_MODE, u"x", -1);
    EXPECT_TRUE(combo.IsTarget(&target));
    lang::CComboBoxResInfo onEdit(u"C_11005", IDC_RESTORE_FILE, u"x", -1);
    EXPECT_FALSE(onEdit.IsTarget(&target));
    lang::CListCtrlResInfo list(u"L_11024", IDC_LOGO_MODE, u"x", -1);
    EXPECT_FALSE(list.IsTarget(&target));
}

// The list is a raw handle that the fixture does not destroy itself; Windows destroys a child
// window together with its parent.
struct ListColumns : ::testing::Test {
    Host host;
    HWND list = nullptr;
    // The entries written as L_300 below find the list by this number, so the two must change
    // together.
    static constexpr int kListId = 300;

    void SetUp() override {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_LISTVIEW_CLASSES};
        // Registers the list view class; without it CreateWindowExW could fail for WC_LISTVIEWW.
        InitCommonControlsEx(&init);
        ASSERT_TRUE(host.CreateEx(0, L"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 600, 400}, nullptr));
        // LVS_REPORT is the style that shows columns. For a child window the menu argument carries
        // the control id.
        list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 500, 300,
                               host.Hwnd(), reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        AddColumn(0, L"Original", 80, LVCFMT_LEFT);
    }

    // Inserting returns the new column's index, or -1 on failure, so the check also catches a
    // column that landed elsewhere. The const_cast is acceptable because inserting only reads the
    // text.
    void AddColumn(int index, const wchar_t* text, int width, int format) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<wchar_t*>(text);
        column.cx = width;
        column.fmt = format;
        ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column)), index);
    }

    struct Column {
        std::wstring text;
        int width;
        int alignment;
    };
    // A list view has no message for its number of columns, so the count comes from its header
    // control.
    int ColumnCount() {
        return static_cast<int>(SendMessageW(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)),
                                             HDM_GETITEMCOUNT, 0, 0));
    }
    // The mask keeps only the alignment bits, since the format may carry other flags. The text is
    // copied into the result before the local buffer goes away; it holds 63 characters and the
    // terminator.
    Column ColumnAt(int index) {
        wchar_t text[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = text;
        column.cchTextMax = 64;
        EXPECT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, index, reinterpret_cast<LPARAM>(&column)));
        return {text, column.cx, column.fmt & LVCFMT_JUSTIFYMASK};
    }
};

TEST_F(ListColumns, ExistingColumnGetsTextAndAlignmentAndKeepsItsWidthForMinusOne) {
    // The fields are text, column index, width and alignment. The width is left empty here, which
    // counts as -1 and keeps the 80 from SetUp, while alignment 1 centres the column.
    LanguageFile file("[TEST_LSTCTRL]\r\nL_300=Name||0||||1\r\n");
    ApplyListColumns(file.texts, host.Hwnd());
    ASSERT_EQ(ColumnCount(), 1);
    Column column = ColumnAt(0);
    EXPECT_EQ(column.text, L"Name");
    EXPECT_EQ(column.width, 80);
    EXPECT_EQ(column.alignment, LVCFMT_CENTER);
}

TEST_F(ListColumns, MissingColumnIsInsertedAfterTheExistingOnes) {
    // The entry asks for column 3 while only column 0 exists. The new column lands directly behind
    // it at index 1, with no filler columns between.
    LanguageFile file("[TEST_LSTCTRL]\r\nL_300=Size||3||120||2\r\n");
    ApplyListColumns(file.texts, host.Hwnd());
    ASSERT_EQ(ColumnCount(), 2);
    EXPECT_EQ(ColumnAt(0).text, L"Original");
    Column added = ColumnAt(1);
    EXPECT_EQ(added.text, L"Size");
    EXPECT_EQ(added.width, 120);
    EXPECT_EQ(added.alignment, LVCFMT_RIGHT);
}

TEST_F(ListColumns, AlignmentCodesGiveCentreRightAndOtherwiseLeft) {
    struct Case {
        const char* code;
        int alignment;
    };
    const Case cases[] = {{"1", LVCFMT_CENTER}, {"2", LVCFMT_RIGHT}, {"0", LVCFMT_LEFT},
                          {"", LVCFMT_LEFT},    {"7", LVCFMT_LEFT},  {"-1", LVCFMT_LEFT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Column 1, right-aligned before, so that every code has to change it.
        while (ColumnCount() > 1) SendMessageW(list, LVM_DELETECOLUMN, 1, 0);
        AddColumn(1, L"Second", 60, LVCFMT_RIGHT);
        // For code "1" the entry reads L_300=Changed||1||90||1. Width 90 differs from the 60 set
        // above, so an entry that was not applied fails on text and width as well.
        LanguageFile file(std::string("[TEST_LSTCTRL]\r\nL_300=Changed||1||90||") + c.code + "\r\n");
        ApplyListColumns(file.texts, host.Hwnd());
        Column column = ColumnAt(1);
        EXPECT_EQ(column.text, L"Changed");
        EXPECT_EQ(column.width, 90);
        EXPECT_EQ(column.alignment, c.alignment);
    }
}

TEST_F(ListColumns, EntriesForOtherClassesAreSkipped) {
    HWND combo = CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 10, 100, host.Hwnd(),
                                 reinterpret_cast<HMENU>(301), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // The ids are crossed on purpose: the list entry names the combo box and the combo entry names
    // the list view. Both windows exist, so only the class check can keep them unchanged.
    LanguageFile file(
        "[TEST_LSTCTRL]\r\nL_301=not a list||0||10||0\r\n"
        "[TEST_CMB]\r\nC_300=not a combo||1\r\n");
    ApplyListColumns(file.texts, host.Hwnd());
    ApplyComboItems(file.texts, host.Hwnd());
    EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(ColumnCount(), 1);
    EXPECT_EQ(ColumnAt(0).text, L"Original");
}

}  // namespace
}  // namespace qnu
