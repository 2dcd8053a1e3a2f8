/*
 * Saves errno and the Win32 last error, and restores both when the scope ends.
 */
#include <windows.h>

#include <cerrno>

#include "platform/unique_handle.h"

namespace qnu::platform {

KeepLastError::KeepLastError() noexcept : m_systemError(GetLastError()), m_errno(errno) {}

KeepLastError::~KeepLastError() {
    errno = m_errno;
    SetLastError(m_systemError);
}

}  // namespace qnu::platform
