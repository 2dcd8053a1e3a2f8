#include "platform/winui/module.h"

namespace qnu::winui {

HINSTANCE ModuleInstance() noexcept {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT: we ask about the module we are running in, which
    // cannot go away under us, so no reference is taken that would need freeing.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
    return module;
}

}  // namespace qnu::winui
