// Calls across the binary interface made the way a separately built caller
// makes them, measuring what the callee removes from the stack (i686).
//
// MeasuredCall pushes exactly the given argument words (right to left), puts
// the object in ECX (thiscall; a stdcall function ignores it), calls, and
// reports how many bytes the callee popped; whatever the callee does, the
// caller's stack is restored afterwards, so a disagreement is a test failure
// rather than a crash. Four zero words above the arguments stand for the
// caller's frame: a callee that takes more arguments than it was given reads
// zeros (null pointers) there.
//
// CallOperation makes the call that a declaration implies: the operation's
// slot and the number of argument words come from a member-function pointer,
// so the module's own declaration of a host operation can be called on a
// host's object.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qnu::test {

struct Measured {
    std::uint32_t result = 0;  // EAX
    std::uint32_t pushed = 0;  // argument bytes the caller passed
    std::int32_t popped = 0;   // bytes the callee removed
};

Measured MeasuredCall(const void* function, const void* object, const std::vector<std::uint32_t>& words);

// The function in entry `slot` of the object's table of operations.
inline const void* SlotFunction(const void* object, std::size_t slot) {
    return (*static_cast<const void* const* const*>(object))[slot];
}

template <typename T>
std::uint32_t ArgumentWord(T value) {
    static_assert(sizeof(T) <= 4, "every argument of these interfaces is one 4-byte word");
    if constexpr (std::is_null_pointer_v<T>) {
        return 0;
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
    } else {
        return static_cast<std::uint32_t>(value);
    }
}

// The table entry of a virtual operation, from its member-function pointer
// (the Itanium form GCC uses: 1 + the entry's byte offset, no adjustment).
template <typename M>
std::size_t SlotOf(M member) {
    static_assert(sizeof(M) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t parts[2];
    std::memcpy(parts, &member, sizeof parts);
    if ((parts[0] & 1) == 0 || parts[1] != 0) return static_cast<std::size_t>(-1);
    return (parts[0] - 1) / sizeof(void*);
}

// The values are the arguments the interface lists; the call passes as many
// words as the declaration takes (zeros for any it takes beyond the values,
// the values it takes no word for left out), as code compiled against that
// declaration would.
template <typename... V>
std::vector<std::uint32_t> DeclaredWords(std::size_t declared, V... values) {
    std::vector<std::uint32_t> words{ArgumentWord(values)...};
    words.resize(declared, 0);
    return words;
}

template <typename C, typename R, typename... A, typename... V>
Measured CallOperation(C* object, R (C::*operation)(A...), V... values) {
    return MeasuredCall(SlotFunction(object, SlotOf(operation)), object,
                        DeclaredWords(sizeof...(A), values...));
}

// The call a stdcall function-pointer type implies (entry points).
template <typename R, typename... A, typename... V>
Measured CallFunction(R(__attribute__((stdcall)) * function)(A...), V... values) {
    return MeasuredCall(reinterpret_cast<const void*>(function), nullptr,
                        DeclaredWords(sizeof...(A), values...));
}

}  // namespace qnu::test
