// The Win32 kinds of platform::UniqueHandle, so that no code outside this
// layer calls DestroyWindow, DeleteObject, CloseHandle or FreeLibrary by hand.
// Also the scopes the UI needs for one operation: the open clipboard, a locked
// global memory block and the wait cursor.
//
//   UniqueBrush brush(CreateSolidBrush(RGB(255, 255, 255)));
//   if (!brush) return;
//   ... brush.Get() ...            // deleted when `brush` goes
#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace qnu::winui {

struct WindowTraits : platform::NullHandleTraits<HWND> {
    static void Close(Handle h) noexcept { DestroyWindow(h); }
};

template <typename T>
struct GdiObjectTraits : platform::NullHandleTraits<T> {
    static void Close(T h) noexcept { DeleteObject(h); }
};

// Kernel objects whose empty value is null (threads, events, mutexes).
struct KernelHandleTraits : platform::NullHandleTraits<HANDLE> {
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

// File-like handles whose empty value is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

struct ModuleTraits : platform::NullHandleTraits<HMODULE> {
    static void Close(Handle h) noexcept { FreeLibrary(h); }
};

struct GlobalMemoryTraits : platform::NullHandleTraits<HGLOBAL> {
    static void Close(Handle h) noexcept { GlobalFree(h); }
};

using UniqueWindow = platform::UniqueHandle<WindowTraits>;
using UniqueBrush = platform::UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueFont = platform::UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = platform::UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueKernelHandle = platform::UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = platform::UniqueHandle<FileHandleTraits>;
using UniqueModule = platform::UniqueHandle<ModuleTraits>;
using UniqueGlobal = platform::UniqueHandle<GlobalMemoryTraits>;

// The clipboard, open for the lifetime of the scope.
class ClipboardScope {
public:
    explicit ClipboardScope(HWND owner) noexcept : m_open(OpenClipboard(owner) != 0) {}
    ~ClipboardScope() {
        if (m_open) CloseClipboard();
    }
    ClipboardScope(const ClipboardScope&) = delete;
    ClipboardScope& operator=(const ClipboardScope&) = delete;

    bool IsOpen() const noexcept { return m_open; }

private:
    bool m_open;
};

// A locked global memory block, unlocked at the end of the scope.
class GlobalLockScope {
public:
    explicit GlobalLockScope(HGLOBAL memory) noexcept
        : m_memory(memory), m_data(memory ? GlobalLock(memory) : nullptr) {}
    ~GlobalLockScope() {
        if (m_data) GlobalUnlock(m_memory);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    void* Data() const noexcept { return m_data; }
    // Size of the block in bytes (0 when it could not be locked).
    SIZE_T Size() const noexcept { return m_data ? GlobalSize(m_memory) : 0; }

private:
    HGLOBAL m_memory;
    void* m_data;
};

// The hourglass while a long step runs on the user-interface thread; the
// previous cursor comes back at the end of the scope.
class WaitCursor {
public:
    WaitCursor() noexcept : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

}  // namespace qnu::winui
