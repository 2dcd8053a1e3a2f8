// The window seam of the language manager: a parent window (a dialog or a form
// view) and its child controls, reduced to what applying captions, combo items
// and list columns needs. The application rules themselves (order, window-class
// checks, widths and alignment) are portable code in CLangResMgr and the entry
// classes; they see windows only through this interface.
//
// The Windows implementation wraps an HWND and lives with the frame's window
// layer: HasChild = GetDlgItem; ChildClassName = GetClassNameW (260 characters);
// SetChildText = SetWindowTextW; AddComboItem / SetComboItemData = CB_ADDSTRING /
// CB_SETITEMDATA; ListColumnFormat = LVM_GETCOLUMNW (format, width, text,
// sub-item, image and order requested, no text buffer); SetListColumn /
// InsertListColumn = LVM_SETCOLUMNW / LVM_INSERTCOLUMNW. Tests use a fake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qnu::lang {

// The result of a combo box that refuses an item (CB_ERR).
inline constexpr std::int32_t kComboError = -1;

// Column formats (the LVCFMT_ values) and the bits that hold the alignment.
inline constexpr std::int32_t kColumnLeft = 0;
inline constexpr std::int32_t kColumnRight = 1;
inline constexpr std::int32_t kColumnCenter = 2;
inline constexpr std::int32_t kColumnAlignmentMask = 3;

// A width of -1 in the list-column operations means: no width (keep the
// column's own when changing it, give none when inserting).
inline constexpr std::int32_t kColumnNoWidth = -1;

class ILangWindow {
public:
    virtual ~ILangWindow() = default;

    virtual bool HasChild(std::int32_t id) const = 0;
    // The window-class name of child `id`, at most 260 characters; false when
    // there is no such child or its class name cannot be read.
    virtual bool ChildClassName(std::int32_t id, std::u16string& name) const = 0;
    virtual void SetChildText(std::int32_t id, std::u16string_view text) = 0;

    // Appends an item to combo box `id` (its sort style decides the position);
    // the new item's index, or kComboError.
    virtual std::int32_t AddComboItem(std::int32_t id, std::u16string_view text) = 0;
    virtual void SetComboItemData(std::int32_t id, std::int32_t index, std::int32_t data) = 0;

    // The format of column `column` of list view `id`; false when the list view
    // has no such column.
    virtual bool ListColumnFormat(std::int32_t id, std::int32_t column, std::int32_t& format) const = 0;
    // Sets the text and the whole format of an existing column, and its width
    // unless it is kColumnNoWidth.
    virtual void SetListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                               std::int32_t format, std::int32_t width) = 0;
    // Inserts a column at `column` with the text and format, and the width
    // unless it is kColumnNoWidth; no sub-item.
    virtual void InsertListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                                  std::int32_t format, std::int32_t width) = 0;
};

}  // namespace qnu::lang
