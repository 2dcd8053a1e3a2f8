/*
 * Saves errno on construction and restores it on destruction.
 */
#include <cerrno>

#include "platform/unique_handle.h"

namespace qnu::platform {

KeepLastError::KeepLastError() noexcept : m_errno(errno) {}

KeepLastError::~KeepLastError() {
    errno = m_errno;
}

}  // namespace qnu::platform
