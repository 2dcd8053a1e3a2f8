// Where the module pass phrase is looked for natively: the folder of the
// running executable, and the process environment.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "crypto/pass_phrase.h"
#include "platform/text.h"

namespace qnu::crypto::detail {

std::u16string ModuleFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return Utf8ToWide(path.substr(0, slash));
}

std::u16string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? Utf8ToWide(value) : std::u16string();
}

}  // namespace qnu::crypto::detail
