// The language manager's texts on real windows: WindowLangTarget is the
// Windows side of the manager's window seam (lang/lang_window.h) for one
// parent window (a dialog or form view) and its child controls; the three
// helpers apply a manager's captions, combo items and list columns to a
// parent HWND (a null parent changes nothing).
//
//   ApplyCaptions(m_moduleTexts, Hwnd());
//   ApplyComboItems(m_moduleTexts, Hwnd());
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "lang/lang_res_mgr.h"
#include "lang/lang_window.h"

namespace qnu {

class WindowLangTarget final : public lang::ILangWindow {
public:
    // Longest window-class name read for the class checks.
    static constexpr int kClassNameChars = 260;

    explicit WindowLangTarget(HWND parent) noexcept : m_parent(parent) {}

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

void ApplyCaptions(const lang::CLangResMgr& texts, HWND parent) noexcept;
void ApplyComboItems(const lang::CLangResMgr& texts, HWND parent) noexcept;
void ApplyListColumns(const lang::CLangResMgr& texts, HWND parent) noexcept;

}  // namespace qnu
