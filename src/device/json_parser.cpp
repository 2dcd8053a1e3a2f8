/*
 * Keeps one JSON object in m_document and reads, edits and writes it by paths of member names
 * joined with "/". Parse, or LoadFile which ends in Parse, has to fill the document first: the
 * readers, the editors and Serialize return kJsonEmpty while it has no members. Lookups go through
 * Walk, except in AddString, which descends by itself so that it can create what is missing. Edits
 * change m_document in place, and Serialize turns the result back into compact text. Exceptions
 * such as a failed allocation are caught and become result codes.
 */
#include "device/json_parser.h"

#include <new>
#include <utility>
#include <vector>

#include "device/json_parse.h"
#include "device/json_text_writer.h"
#include "platform/file.h"

namespace qnu::device {
namespace {

// Splits `path` at its first "/" into the name and the rest (empty without "/").
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    // "Setting/List/Name" gives "Setting" and "List/Name". A trailing slash leaves an empty rest
    // too, so "Setting/" is looked up like "Setting".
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
        // An empty name comes from a leading or doubled slash: "a//b" splits into "a" and "/b",
        // whose own first name is empty.
        if (current->empty() || name.empty()) return kJsonNotFound;
        auto found = current->find(std::string(name));
        if (found == current->end()) return kJsonNotFound;
        if (tail.empty()) {
            *owner = current;
            *member = &found->second;
            if (memberName) *memberName = name;
            return kJsonOk;
        }
        // Only objects are descended into. An array in the middle of a path ends the walk, and
        // "List[2]" would be looked up as a member with that literal name; GetArrayItemString is
        // the way into arrays.
        if (!found->second.template is<picojson::object>()) return kJsonNotFound;
        current = &found->second.template get<picojson::object>();
        rest = tail;
    }
}

// Takes the root as a parameter so that it serves both the whole document and a single array
// element.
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

// A failure before Parse keeps the document loaded earlier; a failure inside Parse leaves it
// empty.
bool CJSONParser::LoadFile(std::u16string_view path) noexcept {
    if (path.empty()) return false;
    try {
        auto file = platform::File::OpenRead(path);
        if (!file) return false;
        std::uint64_t size = 0;
        // The upper bound keeps the cast below from truncating where size_t has 32 bits: a size of
        // 4294967306 would otherwise become 10.
        if (!file.Size(&size) || size == 0 || size > SIZE_MAX / 2) return false;
        std::string content(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        if (!file.ReadFull(content.data(), content.size(), &got)) return false;
        // Drops the zero filler when fewer bytes arrived than Size reported.
        content.resize(got);
        file.Close();
        return Parse(std::string_view(content)) == kJsonOk;
    } catch (...) {
        return false;
    }
}

int CJSONParser::Parse(std::string_view text) noexcept {
    // Cleared before any check, so a refused text never leaves the previous document behind.
    m_document.clear();
    if (text.empty()) return kJsonBadInput;
    picojson::value root;
    // The consumed length is not asked for, so text after the root object is ignored. A root of
    // "{}" gives kJsonOk here, yet later calls report kJsonEmpty.
    if (!ParseJsonValue(text, root) || !root.is<picojson::object>()) return kJsonBadInput;
    m_document = std::move(root.get<picojson::object>());
    return kJsonOk;
}

namespace {

// picojson's compact serialization, written straight from the document (a
// picojson::value around it would copy the whole document first).
void WriteValue(JsonTextWriter& writer, const picojson::value& value);

// Members come out in the map's name order, not in the order of the parsed text: {"b":"x","a":"y"}
// is written as {"a":"y","b":"x"}.
void WriteObject(JsonTextWriter& writer, const picojson::object& object) {
    writer.Put('{');
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it != object.begin()) writer.Put(',');
        writer.String(it->first);
        writer.Put(':');
        WriteValue(writer, it->second);
    }
    writer.Put('}');
}

void WriteValue(JsonTextWriter& writer, const picojson::value& value) {
    if (value.is<std::string>()) {
        writer.String(value.get<std::string>());
    } else if (value.is<picojson::object>()) {
        WriteObject(writer, value.get<picojson::object>());
    } else if (value.is<picojson::array>()) {
        const picojson::array& items = value.get<picojson::array>();
        writer.Put('[');
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i) writer.Put(',');
            WriteValue(writer, items[i]);
        }
        writer.Put(']');
    } else if (value.is<double>()) {
        writer.Number(value.get<double>());
    } else if (value.is<bool>()) {
        writer.Boolean(value.get<bool>());
    } else {
        writer.Null();
    }
}

}  // namespace

int CJSONParser::Serialize(ByteString& out) const noexcept {
    out.clear();
    // A document without members yields no text at all, not "{}".
    if (m_document.empty()) return kJsonEmpty;
    try {
        JsonTextWriter writer(out);
        WriteObject(writer, m_document);
        if (writer.Finish()) return kJsonOk;
    } catch (...) {
    }
    // Reached by an exception and by a failed Finish alike; clearing keeps half-written text from
    // the caller.
    out.clear();
    return kJsonBadInput;
}

// The path must not be a view into `text`, which is cleared before the path is read.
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

// An empty array gives kJsonOk with 0; the error codes tell a missing or differently typed member
// apart from it.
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
        // Indexes start at 0, so with three elements index 2 is the last and 3 is not found.
        if (index >= items.size()) return kJsonNotFound;
        if (!items[index].is<picojson::object>()) return kJsonWrongType;
        // The element is read like a document of its own.
        const picojson::object& element = items[index].get<picojson::object>();
        // kJsonEmpty can therefore mean an empty element as well as an empty document.
        if (element.empty()) return kJsonEmpty;
        if (subPath.empty()) return kJsonBadInput;
        return GetStringIn(element, subPath, text);
    } catch (...) {
        text.clear();
        return kJsonBadInput;
    }
}

// Replaces only a string that already exists; it neither creates a member nor changes a type.
// AddString is the counterpart for a path that is still absent.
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
    // Nothing can be added to an empty document, so one cannot be built up from "{}".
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
                // A string, number or array in the way is not turned into an object.
                if (!found->second.is<picojson::object>()) return kJsonNotFound;
                current = &found->second.get<picojson::object>();
                rest = tail;
                continue;
            }
            // Build the missing tail first, so that a path with an empty name
            // further on adds nothing (such a member could never be found).
            picojson::value built{std::string(text)};
            // Collects the names from the first missing one on. For "Setting/CertCfg/Validity"
            // with only "Setting" present, these are "CertCfg" and "Validity".
            std::string_view remaining = rest;
            std::vector<std::string_view> names;
            for (;;) {
                const auto [n, t] = SplitPath(remaining);
                if (n.empty()) return kJsonNotFound;
                names.push_back(n);
                if (t.empty()) break;
                remaining = t;
            }
            // Wraps the value from the innermost name outwards and stops before names[0]: in that
            // example one round builds {"Validity": text}. With a single missing name the loop
            // does not run.
            for (std::size_t i = names.size(); i-- > 1;) {
                picojson::object holder;
                holder.emplace(std::string(names[i]), std::move(built));
                built = picojson::value(std::move(holder));
            }
            // The only change to the document, made last, so an earlier return or exception leaves
            // it as it was.
            current->emplace(std::string(names[0]), std::move(built));
            return kJsonOk;
        }
    } catch (...) {
        return kJsonBadInput;
    }
}

// Success is kJsonRemoved, not kJsonOk. The parent object stays even when it loses its last
// member, but removing the last member at the root makes later calls return kJsonEmpty.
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
