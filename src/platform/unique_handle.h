// UniqueHandle: the one move-only owner of a platform handle. A kind of handle
// is a traits type: `Handle`, `Empty()` (the value that means "none") and
// `Close(handle)`; the traits may carry state, such as the close entry point
// of a library loaded at run time. Closing keeps the calling thread's last
// error (GetLastError on Windows, errno everywhere), so a failure path can
// let its owners go and still report why the call before them failed.
//
//   struct CipherTraits : NullHandleTraits<EVP_CIPHER*> {
//       static void Close(EVP_CIPHER* c) noexcept { EVP_CIPHER_free(c); }
//   };
//   UniqueHandle<CipherTraits> cipher(EVP_CIPHER_fetch(...));
//
// The Win32 kinds (windows, GDI objects, kernel and file handles, modules)
// are aliases in platform/winui/unique_handle.h.
#pragma once

#include <utility>

namespace qnu::platform {

// Saves the thread's last error code(s) and puts them back at the end of the scope.
class KeepLastError {
public:
    KeepLastError() noexcept;
    ~KeepLastError();
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    unsigned long m_systemError = 0;
    int m_errno = 0;
};

// Traits base for handles whose empty value is the value-initialised one (null, 0).
template <typename H>
struct NullHandleTraits {
    using Handle = H;
    static constexpr Handle Empty() noexcept { return Handle{}; }
};

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : m_handle(handle) {}
    explicit UniqueHandle(Traits traits) noexcept : m_traits(std::move(traits)) {}
    UniqueHandle(Handle handle, Traits traits) noexcept : m_handle(handle), m_traits(std::move(traits)) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept
        : m_handle(other.Release()), m_traits(std::move(other.m_traits)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = other.Release();
            m_traits = std::move(other.m_traits);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle Get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Traits::Empty(); }

    // Gives up ownership without closing.
    Handle Release() noexcept { return std::exchange(m_handle, Traits::Empty()); }

    // Closes the held handle (if any) and takes `handle`.
    void Reset(Handle handle = Traits::Empty()) noexcept {
        const Handle old = std::exchange(m_handle, handle);
        if (old != Traits::Empty()) {
            KeepLastError keep;
            m_traits.Close(old);
        }
    }

    // The address of the held handle, for an interface that reads it in place.
    Handle* AddressOf() noexcept { return &m_handle; }

    // Closes the held handle and gives the address to fill, for out-parameters.
    Handle* Put() noexcept {
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle = Traits::Empty();
    [[no_unique_address]] Traits m_traits{};
};

}  // namespace qnu::platform
