// A dialog or form view as the language manager sees it (lang::ILangWindow):
// its child controls found by id, their window classes, texts, combo items
// and list-view columns. Text owners wrap their window in one to apply their
// captions, combo items and list columns:
//
//   HwndLangWindow window(Hwnd());
//   texts.ApplyCaptions(&window);
#pragma once

#include <windows.h>

#include "lang/lang_window.h"

namespace qnu::frame {

class HwndLangWindow final : public lang::ILangWindow {
public:
    explicit HwndLangWindow(HWND parent) noexcept : m_parent(parent) {}

    bool HasChild(std::int32_t id) const override;
    bool ChildClassName(std::int32_t id, std::u16string& name) const override;
    void SetChildText(std::int32_t id, std::u16string_view text) override;
    std::int32_t AddComboItem(std::int32_t id, std::u16string_view text) override;
    void SetComboItemData(std::int32_t id, std::int32_t index, std::int32_t data) override;
    bool ListColumnFormat(std::int32_t id, std::int32_t column, std::int32_t& format) const override;
    void SetListColumn(std::int32_t id, std::int32_t column, std::u16string_view text, std::int32_t format,
                       std::int32_t width) override;
    void InsertListColumn(std::int32_t id, std::int32_t column, std::u16string_view text, std::int32_t format,
                          std::int32_t width) override;

private:
    HWND Child(std::int32_t id) const noexcept { return m_parent ? GetDlgItem(m_parent, id) : nullptr; }
    HWND m_parent;
};

}  // namespace qnu::frame
