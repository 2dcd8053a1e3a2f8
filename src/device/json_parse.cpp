#include "device/json_parse.h"

#include <stdexcept>
#include <tuple>

namespace qnu::device {

// Follows the parser's lexing of strings, so the parser never recurses
// deeper than this on any prefix of the text.
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit) noexcept {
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

namespace {

void Fail(picojson::value& out, std::string* error, const char* why) noexcept {
    out = picojson::value();
    if (!error) return;
    try {
        *error = why;
    } catch (...) {
        error->clear();
    }
}

// picojson's own parse, but a member is placed with the end of its object
// as the hint: members mostly come in name order (as picojson writes them),
// and each then takes its place without a search down the tree. A name met
// twice still keeps the last value, as picojson's own context does.
class ParseContext : public picojson::default_parse_context {
public:
    explicit ParseContext(picojson::value* out, std::size_t depths = picojson::DEFAULT_MAX_DEPTHS)
        : default_parse_context(out, depths) {}

    template <typename Iter>
    bool parse_array_item(picojson::input<Iter>& in, std::size_t) {
        picojson::array& a = out_->get<picojson::array>();
        a.push_back(picojson::value());
        ParseContext ctx(&a.back(), depths_);
        return picojson::_parse(ctx, in);
    }
    template <typename Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
        picojson::object& o = out_->get<picojson::object>();
        const auto member =
            o.emplace_hint(o.end(), std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        ParseContext ctx(&member->second, depths_);
        return picojson::_parse(ctx, in);
    }
};

}  // namespace

bool ParseJsonValue(std::string_view text, picojson::value& out, std::string* error,
                    std::size_t* consumed) noexcept {
    if (consumed) *consumed = 0;
    if (error) error->clear();
    if (JsonNestingDepth(text, kMaxJsonNesting) > kMaxJsonNesting) {
        Fail(out, error, "nested too deeply");
        return false;
    }
    try {
        std::string why;
        ParseContext ctx(&out);
        const char* stop = picojson::_parse(ctx, text.data(), text.data() + text.size(), &why);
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
