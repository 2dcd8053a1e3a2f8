#include "measured_call.h"

// MeasuredCallWords(function, object, words, count, popped): pushes four zero
// words, then words[count-1] … words[0]; ECX = object; calls; stores the bytes
// the callee removed. The frame pointer restores the stack whatever it did.
asm(R"(
    .text
    .globl _QnuMeasuredCallWords
_QnuMeasuredCallWords:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $0
    pushl $0
    pushl $0
    pushl $0
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
1:  testl %edi, %edi
    jz 2f
    decl %edi
    pushl (%esi,%edi,4)
    jmp 1b
2:  movl %esp, %ebx
    movl 12(%ebp), %ecx
    call *8(%ebp)
    movl %esp, %edx
    subl %ebx, %edx
    movl 24(%ebp), %ecx
    movl %edx, (%ecx)
    leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

extern "C" std::uint32_t QnuMeasuredCallWords(const void* function, const void* object,
                                              const std::uint32_t* words, std::uint32_t count,
                                              std::int32_t* popped);

namespace qnu::test {

Measured MeasuredCall(const void* function, const void* object, const std::vector<std::uint32_t>& copy) {
    Measured m;
    m.pushed = static_cast<std::uint32_t>(4 * copy.size());
    m.result = QnuMeasuredCallWords(function, object, copy.data(), static_cast<std::uint32_t>(copy.size()),
                                    &m.popped);
    return m;
}

}  // namespace qnu::test
