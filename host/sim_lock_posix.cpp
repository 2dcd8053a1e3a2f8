#include "sim_context.h"

namespace qnu::sim::detail {

// Natively nobody enters the lock through the record; its address is enough.
void InitializeEngineLock(void*, std::size_t) {}
void DestroyEngineLock(void*) {}

}  // namespace qnu::sim::detail
