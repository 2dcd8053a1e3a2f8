/*
 * Carries out the language manager's requests on real Win32 controls by sending them window
 * messages. Each method finds its control by id on every call and does nothing, or reports
 * failure, when the control or the parent window is missing, so a text entry for an absent control
 * is harmless. Nothing but the parent handle is kept, and texts are converted from UTF-16 views to
 * NUL-terminated wide strings on the way.
 */
#include "frame/hwnd_lang_window.h"

#include <commctrl.h>

#include <string>

namespace qnu::frame {
namespace {

// Copies unit by unit, which suffices because wchar_t is 16 bits on Windows; surrogate pairs pass
// unchanged. The copy also supplies the NUL that a string view need not have.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

bool HwndLangWindow::HasChild(std::int32_t id) const { return Child(id) != nullptr; }

bool HwndLangWindow::ChildClassName(std::int32_t id, std::u16string& name) const {
    const HWND child = Child(id);
    if (!child) return false;
    wchar_t buffer[261] = {};
    const int n = GetClassNameW(child, buffer, 261);
    // The count excludes the NUL; 0 means failure, and name is then left as it was.
    if (n <= 0) return false;
    name.assign(buffer, buffer + n);
    return true;
}

void HwndLangWindow::SetChildText(std::int32_t id, std::u16string_view text) {
    if (const HWND child = Child(id)) SetWindowTextW(child, Wide(text).c_str());
}

std::int32_t HwndLangWindow::AddComboItem(std::int32_t id, std::u16string_view text) {
    const HWND child = Child(id);
    if (!child) return lang::kComboError;
    const std::wstring item = Wide(text);
    const LRESULT index = SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // CB_ERR (-1) and CB_ERRSPACE (-2) both become kComboError. In a sorted combo box the index
    // need not be the last one, so item data must be set with the index returned here.
    return index < 0 ? lang::kComboError : static_cast<std::int32_t>(index);
}

void HwndLangWindow::SetComboItemData(std::int32_t id, std::int32_t index, std::int32_t data) {
    if (const HWND child = Child(id))
        SendMessageW(child, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

bool HwndLangWindow::ListColumnFormat(std::int32_t id, std::int32_t column, std::int32_t& format) const {
    const HWND child = Child(id);
    if (!child) return false;
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_IMAGE | LVCF_ORDER;
    // Fails for a column that does not exist, leaving format untouched.
    if (!SendMessageW(child, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info)))
        return false;
    format = info.fmt;
    return true;
}

void HwndLangWindow::SetListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                                   std::int32_t format, std::int32_t width) {
    const HWND child = Child(id);
    if (!child) return;
    // A named, writable copy: pszText is a non-const pointer and must stay valid until
    // SendMessageW returns.
    std::wstring caption = Wide(text);
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_TEXT;
    info.fmt = format;
    info.pszText = caption.data();
    // Without a width the mask omits LVCF_WIDTH, so the column keeps its present one.
    if (width != lang::kColumnNoWidth) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    SendMessageW(child, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
}

void HwndLangWindow::InsertListColumn(std::int32_t id, std::int32_t column, std::u16string_view text,
                                      std::int32_t format, std::int32_t width) {
    const HWND child = Child(id);
    if (!child) return;
    std::wstring caption = Wide(text);
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_TEXT;
    info.fmt = format;
    info.pszText = caption.data();
    if (width != lang::kColumnNoWidth) {
        info.mask |= LVCF_WIDTH;
        info.cx = width;
    }
    // Columns from this index on move one place to the right.
    SendMessageW(child, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&info));
}

}  // namespace qnu::frame
