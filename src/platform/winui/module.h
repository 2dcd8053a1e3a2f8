// The module that holds the dialog templates: the DLL when this layer is
// linked into it, the test program when a test links it statically. Found from
// the address of our own code, so it is right in both without being told.
#pragma once

#include <windows.h>

namespace qnu::winui {

HINSTANCE ModuleInstance() noexcept;

}  // namespace qnu::winui
