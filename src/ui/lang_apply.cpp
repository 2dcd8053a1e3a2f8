/*
 * Carries out the language manager's requests on real child controls. Each helper builds a
 * short-lived WindowLangTarget for the parent and hands it to the manager, which calls back with
 * control identifiers and texts. The target looks up the child anew on each call and converts the
 * text to a wide string before sending it to the control. A missing child is skipped or reported
 * through the return value, so a text table may name controls that a dialog lacks.
 */
#include "ui/lang_apply.h"

#include <commctrl.h>

#include "platform/winui/wide.h"

namespace qnu {

// The manager's format values go into LVCOLUMNW without conversion, so a mismatch must stop the
// build.
static_assert(lang::kColumnLeft == LVCFMT_LEFT && lang::kColumnRight == LVCFMT_RIGHT &&
                  lang::kColumnCenter == LVCFMT_CENTER && lang::kColumnAlignmentMask == LVCFMT_JUSTIFYMASK,
              "the seam's column formats are the list view's");
static_assert(lang::kComboError == CB_ERR);

namespace {

// LVM_SETCOLUMNW or LVM_INSERTCOLUMNW with a column's text, format and (unless
// kColumnNoWidth) width.
void SendListColumn(HWND list, UINT message, std::int32_t column, std::u16string_view text,
                    std::int32_t format, std::int32_t width) {
    if (!list) return;
    // A copy of its own is needed: pszText wants a writable, NUL-terminated string, and the view
    // guarantees neither.
    std::wstring wide = winui::ToWide(text);
    LVCOLUMNW info{};
    info.mask = LVCF_TEXT | LVCF_FMT;
    info.fmt = format;
    info.pszText = wide.data();
    // Without LVCF_WIDTH the list view ignores cx, so changing a column's text keeps the width it
    // has.
    if (width != lang::kColumnNoWidth) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    SendMessageW(list, message, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
}

}  // namespace

bool WindowLangTarget::HasChild(std::int32_t id) const {
    return Child(id) != nullptr;
}

bool WindowLangTarget::ChildClassName(std::int32_t id, std::u16string& name) const {
    HWND child = Child(id);
    if (!child) return false;
    wchar_t buffer[kClassNameChars] = {};
    int length = GetClassNameW(child, buffer, kClassNameChars);
    // Zero means the call failed; the caller's name is then left untouched.
    if (length <= 0) return false;
    name = winui::ToU16(std::wstring_view(buffer, static_cast<std::size_t>(length)));
    return true;
}

void WindowLangTarget::SetChildText(std::int32_t id, std::u16string_view text) {
    HWND child = Child(id);
    if (!child) return;
    const std::wstring wide = winui::ToWide(text);
    SetWindowTextW(child, wide.c_str());
}

std::int32_t WindowLangTarget::AddComboItem(std::int32_t id, std::u16string_view text) {
    HWND child = Child(id);
    if (!child) return lang::kComboError;
    const std::wstring wide = winui::ToWide(text);
    // The result is the item's index, or a negative error code. In a sorted combo box the index
    // depends on the text, so use this value for SetComboItemData rather than counting the
    // additions.
    return static_cast<std::int32_t>(
        SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str())));
}

void WindowLangTarget::SetComboItemData(std::int32_t id, std::int32_t index, std::int32_t data) {
    HWND child = Child(id);
    if (!child) return;
    SendMessageW(child, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

bool WindowLangTarget::ListColumnFormat(std::int32_t id, std::int32_t column, std::int32_t& format) const {
    HWND child = Child(id);
    if (!child) return false;
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_IMAGE | LVCF_ORDER;
    info.pszText = nullptr;  // no text buffer: only whether the column exists and its format
    info.cchTextMax = 0;
    // The list view answers zero for a column that doesn't exist, so false covers both a missing
    // child and a missing column, and format is written only on success.
    if (!SendMessageW(child, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)))
        return false;
    format = info.fmt;
    return true;
}

void WindowLangTarget::SetListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                                     std::int32_t format, std::int32_t width) {
    SendListColumn(Child(id), LVM_SETCOLUMNW, column, text, format, width);
}

void WindowLangTarget::InsertListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                                        std::int32_t format, std::int32_t width) {
    SendListColumn(Child(id), LVM_INSERTCOLUMNW, column, text, format, width);
}

void ApplyCaptions(const lang::CLangResMgr& texts, HWND parent) noexcept {
    WindowLangTarget target(parent);
    // The target lives on the stack and is valid only during this call. A null parent is passed on
    // as a null target, not as a target without a window.
    texts.ApplyCaptions(parent ? &target : nullptr);
}

void ApplyComboItems(const lang::CLangResMgr& texts, HWND parent) noexcept {
    WindowLangTarget target(parent);
    texts.ApplyComboItems(parent ? &target : nullptr);
}

void ApplyListColumns(const lang::CLangResMgr& texts, HWND parent) noexcept {
    WindowLangTarget target(parent);
    texts.ApplyListColumns(parent ? &target : nullptr);
}

}  // namespace qnu
