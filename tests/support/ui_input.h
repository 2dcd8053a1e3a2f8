// Keyboard and clipboard as a user drives them (Windows tests): messages sent
// to a control in the order a real key press produces them, with the thread's
// key state showing Ctrl down where it is held, and clipboard contents in the
// formats an application puts there.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace qnu::test {

// A left click with the mouse at the middle of `control`, put into the window
// system's input (the control's top-level window is brought to the top first);
// it reaches whatever the window system gives it to, nothing when the control
// is disabled. False when the input could not be given.
bool MouseClick(HWND control);

// One WM_CHAR per character, as typed.
void TypeChars(HWND control, std::wstring_view text);
// WM_KEYDOWN, the WM_CHAR that TranslateMessage would give (if any), WM_KEYUP.
void PressKey(HWND control, UINT virtualKey, wchar_t character = 0);
// Ctrl held over the key `letter` ('A'..'Z'): key-downs, the control character, key-ups.
void PressCtrlKey(HWND control, wchar_t letter);

// Replaces the clipboard with text in CF_TEXT only (bytes as given, NUL added).
bool SetClipboardAnsiText(std::string_view bytes);
// Replaces the clipboard with text in CF_UNICODETEXT only.
bool SetClipboardUnicodeText(std::wstring_view text);
// Replaces the clipboard with data of another format only (no text).
bool SetClipboardNonText();
// CF_UNICODETEXT on the clipboard, empty when there is none.
std::wstring ClipboardUnicodeText();

}  // namespace qnu::test
