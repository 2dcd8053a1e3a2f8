// Owners of Win32 handles: one move-only template with a close policy per
// kind of handle, so that no code outside this layer calls DestroyWindow,
// DeleteObject, CloseHandle or FreeLibrary by hand. Also the two scopes the UI
// needs for one operation: the open clipboard and the wait cursor.
//
//   UniqueBrush brush(CreateSolidBrush(RGB(255, 255, 255)));
//   if (!brush) return;
//   ... brush.Get() ...            // deleted when `brush` goes
#pragma once

#include <windows.h>

#include <utility>

namespace qnu::winui {

// Traits: `Handle` type, `Empty()` value and `Close(handle)`.
template <typename Traits>
class UniqueAny {
public:
    using Handle = typename Traits::Handle;

    UniqueAny() noexcept : m_handle(Traits::Empty()) {}
    explicit UniqueAny(Handle handle) noexcept : m_handle(handle) {}
    ~UniqueAny() { Reset(); }

    UniqueAny(UniqueAny&& other) noexcept : m_handle(other.Release()) {}
    UniqueAny& operator=(UniqueAny&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueAny(const UniqueAny&) = delete;
    UniqueAny& operator=(const UniqueAny&) = delete;

    Handle Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Traits::Empty(); }

    // Gives up ownership without closing.
    Handle Release() noexcept { return std::exchange(m_handle, Traits::Empty()); }

    // Closes the held handle (if any) and takes `handle`.
    void Reset(Handle handle = Traits::Empty()) noexcept {
        Handle old = std::exchange(m_handle, handle);
        if (old != Traits::Empty()) Traits::Close(old);
    }

    // Closes the held handle and gives the address to fill, for out-parameters.
    Handle* Put() noexcept {
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle;
};

struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DestroyWindow(h); }
};

template <typename T>
struct GdiObjectTraits {
    using Handle = T;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};

// Kernel objects whose empty value is null (threads, events, mutexes).
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

// File-like handles whose empty value is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { FreeLibrary(h); }
};

struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { GlobalFree(h); }
};

using UniqueWindow = UniqueAny<WindowTraits>;
using UniqueBrush = UniqueAny<GdiObjectTraits<HBRUSH>>;
using UniqueFont = UniqueAny<GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueAny<GdiObjectTraits<HBITMAP>>;
using UniqueKernelHandle = UniqueAny<KernelHandleTraits>;
using UniqueFileHandle = UniqueAny<FileHandleTraits>;
using UniqueModule = UniqueAny<ModuleTraits>;
using UniqueGlobal = UniqueAny<GlobalMemoryTraits>;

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
