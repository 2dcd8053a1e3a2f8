#include "device/json_parse.h"

#include <stdexcept>

namespace qnu::device {
namespace {

// Deepest nesting of objects and arrays outside strings, stopping early once
// it passes `limit`. Follows the parser's lexing of strings, so the parser
// never recurses deeper than this on any prefix of the text.
std::size_t NestingDepth(std::string_view text, std::size_t limit) noexcept {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest > limit) return deepest;
                }
                break;
            case '}':
            case ']':
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

void Fail(picojson::value& out, std::string* error, const char* why) noexcept {
    out = picojson::value();
    if (!error) return;
    try {
        *error = why;
    } catch (...) {
        error->clear();
    }
}

}  // namespace

bool ParseJsonValue(std::string_view text, picojson::value& out, std::string* error,
                    std::size_t* consumed) noexcept {
    if (consumed) *consumed = 0;
    if (error) error->clear();
    if (NestingDepth(text, kMaxJsonNesting) > kMaxJsonNesting) {
        Fail(out, error, "nested too deeply");
        return false;
    }
    try {
        std::string why;
        const char* stop = picojson::parse(out, text.data(), text.data() + text.size(), &why);
        if (!why.empty()) {
            out = picojson::value();
            if (error) *error = std::move(why);
            return false;
        }
        if (consumed) *consumed = static_cast<std::size_t>(stop - text.data());
        return true;
    } catch (const std::overflow_error&) {
        // picojson refuses numbers beyond the range of a double by throwing.
        Fail(out, error, "a number is out of range");
    } catch (...) {
        Fail(out, error, "out of memory");
    }
    return false;
}

}  // namespace qnu::device
