#include "device/json_tape.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>

#include <picojson.h>

#include "device/json_parse.h"
#include "device/json_parser.h"
#include "device/json_text_writer.h"

namespace qnu::device {
namespace {

// Names and string lengths are 29-bit fields of a node.
constexpr std::size_t kMaxTextBytes = std::size_t{1} << 29;

// Byte order of two names, as std::string orders them. Names are a few bytes
// long: shorter than a call to memcmp is worth, and every member is ordered.
int CompareNames(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : static_cast<int>(a.size() > b.size());
}

}  // namespace

// picojson's parse context, one per value as its own default context:
// appends the value's node (with its member name) to the tape, strings and
// names into the pool. An object or array collects the node numbers of its
// members or elements on a stack shared by all contexts and, once closed,
// files them as its run: an object's in name order, a name met twice kept
// for its last value only. Two depths are counted: picojson's own, which
// bounds arrays alone, and the module's kMaxJsonNesting on both. The root
// context refuses any value but an object.
class JsonTape::ParseContext {
public:
    ParseContext(JsonTape& tape, std::vector<std::uint32_t>& open, std::size_t depths, std::size_t level,
                 std::uint32_t nameOffset = 0, std::uint32_t nameLength = 0) noexcept
        : m_tape(tape),
          m_open(open),
          m_depths(depths),
          m_level(level),
          m_nameOffset(nameOffset),
          m_nameLength(nameLength) {}
    ParseContext(const ParseContext&) = delete;
    ParseContext& operator=(const ParseContext&) = delete;

    bool set_null() { return Add(kNull); }
    bool set_bool(bool b) { return Add(b ? kTrue : kFalse); }
    // picojson's parser goes on whatever this answers: a number beyond the
    // range of a double throws, as picojson's own value does, and a number
    // at the root is refused once the parse is over.
    bool set_number(double f) {
        if (!std::isfinite(f)) throw std::overflow_error("a number is out of range");
        if (Add(kNumber)) m_tape.m_nodes.back().number = f;
        return true;
    }
    template <typename Iter>
    bool parse_string(picojson::input<Iter>& in) {
        if (!Add(kString)) return false;
        const std::size_t node = m_tape.m_nodes.size() - 1;
        const std::size_t offset = m_tape.m_pool.size();
        const bool ok = picojson::_parse_string(m_tape.m_pool, in);
        m_tape.m_nodes[node].span = {static_cast<std::uint32_t>(offset),
                                     static_cast<std::uint32_t>(m_tape.m_pool.size() - offset)};
        return ok;
    }
    bool parse_array_start() {
        if (m_depths == 0 || m_level == kMaxJsonNesting) return false;
        --m_depths;
        return Open(kArray);
    }
    template <typename Iter>
    bool parse_array_item(picojson::input<Iter>& in, std::size_t) {
        ParseContext element(m_tape, m_open, m_depths, m_level + 1);
        return picojson::_parse(element, in);
    }
    bool parse_array_stop(std::size_t) {
        ++m_depths;
        Close(false);
        return true;
    }
    bool parse_object_start() {
        if (m_depths == 0 || m_level == kMaxJsonNesting) return false;
        return Open(kObject);
    }
    template <typename Iter>
    bool parse_object_item(picojson::input<Iter>& in, const std::string& name) {
        std::vector<char>& pool = m_tape.m_pool;
        const std::size_t offset = pool.size();
        pool.insert(pool.end(), name.begin(), name.end());
        ParseContext member(m_tape, m_open, m_depths, m_level + 1, static_cast<std::uint32_t>(offset),
                            static_cast<std::uint32_t>(name.size()));
        return picojson::_parse(member, in);
    }
    bool parse_object_stop() {
        ++m_depths;
        Close(true);
        return true;
    }

private:
    bool Root() const noexcept { return m_level == 0; }
    bool Add(Kind kind) {
        if (Root() && kind != kObject) return false;
        Node node{};
        node.kind = kind;
        node.nameLength = m_nameLength;
        node.nameOffset = m_nameOffset;
        m_tape.m_nodes.push_back(node);
        if (!Root()) m_open.push_back(static_cast<std::uint32_t>(m_tape.m_nodes.size() - 1));
        return true;
    }
    bool Open(Kind kind) {
        if (!Add(kind)) return false;
        m_node = m_tape.m_nodes.size() - 1;
        m_mark = m_open.size();
        return true;
    }
    void Close(bool object) {
        const auto first = m_open.begin() + static_cast<std::ptrdiff_t>(m_mark);
        auto last = m_open.end();
        if (object) last = InNameOrder(first, last);
        std::vector<std::uint32_t>& runs = m_tape.m_runs;
        m_tape.m_nodes[m_node].span = {static_cast<std::uint32_t>(runs.size()),
                                       static_cast<std::uint32_t>(last - first)};
        runs.insert(runs.end(), first, last);
        m_open.resize(m_mark);
    }
    // Sorts the members by name, a name's later members after its earlier
    // ones, and keeps each name's last: the new end.
    std::vector<std::uint32_t>::iterator InNameOrder(std::vector<std::uint32_t>::iterator first,
                                                     std::vector<std::uint32_t>::iterator last) {
        const auto name = [this](std::uint32_t node) { return m_tape.Name(m_tape.m_nodes[node]); };
        const auto before = [&](std::uint32_t a, std::uint32_t b) {
            const int order = CompareNames(name(a), name(b));
            return order < 0 || (order == 0 && a < b);
        };
        // Mostly they come in name order already, as picojson writes them.
        if (std::adjacent_find(first, last, [&](std::uint32_t a, std::uint32_t b) {
                return CompareNames(name(a), name(b)) >= 0;
            }) == last) {
            return last;
        }
        std::sort(first, last, before);
        auto kept = first;
        for (auto it = first; it != last; ++it) {
            if (it + 1 != last && name(*it) == name(*(it + 1))) continue;
            *kept++ = *it;
        }
        return kept;
    }

    JsonTape& m_tape;
    std::vector<std::uint32_t>& m_open;
    std::size_t m_depths;
    const std::size_t m_level;  // objects and arrays around the value
    const std::uint32_t m_nameOffset;
    const std::uint32_t m_nameLength;
    std::size_t m_node = 0;  // an object or array: its node and the start of its members on m_open
    std::size_t m_mark = 0;
};

bool JsonTape::Parse(std::string_view text) noexcept {
    m_nodes = {};
    m_runs = {};
    m_pool = {};
    if (text.empty() || text.size() >= kMaxTextBytes) return false;
    try {
        // Room, unused unless touched, for a document denser than most
        // (a value per 8 bytes of text; every name and string byte). A
        // denser one grows the arrays.
        try {
            m_nodes.reserve(text.size() / 8 + 1);
            m_runs.reserve(text.size() / 8 + 1);
            m_pool.reserve(text.size());
        } catch (const std::bad_alloc&) {
        }
        std::vector<std::uint32_t> open;
        ParseContext root(*this, open, picojson::DEFAULT_MAX_DEPTHS, 0);
        picojson::input<const char*> in(text.data(), text.data() + text.size());
        // The nesting bound holds for the text after the document too, as
        // CJSONParser::Parse applies it to the whole text.
        if (picojson::_parse(root, in) && !m_nodes.empty()) {
            const std::string_view rest = text.substr(static_cast<std::size_t>(in.cur() - text.data()));
            if (JsonNestingDepth(rest, kMaxJsonNesting) <= kMaxJsonNesting) return true;
        }
    } catch (...) {
    }
    m_nodes = {};
    m_runs = {};
    m_pool = {};
    return false;
}

bool JsonTape::Empty() const noexcept {
    return m_nodes.empty() || m_nodes[0].span.length == 0;
}

std::string_view JsonTape::Text(const Node& node) const noexcept {
    return {m_pool.data() + node.span.offset, node.span.length};
}

const JsonTape::Node* JsonTape::Member(const Node& object, std::string_view name) const noexcept {
    const auto first = m_runs.begin() + object.span.offset;
    const auto last = first + object.span.length;
    const auto found = std::lower_bound(first, last, name, [this](std::uint32_t node, std::string_view n) {
        return CompareNames(Name(m_nodes[node]), n) < 0;
    });
    if (found == last || Name(m_nodes[*found]) != name) return nullptr;
    return &m_nodes[*found];
}

bool JsonTape::HasString(std::string_view path) const noexcept {
    if (Empty() || path.empty()) return false;
    const Node* current = &m_nodes[0];
    for (;;) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (name.empty() || current->kind != kObject) return false;
        current = Member(*current, name);
        if (!current) return false;
        if (slash == std::string_view::npos || slash + 1 == path.size()) return current->kind == kString;
        path.remove_prefix(slash + 1);
    }
}

void JsonTape::EmptyMembers(bool (*picked)(std::string_view name)) {
    if (!m_nodes.empty()) EmptyMembersOf(m_nodes[0], picked);
}

void JsonTape::EmptyMembersOf(Node& node, bool (*picked)(std::string_view)) {
    if (node.kind != kObject && node.kind != kArray) return;
    const std::uint32_t* const run = m_runs.data() + node.span.offset;
    for (std::uint32_t i = 0; i < node.span.length; ++i) {
        Node& item = m_nodes[run[i]];
        if (node.kind == kObject && picked(Name(item))) {
            item.kind = kString;
            item.span = {0, 0};
        } else {
            EmptyMembersOf(item, picked);
        }
    }
}

int JsonTape::Serialize(ByteString& out) const noexcept {
    out.clear();
    JsonTextWriter writer(out);
    const int r = WriteDocument(writer);
    if (r != kJsonOk) out.clear();
    return r;
}

int JsonTape::Serialize(const std::function<bool(std::string_view piece)>& put) const noexcept {
    JsonTextWriter writer(put);
    return WriteDocument(writer);
}

int JsonTape::WriteDocument(JsonTextWriter& writer) const noexcept {
    if (Empty()) return kJsonEmpty;
    try {
        Write(writer, m_nodes[0]);
        if (writer.Finish()) return kJsonOk;
    } catch (...) {
    }
    return kJsonBadInput;
}

void JsonTape::Write(JsonTextWriter& writer, const Node& node) const {
    switch (node.kind) {
        case kNull:
            writer.Null();
            return;
        case kFalse:
        case kTrue:
            writer.Boolean(node.kind == kTrue);
            return;
        case kNumber:
            writer.Number(node.number);
            return;
        case kString:
            writer.String(Text(node));
            return;
        default:
            break;
    }
    const bool object = node.kind == kObject;
    writer.Put(object ? '{' : '[');
    const std::uint32_t* const run = m_runs.data() + node.span.offset;
    for (std::uint32_t i = 0; i < node.span.length; ++i) {
        if (i) writer.Put(',');
        const Node& item = m_nodes[run[i]];
        if (object) {
            writer.String(Name(item));
            writer.Put(':');
        }
        Write(writer, item);
    }
    writer.Put(object ? '}' : ']');
}

}  // namespace qnu::device
