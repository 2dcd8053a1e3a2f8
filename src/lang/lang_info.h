// The entries of the language manager's tables: one text of a language
// resource file with its identifier, and for combo items and list columns the
// values that go with it. Their virtual operations (in slot order: destructor,
// IsTarget, IsControlOfClass) tell whether a control of a parent window is the
// entry's target; the parent is the window seam of lang_window.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "lang/lang_window.h"

namespace qnu::lang {

// The entry of the string, message, caption and common tables.
class CLangInfoBase {
public:
    CLangInfoBase() = default;
    CLangInfoBase(std::u16string key, std::int32_t id, std::u16string text, std::int32_t extra)
        : m_key(std::move(key)), m_id(id), m_text(std::move(text)), m_extra(extra) {}
    virtual ~CLangInfoBase() = default;
    CLangInfoBase(const CLangInfoBase&) = default;
    CLangInfoBase& operator=(const CLangInfoBase&) = default;
    CLangInfoBase(CLangInfoBase&&) noexcept = default;
    CLangInfoBase& operator=(CLangInfoBase&&) noexcept = default;

    // Plain entries have no window class to check: never a target.
    virtual bool IsTarget(const ILangWindow* parent) const;
    // True when the identifier is set, the class name is not empty, the parent
    // has a child with the identifier as control id and that child's window
    // class is exactly `className` (case counts).
    virtual bool IsControlOfClass(const ILangWindow* parent, std::u16string_view className) const;

    std::u16string m_key;    // the whole key of the line
    std::int32_t m_id = -1;  // -1 when unset
    std::u16string m_text;
    std::int32_t m_extra = -1;  // -1 when absent; read by no operation of the module
};

// The entry of the combo-item table.
class CComboBoxResInfo : public CLangInfoBase {
public:
    using CLangInfoBase::CLangInfoBase;
    bool IsTarget(const ILangWindow* parent) const override;  // a "ComboBox" child

    std::int32_t m_itemData = -1;
};

// The entry of the list-column table.
class CListCtrlResInfo : public CLangInfoBase {
public:
    using CLangInfoBase::CLangInfoBase;
    bool IsTarget(const ILangWindow* parent) const override;  // a "SysListView32" child

    std::int32_t m_column = -1;
    std::int32_t m_width = -1;      // -1: keep the column's own width
    std::int32_t m_alignment = -1;  // 1 centred, 2 right-aligned, any other value left-aligned
};

}  // namespace qnu::lang
