#include "device/json_parser.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "device/json_parse.h"
#include "platform/file.h"

namespace qnu::device {
namespace {

// Splits `path` at its first "/" into the name and the rest (empty without "/").
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Walks `path` from `root`. On kJsonOk, `*owner` is the object that holds the
// member at the end of the path, `*member` points to it and `*memberName` is
// its name.
template <class Object, class Value>
int Walk(Object& root, std::string_view path, Object** owner, Value** member,
         std::string_view* memberName = nullptr) {
    Object* current = &root;
    std::string_view rest = path;
    for (;;) {
        const auto [name, tail] = SplitPath(rest);
        if (current->empty() || name.empty()) return kJsonNotFound;
        auto found = current->find(std::string(name));
        if (found == current->end()) return kJsonNotFound;
        if (tail.empty()) {
            *owner = current;
            *member = &found->second;
            if (memberName) *memberName = name;
            return kJsonOk;
        }
        if (!found->second.template is<picojson::object>()) return kJsonNotFound;
        current = &found->second.template get<picojson::object>();
        rest = tail;
    }
}

int GetStringIn(const picojson::object& root, std::string_view path, std::string& text) {
    const picojson::object* owner = nullptr;
    const picojson::value* member = nullptr;
    const int r = Walk(root, path, &owner, &member);
    if (r != kJsonOk) return r;
    if (!member->is<std::string>()) return kJsonWrongType;
    text = member->get<std::string>();
    return kJsonOk;
}

}  // namespace

CJSONParser::CJSONParser() = default;
CJSONParser::~CJSONParser() = default;

bool CJSONParser::LoadFile(std::u16string_view path) noexcept {
    if (path.empty()) return false;
    try {
        auto file = platform::File::OpenRead(path);
        if (!file) return false;
        std::uint64_t size = 0;
        if (!file.Size(&size) || size == 0 || size > SIZE_MAX / 2) return false;
        std::string content(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        if (!file.ReadFull(content.data(), content.size(), &got)) return false;
        content.resize(got);
        file.Close();
        return Parse(std::string_view(content)) == kJsonOk;
    } catch (...) {
        return false;
    }
}

int CJSONParser::Parse(std::string_view text) noexcept {
    m_document.clear();
    if (text.empty()) return kJsonBadInput;
    picojson::value root;
    if (!ParseJsonValue(text, root) || !root.is<picojson::object>()) return kJsonBadInput;
    m_document = std::move(root.get<picojson::object>());
    return kJsonOk;
}

namespace {

// picojson's compact serialization, byte for byte, written in runs rather
// than a character at a time and straight from the document (a
// picojson::value around it would copy the whole document first).
class CompactWriter {
public:
    explicit CompactWriter(ByteString& out) noexcept : m_out(out) {}
    bool Ok() const noexcept { return m_ok; }

    void Object(const picojson::object& object) {
        Put("{", 1);
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin()) Put(",", 1);
            String(it->first);
            Put(":", 1);
            Value(it->second);
        }
        Put("}", 1);
    }

private:
    void Put(const char* bytes, std::size_t count) noexcept {
        if (m_ok && !m_out.append(bytes, count)) m_ok = false;
    }

    void String(const std::string& text) {
        Put("\"", 1);
        const char* run = text.data();
        const char* const end = text.data() + text.size();
        for (const char* p = run; p != end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\' && c != '/' && c != 0x7F) continue;
            Put(run, static_cast<std::size_t>(p - run));
            run = p + 1;
            switch (c) {
                case '"':
                    Put("\\\"", 2);
                    break;
                case '\\':
                    Put("\\\\", 2);
                    break;
                case '/':
                    Put("\\/", 2);
                    break;
                case '\b':
                    Put("\\b", 2);
                    break;
                case '\f':
                    Put("\\f", 2);
                    break;
                case '\n':
                    Put("\\n", 2);
                    break;
                case '\r':
                    Put("\\r", 2);
                    break;
                case '\t':
                    Put("\\t", 2);
                    break;
                default: {
                    static constexpr char kHex[] = "0123456789abcdef";
                    const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                    Put(escape, sizeof escape);
                    break;
                }
            }
        }
        Put(run, static_cast<std::size_t>(end - run));
        Put("\"", 1);
    }

    void Value(const picojson::value& value) {
        if (value.is<std::string>()) {
            String(value.get<std::string>());
        } else if (value.is<picojson::object>()) {
            Object(value.get<picojson::object>());
        } else if (value.is<picojson::array>()) {
            const picojson::array& items = value.get<picojson::array>();
            Put("[", 1);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (i) Put(",", 1);
                Value(items[i]);
            }
            Put("]", 1);
        } else if (value.is<double>() && WholeNumber(value.get<double>())) {
            Whole(value.get<double>());
        } else {
            const std::string text = value.to_str();  // other numbers, true, false, null
            Put(text.data(), text.size());
        }
    }

    // The numbers picojson writes with "%.f": whole and below 2^53 in size.
    static bool WholeNumber(double d) noexcept {
        return std::fabs(d) < 9007199254740992.0 && std::floor(d) == d;
    }
    // Written as "%.f" writes them, -0 included, without the formatting machinery.
    void Whole(double d) noexcept {
        char digits[24];
        char* p = digits + sizeof digits;
        const bool negative = std::signbit(d);
        auto n = static_cast<std::uint64_t>(negative ? -d : d);
        do {
            *--p = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n);
        if (negative) *--p = '-';
        Put(p, static_cast<std::size_t>(digits + sizeof digits - p));
    }

    ByteString& m_out;
    bool m_ok = true;
};

}  // namespace

int CJSONParser::Serialize(ByteString& out) const noexcept {
    out.clear();
    if (m_document.empty()) return kJsonEmpty;
    try {
        CompactWriter writer(out);
        writer.Object(m_document);
        if (writer.Ok()) return kJsonOk;
    } catch (...) {
    }
    out.clear();
    return kJsonBadInput;
}

int CJSONParser::GetString(std::string_view path, std::string& text) const noexcept {
    try {
        text.clear();
        if (m_document.empty()) return kJsonEmpty;
        if (path.empty()) return kJsonBadInput;
        return GetStringIn(m_document, path, text);
    } catch (...) {
        text.clear();
        return kJsonBadInput;
    }
}

int CJSONParser::GetArrayCount(std::string_view path, std::size_t& count) const noexcept {
    count = 0;
    if (m_document.empty()) return kJsonEmpty;
    if (path.empty()) return kJsonBadInput;
    try {
        const picojson::object* owner = nullptr;
        const picojson::value* member = nullptr;
        const int r = Walk(m_document, path, &owner, &member);
        if (r != kJsonOk) return r;
        if (!member->is<picojson::array>()) return kJsonWrongType;
        count = member->get<picojson::array>().size();
        return kJsonOk;
    } catch (...) {
        return kJsonBadInput;
    }
}

int CJSONParser::GetArrayItemString(std::string_view path, std::size_t index, std::string_view subPath,
                                    std::string& text) const noexcept {
    try {
        text.clear();
        if (m_document.empty()) return kJsonEmpty;
        if (path.empty()) return kJsonBadInput;
        const picojson::object* owner = nullptr;
        const picojson::value* member = nullptr;
        const int r = Walk(m_document, path, &owner, &member);
        if (r != kJsonOk) return r;
        if (!member->is<picojson::array>()) return kJsonWrongType;
        const auto& items = member->get<picojson::array>();
        if (index >= items.size()) return kJsonNotFound;
        if (!items[index].is<picojson::object>()) return kJsonWrongType;
        // The element is read like a document of its own.
        const picojson::object& element = items[index].get<picojson::object>();
        if (element.empty()) return kJsonEmpty;
        if (subPath.empty()) return kJsonBadInput;
        return GetStringIn(element, subPath, text);
    } catch (...) {
        text.clear();
        return kJsonBadInput;
    }
}

int CJSONParser::SetString(std::string_view path, std::string_view text) noexcept {
    if (m_document.empty()) return kJsonEmpty;
    if (path.empty()) return kJsonBadInput;
    try {
        picojson::object* owner = nullptr;
        picojson::value* member = nullptr;
        const int r = Walk(m_document, path, &owner, &member);
        if (r != kJsonOk) return r;
        if (!member->is<std::string>()) return kJsonWrongType;
        member->get<std::string>().assign(text);
        return kJsonOk;
    } catch (...) {
        return kJsonBadInput;
    }
}

int CJSONParser::AddString(std::string_view path, std::string_view text) noexcept {
    if (m_document.empty()) return kJsonEmpty;
    if (path.empty()) return kJsonBadInput;
    try {
        picojson::object* current = &m_document;
        std::string_view rest = path;
        for (;;) {
            const auto [name, tail] = SplitPath(rest);
            if (name.empty()) return kJsonNotFound;
            auto found = current->find(std::string(name));
            if (found != current->end()) {
                if (tail.empty()) return kJsonNotFound;  // an existing member is never replaced
                if (!found->second.is<picojson::object>()) return kJsonNotFound;
                current = &found->second.get<picojson::object>();
                rest = tail;
                continue;
            }
            // Build the missing tail first, so that a path with an empty name
            // further on adds nothing (such a member could never be found).
            picojson::value built{std::string(text)};
            std::string_view remaining = rest;
            std::vector<std::string_view> names;
            for (;;) {
                const auto [n, t] = SplitPath(remaining);
                if (n.empty()) return kJsonNotFound;
                names.push_back(n);
                if (t.empty()) break;
                remaining = t;
            }
            for (std::size_t i = names.size(); i-- > 1;) {
                picojson::object holder;
                holder.emplace(std::string(names[i]), std::move(built));
                built = picojson::value(std::move(holder));
            }
            current->emplace(std::string(names[0]), std::move(built));
            return kJsonOk;
        }
    } catch (...) {
        return kJsonBadInput;
    }
}

int CJSONParser::Remove(std::string_view path) noexcept {
    if (m_document.empty()) return kJsonEmpty;
    if (path.empty()) return kJsonBadInput;
    try {
        picojson::object* owner = nullptr;
        picojson::value* member = nullptr;
        std::string_view name;
        if (Walk(m_document, path, &owner, &member, &name) != kJsonOk) return kJsonNotFound;
        owner->erase(std::string(name));
        return kJsonRemoved;
    } catch (...) {
        return kJsonNotFound;
    }
}

}  // namespace qnu::device
