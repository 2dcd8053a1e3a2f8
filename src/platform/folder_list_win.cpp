/*
 * Lists a folder's files by searching it for every name and leaving out the directories.
 */
#include <windows.h>

#include "platform/folder_list.h"

namespace qnu::platform {

std::vector<std::u16string> ListFileNames(std::u16string_view folder) {
    std::vector<std::u16string> names;
    std::wstring pattern(folder.begin(), folder.end());
    pattern += L"\\*";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    // The first FindFirstFileW call already filled `found`, so the entry is handled before the
    // next is fetched. The directory test also drops "." and "..".
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            const std::wstring name(found.cFileName);
            names.emplace_back(name.begin(), name.end());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace qnu::platform
