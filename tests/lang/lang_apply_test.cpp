/*
 * Checks that texts loaded from a language file reach the right controls of a dialog, with an
 * in-memory window in place of a real one. Each fixture test writes a small file to a temporary
 * folder, selects it and loads prefix P, then adds controls, runs one Apply method and reads back
 * what the window holds. The fake throws on a write to a control it does not have, so a missing
 * existence check fails the test. The last test needs no file and asks single entries whether a
 * control is their target.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang_res_mgr.h"
#include "lang/profile_file.h"
#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::lang {
namespace {

// A dialog with child controls, as the window seam shows it.
class FakeWindow final : public ILangWindow {
public:
    struct Column {
        std::u16string text;
        std::int32_t format;
        std::int32_t width;
    };
    // The two flags make calls fail on purpose: refuseItems turns AddComboItem into an error, and
    // classUnreadable makes ChildClassName return false although the control exists.
    struct Control {
        std::u16string className;
        std::u16string text;
        std::vector<std::pair<std::u16string, std::int32_t>> items;  // combo: text, item data
        std::vector<Column> columns;                                 // list view
        bool refuseItems = false;
        bool classUnreadable = false;
    };

    // An identifier added twice keeps its items, columns and flags; only class and text are
    // replaced. The returned reference survives later Add calls because std::map does not move its
    // nodes.
    Control& Add(std::int32_t id, std::u16string className, std::u16string text = {}) {
        Control& c = m_controls[id];
        c.className = std::move(className);
        c.text = std::move(text);
        return c;
    }
    Control& At(std::int32_t id) { return m_controls.at(id); }

    bool HasChild(std::int32_t id) const override { return m_controls.count(id) != 0; }
    // On failure name is left untouched, so a caller has to test the result before it compares the
    // class.
    bool ChildClassName(std::int32_t id, std::u16string& name) const override {
        auto it = m_controls.find(id);
        if (it == m_controls.end() || it->second.classUnreadable) return false;
        name = it->second.className;
        return true;
    }
    void SetChildText(std::int32_t id, std::u16string_view text) override { m_controls.at(id).text = text; }
    // A new item starts with data -12345. An entry without item data must end up with -1, which
    // proves that the data is written in that case too.
    std::int32_t AddComboItem(std::int32_t id, std::u16string_view text) override {
        Control& c = m_controls.at(id);
        if (c.refuseItems) return kComboError;
        c.items.emplace_back(std::u16string(text), -12345);
        return static_cast<std::int32_t>(c.items.size() - 1);
    }
    // An index that names no item throws. After a refused insertion the list is empty, so an error
    // value passed on as an index would fail the test.
    void SetComboItemData(std::int32_t id, std::int32_t index, std::int32_t data) override {
        m_controls.at(id).items.at(static_cast<std::size_t>(index)).second = data;
    }
    // False means that the column does not exist, which separates a column to change from one to
    // insert.
    bool ListColumnFormat(std::int32_t id, std::int32_t column, std::int32_t& format) const override {
        const Control& c = m_controls.at(id);
        if (column < 0 || static_cast<std::size_t>(column) >= c.columns.size()) return false;
        format = c.columns[static_cast<std::size_t>(column)].format;
        return true;
    }
    // Overwrites the whole format, so bits that should survive have to be part of the value passed
    // in. Only the width can be left alone, with kColumnNoWidth.
    void SetListColumn(std::int32_t id, std::int32_t column, std::u16string_view text, std::int32_t format,
                       std::int32_t width) override {
        Column& col = m_controls.at(id).columns.at(static_cast<std::size_t>(column));
        col.text = text;
        col.format = format;
        if (width != kColumnNoWidth) col.width = width;
    }
    // The position is clamped to the range from 0 to the number of columns: index 3 in a list of
    // one column becomes 1, the end. Without a width the column gets 50.
    void InsertListColumn(std::int32_t id, std::int32_t column, std::u16string_view text, std::int32_t format,
                          std::int32_t width) override {
        auto& columns = m_controls.at(id).columns;
        std::size_t at = std::min(columns.size(), static_cast<std::size_t>(std::max(column, 0)));
        columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(at),
                       Column{std::u16string(text), format, width == kColumnNoWidth ? 50 : width});
    }

private:
    std::map<std::int32_t, Control> m_controls;
};

class LangApplyTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need it. Sections in the text have to start with P_
    // to be loaded, apart from the common ones.
    void Load(std::u16string_view text) {
        ASSERT_TRUE(platform::WriteWholeFile(m_dir.File(u"0409.DAT"), test::Utf16Le(text)));
        ASSERT_EQ(m_mgr.SelectLanguageFile(m_dir.Path(), kLangEnglish, kLangEnglish), kLangPreferredFound);
        ASSERT_EQ(m_mgr.LoadSections(u"P"), kLangOk);
    }
    test::TempDir m_dir;
    // Built without a reader factory, so the file that Load writes is really read from disk.
    CLangResMgr m_mgr;
    FakeWindow m_window;
};

// NONE_777 has no control: it must be passed over without a throw and without creating one. A null
// window is accepted and does nothing.
TEST_F(LangApplyTest, CaptionsNameAnyControl) {
    Load(u"[P_CAP]\r\nGRP_11010=Sicherung\r\nBTN_5004=Sichern\r\nNONE_777=nowhere\r\n");
    m_window.Add(11010, u"Button", u"Backup");  // a group box is a button
    m_window.Add(5004, u"Button", u"Backup");
    m_window.Add(11018, u"Static", u"kept");
    m_mgr.ApplyCaptions(&m_window);
    EXPECT_EQ(m_window.At(11010).text, u"Sicherung");
    EXPECT_EQ(m_window.At(5004).text, u"Sichern");
    EXPECT_EQ(m_window.At(11018).text, u"kept");
    EXPECT_FALSE(m_window.HasChild(777));
    m_mgr.ApplyCaptions(nullptr);
}

// Besides the good entries, this covers a wrong class (11005), a refused insertion (11030), a
// missing control (11031), an unreadable class (11032) and a class name in the wrong case (11033).
TEST_F(LangApplyTest, ComboItemsGoToComboBoxesOnly) {
    Load(
        u"[P_CMB]\r\nCB_11024=From a file||0\r\nCB_11024=From the host||1\r\nCB_11029=Certificate 1||\r\n"
        u"CB_11005=not for an edit||3\r\nCB_11030=refused||4\r\nCB_11031=refused too||5\r\n"
        u"CB_11032=unreadable class||6\r\nCB_11033=case counts||7\r\n");
    m_window.Add(11024, u"ComboBox");
    m_window.Add(11029, u"ComboBox");
    m_window.Add(11005, u"Edit");
    m_window.Add(11030, u"ComboBox").refuseItems = true;
    m_window.Add(11032, u"ComboBox").classUnreadable = true;
    m_window.Add(11033, u"combobox");
    m_mgr.ApplyComboItems(&m_window);
    using Items = std::vector<std::pair<std::u16string, std::int32_t>>;
    EXPECT_EQ(m_window.At(11024).items, (Items{{u"From a file", 0}, {u"From the host", 1}}));
    EXPECT_EQ(m_window.At(11029).items, (Items{{u"Certificate 1", -1}}));
    EXPECT_TRUE(m_window.At(11005).items.empty());
    EXPECT_TRUE(m_window.At(11030).items.empty());
    EXPECT_TRUE(m_window.At(11032).items.empty());
    EXPECT_TRUE(m_window.At(11033).items.empty());
    // Applying twice adds the items twice.
    m_mgr.ApplyComboItems(&m_window);
    EXPECT_EQ(m_window.At(11024).items.size(), 4u);
}

// Entries are applied in file order against the columns present at that moment. The list starts
// with one column: Name changes it, Size at index 3 is appended as the second, and Kind at index 2
// then lands exactly at the end.
TEST_F(LangApplyTest, ListColumnsChangeOrInsert) {
    Load(
        u"[P_LSTCTRL]\r\nL_1000=Name||0||||1\r\nL_1000=Size||3||80||2\r\nL_1000=Kind||2||60||7\r\n"
        u"L_1001=Other||0||10||-1\r\nL_1002=Combo||0||10||0\r\n");
    FakeWindow::Control& list = m_window.Add(1000, u"SysListView32");
    list.columns.push_back({u"Old", 0x4000 | kColumnRight, 120});  // a format bit beside the alignment
    m_window.Add(1001, u"SysListView32");
    m_window.Add(1002, u"ComboBox");
    m_mgr.ApplyListColumns(&m_window);

    ASSERT_EQ(list.columns.size(), 3u);
    EXPECT_EQ(list.columns[0].text, u"Name");                   // changed,
    EXPECT_EQ(list.columns[0].format, 0x4000 | kColumnCenter);  // other format bits kept,
    EXPECT_EQ(list.columns[0].width, 120);                      // width -1 keeps the width
    EXPECT_EQ(list.columns[1].text, u"Size");                   // index 3 of one column: appended
    EXPECT_EQ(list.columns[1].format, kColumnRight);
    EXPECT_EQ(list.columns[1].width, 80);
    EXPECT_EQ(list.columns[2].text, u"Kind");  // alignment 7: left
    EXPECT_EQ(list.columns[2].format, kColumnLeft);
    ASSERT_EQ(m_window.At(1001).columns.size(), 1u);
    EXPECT_EQ(m_window.At(1001).columns[0].format, kColumnLeft);  // alignment -1: left
    EXPECT_TRUE(m_window.At(1002).columns.empty());
}

// An entry is a target only if the window exists, has the control and the class fits the entry's
// type. The plain base entry refuses even an existing control, though its class check works.
TEST(LangEntries, TargetChecks) {
    FakeWindow window;
    window.Add(5, u"ComboBox");
    window.Add(6, u"SysListView32");
    CComboBoxResInfo combo(u"CB_5", 5, u"x", -1);
    CListCtrlResInfo list(u"L_6", 6, u"x", -1);
    CLangInfoBase plain(u"S_5", 5, u"x", -1);

    EXPECT_TRUE(combo.IsTarget(&window));
    EXPECT_FALSE(combo.IsTarget(nullptr));
    EXPECT_TRUE(list.IsTarget(&window));
    EXPECT_FALSE(plain.IsTarget(&window));
    EXPECT_TRUE(plain.IsControlOfClass(&window, u"ComboBox"));
    EXPECT_FALSE(plain.IsControlOfClass(&window, u""));
    EXPECT_FALSE(plain.IsControlOfClass(nullptr, u"ComboBox"));
    CLangInfoBase unset;
    // A control with identifier -1 is added on purpose, so the refusal comes from the identifier
    // and not from a missing control.
    window.Add(-1, u"ComboBox");
    EXPECT_FALSE(unset.IsControlOfClass(&window, u"ComboBox"));  // identifier -1 names nothing
    CComboBoxResInfo wrongClass(u"CB_6", 6, u"x", -1);
    EXPECT_FALSE(wrongClass.IsTarget(&window));
}

}  // namespace
}  // namespace qnu::lang
