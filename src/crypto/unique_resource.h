// UniqueResource: the one move-only owner of a platform handle in src/crypto.
// A handle kind is an alias with its own close policy (a function object that
// may carry the close entry point of a library loaded at run time); the
// default-constructed handle value means "none". Internal to src/crypto.
#pragma once

#include <utility>

namespace qnu::crypto::detail {

template <typename Handle, typename Closer>
class UniqueResource {
public:
    UniqueResource() noexcept = default;
    explicit UniqueResource(Closer closer) noexcept : m_closer(std::move(closer)) {}
    UniqueResource(Handle handle, Closer closer) noexcept : m_handle(handle), m_closer(std::move(closer)) {}
    UniqueResource(UniqueResource&& other) noexcept
        : m_handle(std::exchange(other.m_handle, Handle{})), m_closer(std::move(other.m_closer)) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, Handle{});
            m_closer = std::move(other.m_closer);
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Handle get() const noexcept { return m_handle; }
    explicit operator bool() const noexcept { return m_handle != Handle{}; }
    // Closes the current handle and gives the address for an out-parameter.
    Handle* put() noexcept {
        reset();
        return &m_handle;
    }
    void reset(Handle handle = Handle{}) noexcept {
        if (m_handle != Handle{}) m_closer(m_handle);
        m_handle = handle;
    }
    Handle release() noexcept { return std::exchange(m_handle, Handle{}); }

private:
    Handle m_handle{};
    Closer m_closer{};
};

}  // namespace qnu::crypto::detail
