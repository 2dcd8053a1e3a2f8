// ByteString: the ordered, growable byte sequence that content blocks, commands,
// containers and digests travel in, inside the module and across its exported
// interfaces.
//
// Binary form (fixed; other modules rely on it): three pointer-sized words
// {data, size, capacity} followed by a pointer to the allocator that made the
// buffer. Every buffer is freed by the allocator that allocated it, so a
// ByteString filled by one module can be grown or destroyed by another one
// built with a different compiler or C runtime. Allocator functions are cdecl.
// All members are inline: nothing is imported to use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace qnu {

struct ByteAllocator {
    void* (*allocate)(std::size_t bytes);  // nullptr on failure
    void (*release)(void* block);
};

namespace detail {
inline void* ByteAllocate(std::size_t bytes) { return std::malloc(bytes); }
inline void ByteRelease(void* block) { std::free(block); }
inline constexpr ByteAllocator kLocalByteAllocator{&ByteAllocate, &ByteRelease};
}  // namespace detail

class ByteString {
public:
    ByteString() noexcept = default;
    ByteString(const void* bytes, std::size_t count) { Assign(bytes, count); }
    ByteString(std::initializer_list<std::uint8_t> bytes) { Assign(bytes.begin(), bytes.size()); }
    explicit ByteString(std::string_view text) { Assign(text.data(), text.size()); }
    ByteString(const ByteString& other) { Assign(other.m_data, other.m_size); }
    ByteString(ByteString&& other) noexcept { Steal(other); }
    ByteString& operator=(const ByteString& other) {
        if (this != &other) Assign(other.m_data, other.m_size);
        return *this;
    }
    ByteString& operator=(ByteString&& other) noexcept {
        if (this != &other) {
            Release();
            Steal(other);
        }
        return *this;
    }
    ~ByteString() { Release(); }

    const std::uint8_t* data() const noexcept { return m_data; }
    std::uint8_t* data() noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    const std::uint8_t* begin() const noexcept { return m_data; }
    const std::uint8_t* end() const noexcept { return m_data + m_size; }
    std::uint8_t* begin() noexcept { return m_data; }
    std::uint8_t* end() noexcept { return m_data + m_size; }
    std::uint8_t operator[](std::size_t i) const noexcept { return m_data[i]; }
    std::uint8_t& operator[](std::size_t i) noexcept { return m_data[i]; }
    std::string_view view() const noexcept {
        return {reinterpret_cast<const char*>(m_data), m_size};
    }

    void clear() noexcept { m_size = 0; }

    // Grows with zero bytes or shrinks. False (and unchanged) when memory runs out.
    bool resize(std::size_t count) noexcept {
        if (count > m_capacity && !Reserve(count)) return false;
        if (count > m_size) std::memset(m_data + m_size, 0, count - m_size);
        m_size = count;
        return true;
    }
    bool append(const void* bytes, std::size_t count) noexcept {
        if (count == 0) return true;
        if (count > SIZE_MAX - m_size) return false;
        std::size_t need = m_size + count;
        if (need > m_capacity) {
            std::size_t grown = m_capacity < SIZE_MAX / 2 ? m_capacity * 2 : SIZE_MAX;
            if (!Reserve(grown > need ? grown : need)) return false;
        }
        std::memmove(m_data + m_size, bytes, count);
        m_size = need;
        return true;
    }
    bool append(const ByteString& other) noexcept { return append(other.m_data, other.m_size); }
    bool append(std::string_view text) noexcept { return append(text.data(), text.size()); }
    bool push_back(std::uint8_t byte) noexcept { return append(&byte, 1); }
    bool assign(const void* bytes, std::size_t count) noexcept {
        m_size = 0;
        return append(bytes, count);
    }

    friend bool operator==(const ByteString& a, const ByteString& b) noexcept {
        return a.m_size == b.m_size && (a.m_size == 0 || std::memcmp(a.m_data, b.m_data, a.m_size) == 0);
    }

private:
    void Assign(const void* bytes, std::size_t count) { assign(bytes, count); }
    bool Reserve(std::size_t capacity) noexcept {
        const ByteAllocator* allocator = m_allocator ? m_allocator : &detail::kLocalByteAllocator;
        auto* block = static_cast<std::uint8_t*>(allocator->allocate(capacity));
        if (!block) return false;
        if (m_size) std::memcpy(block, m_data, m_size);
        if (m_data) allocator->release(m_data);
        m_data = block;
        m_capacity = capacity;
        m_allocator = allocator;
        return true;
    }
    void Release() noexcept {
        if (m_data) m_allocator->release(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
        m_allocator = nullptr;
    }
    void Steal(ByteString& other) noexcept {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_allocator = other.m_allocator;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
        other.m_allocator = nullptr;
    }

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    const ByteAllocator* m_allocator = nullptr;
};

}  // namespace qnu
