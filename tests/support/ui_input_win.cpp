/*
 * Drives controls by two routes. MouseClick injects events into the system's input, to be handled
 * when messages are next pumped, while the keyboard helpers set the thread's key state and send
 * messages directly, so the control has handled them on return. PressCtrlKey wraps PressKey
 * between Ctrl's own key-down and key-up, and the clipboard setters all go through
 * ReplaceClipboard.
 */
#include "support/ui_input.h"

#include <cstring>

namespace qnu::test {
namespace {

// Changes the calling thread's key table, the one GetKeyState reads, so the control must belong to
// this thread. The other keys keep their state; 0x80 is the bit that means down.
void SetKeyDown(UINT virtualKey, bool down) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[virtualKey] = down ? 0x80 : 0;
    SetKeyboardState(state);
}

// For scan code 0x1E this gives 0x001E0001 on key-down and 0xC01E0001 on key-up, where bits 30 and
// 31 mark the key as previously down and now released.
LPARAM KeyParam(UINT virtualKey, bool up) {
    UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (up) lParam |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
    return lParam;
}

bool ReplaceClipboard(UINT format, const void* data, std::size_t size) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool ok = true;
    // A zero format, which RegisterClipboardFormatW returns on failure, leaves the clipboard
    // empty, still without text.
    if (format) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        ok = memory != nullptr;
        if (ok) {
            std::memcpy(GlobalLock(memory), data, size);
            GlobalUnlock(memory);
            ok = SetClipboardData(format, memory) != nullptr;
            // On success the system owns the memory and it must not be freed here.
            if (!ok) GlobalFree(memory);
        }
    }
    CloseClipboard();
    return ok;
}

}  // namespace

bool MouseClick(HWND control) {
    RECT rect{};
    if (!control || !GetWindowRect(control, &rect)) return false;
    HWND top = GetAncestor(control, GA_ROOT);
    // Test programs share one desktop: nothing of another may lie over the point.
    SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return false;
    // Each event carries the point itself: the pointer of the display may be
    // moved meanwhile (windows of other programs appearing under it).
    const LONG x = ((rect.left + rect.right) / 2 * 65536L + width - 1) / width;
    // Absolute coordinates divide the screen into 65536 parts. Rounding up lands on the intended
    // pixel when converted back: for row 100 of 600 this gives 10923, which truncates back to 100,
    // while 10922 would give 99.
    const LONG y = ((rect.top + rect.bottom) / 2 * 65536L + height - 1) / height;
    INPUT input[3] = {};
    const DWORD flags[3] = {MOUSEEVENTF_MOVE, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        input[i].type = INPUT_MOUSE;
        input[i].mi.dx = x;
        input[i].mi.dy = y;
        input[i].mi.dwFlags = flags[i] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    return SendInput(3, input, sizeof(INPUT)) == 3;
}

void TypeChars(HWND control, std::wstring_view text) {
    for (wchar_t c : text) SendMessageW(control, WM_CHAR, c, 1);
}

void PressKey(HWND control, UINT virtualKey, wchar_t character) {
    SetKeyDown(virtualKey, true);
    SendMessageW(control, WM_KEYDOWN, virtualKey, KeyParam(virtualKey, false));
    // Sent messages bypass the message loop, so no TranslateMessage produces this character; it
    // goes between down and up, where a real one would arrive.
    if (character) SendMessageW(control, WM_CHAR, character, KeyParam(virtualKey, false));
    SetKeyDown(virtualKey, false);
    SendMessageW(control, WM_KEYUP, virtualKey, KeyParam(virtualKey, true));
}

void PressCtrlKey(HWND control, wchar_t letter) {
    SetKeyDown(VK_CONTROL, true);
    SendMessageW(control, WM_KEYDOWN, VK_CONTROL, KeyParam(VK_CONTROL, false));
    // The codes of 'A' to 'Z' are also their virtual keys. The control character for 'V' is 22
    // (0x16). Ctrl is released only afterwards, so a handler of the letter's key-up still sees it
    // down.
    PressKey(control, static_cast<UINT>(letter), static_cast<wchar_t>(letter - L'A' + 1));
    SetKeyDown(VK_CONTROL, false);
    SendMessageW(control, WM_KEYUP, VK_CONTROL, KeyParam(VK_CONTROL, true));
}

bool SetClipboardAnsiText(std::string_view bytes) {
    std::string data(bytes);
    return ReplaceClipboard(CF_TEXT, data.c_str(), data.size() + 1);
}

bool SetClipboardUnicodeText(std::wstring_view text) {
    std::wstring data(text);
    return ReplaceClipboard(CF_UNICODETEXT, data.c_str(), (data.size() + 1) * sizeof(wchar_t));
}

bool SetClipboardNonText() {
    static const UINT format = RegisterClipboardFormatW(L"QnuTestNonText");
    const char data[4] = {1, 2, 3, 4};
    return ReplaceClipboard(format, data, sizeof(data));
}

std::wstring ClipboardUnicodeText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE memory = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* data = static_cast<const wchar_t*>(GlobalLock(memory))) {
            // The block may be larger than its text, so the length ends at the NUL, or at the
            // block's end if there is none.
            text.assign(data, wcsnlen(data, GlobalSize(memory) / sizeof(wchar_t)));
            GlobalUnlock(memory);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace qnu::test
