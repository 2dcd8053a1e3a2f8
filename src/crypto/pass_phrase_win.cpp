// Where the module pass phrase is looked for on Windows: the folder of the DLL
// (or EXE) that contains this code, and the process environment.
#include <windows.h>

#include <string>

#include "crypto/pass_phrase.h"
#include "platform/text.h"

namespace qnu::crypto::detail {

std::u16string ModuleFolder() {
    HMODULE module = nullptr;
    // The address of this function picks the module that contains it, so a DLL gets its own folder
    // and not that of the host program. The reference count is unchanged, so there is nothing to
    // free.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ModuleFolder), &module))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        // A truncated path returns the full buffer size, so only a smaller n is complete. The
        // buffer doubles from 260 up to 33280 characters, and if that is still too small the
        // function gives up.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return std::u16string(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(slash));
}

std::u16string EnvironmentValue(const char* name) {
    const std::u16string wideName = Utf8ToWide(name);
    const auto* n = reinterpret_cast<const wchar_t*>(wideName.c_str());
    // This size includes the terminating NUL, while the second call returns the length without it:
    // 4 and then 3 for "abc". A got of size or more means the value grew in between.
    const DWORD size = GetEnvironmentVariableW(n, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD got = GetEnvironmentVariableW(n, value.data(), size);
    if (got == 0 || got >= size) return {};
    return std::u16string(value.begin(), value.begin() + got);
}

}  // namespace qnu::crypto::detail
