/*
 * Moves whole byte strings between the commands and the standard streams, and turns UTF-8 paths
 * into UTF-16.
 */
#include "console.h"

#include <cstdio>

#include "platform/text.h"

namespace qnu::qnubak {

bool ReadStandardInput(std::string* out) {
    out->clear();
    char buffer[65536];
    for (;;) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
        out->append(buffer, got);
        // A short read means either the end or an error, and ferror tells which. Input of exactly
        // 65536 bytes needs a second read, which gets 0.
        if (got < sizeof buffer) return !std::ferror(stdin);
    }
}

bool WriteStandardOutput(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) return false;
    // Buffered bytes may fail only when flushed, so this result counts too.
    return std::fflush(stdout) == 0;
}

void Message(std::string_view text) {
    std::string line = "qnubak: ";
    line.append(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::u16string PathArgument(std::string_view utf8) {
    return Utf8ToWide(utf8);
}

}  // namespace qnu::qnubak
