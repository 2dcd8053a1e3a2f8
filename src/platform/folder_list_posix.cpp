/*
 * Lists a folder's regular files with opendir and readdir, after turning the backslashes of the
 * given path into slashes.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

#include "platform/folder_list.h"
#include "platform/text.h"

namespace qnu::platform {

std::vector<std::u16string> ListFileNames(std::u16string_view folder) {
    std::vector<std::u16string> names;
    std::string native = WideToUtf8(folder);
    for (char& c : native)
        if (c == '\\') c = '/';
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string path = native + "/" + entry->d_name;
        struct stat st {};
        // stat follows links, so a link to a regular file is listed and a dangling one is not. The
        // entries "." and ".." drop out as directories.
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(Utf8ToWide(entry->d_name));
    }
    return names;
}

}  // namespace qnu::platform
