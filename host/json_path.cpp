/*
 * Walks a slash-separated path one name at a time through nested objects; the mutable overload
 * reuses the const walk, so both fail alike.
 */
#include "json_path.h"

#include <string>

namespace qnu::sim {

const picojson::value* FindJsonPath(const picojson::object& root, std::string_view path) {
    const picojson::object* current = &root;
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        const auto it = current->find(name);
        // The empty-name test also turns away an empty path and a leading, doubled or trailing
        // slash.
        if (name.empty() || it == current->end()) return nullptr;
        if (slash == std::string_view::npos) return &it->second;
        if (!it->second.is<picojson::object>()) return nullptr;
        current = &it->second.get<picojson::object>();
        path.remove_prefix(slash + 1);
    }
}

picojson::value* FindJsonPath(picojson::object& root, std::string_view path) {
    return const_cast<picojson::value*>(FindJsonPath(static_cast<const picojson::object&>(root), path));
}

}  // namespace qnu::sim
