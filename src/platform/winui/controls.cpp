/*
 * Implements the control calls that need buffers or output variables around their message.
 */
#include "platform/winui/controls.h"

namespace qnu::winui {

void Edit::GetSel(int& start, int& end) const noexcept {
    // The message's return value packs both positions into 16 bits each; these variables receive
    // them in full.
    DWORD from = 0;
    DWORD to = 0;
    Send(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

void Edit::ReplaceSel(std::wstring_view text, bool canUndo) const {
    // The copy supplies the NUL the control reads up to.
    std::wstring copy(text);
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(copy.c_str()));
}

int ComboBox::AddString(std::wstring_view text) const {
    std::wstring copy(text);
    return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str())));
}

std::wstring ComboBox::GetItemText(int index) const {
    LRESULT length = Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR || length <= 0) return {};
    // One character more than the length, for the NUL that CB_GETLBTEXT writes. A bad index or an
    // empty item has already returned empty.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    LRESULT got = Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

}  // namespace qnu::winui
