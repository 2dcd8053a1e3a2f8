/*
 * Asks the shell for the folder on each call; a failed query returns an empty string, on which
 * WriteDump writes nothing.
 */
#include <windows.h>

#include <shlobj.h>

#include "diag/debug_log.h"

namespace qnu::diag {

std::u16string SharedDataFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(path));
}

}  // namespace qnu::diag
