/*
 * Builds and tears down a Windows critical section inside raw storage owned by the caller, so the
 * lock needs no allocation of its own.
 */
#include <windows.h>

#include "sim_context.h"

namespace qnu::sim::detail {

void InitializeEngineLock(void* storage, std::size_t size) {
    static_assert(sizeof(CRITICAL_SECTION) <= 64, "the context's lock storage is too small");
    if (size >= sizeof(CRITICAL_SECTION)) InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(storage));
}

void DestroyEngineLock(void* storage) {
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(storage));
}

}  // namespace qnu::sim::detail
