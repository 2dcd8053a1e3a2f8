#include "device/json_diff.h"

#include <array>

#include "device/json_parse.h"
#include "platform/text.h"

namespace qnu::device {
namespace {

// Longest value shown in a change, in code points.
constexpr std::size_t kShownCodePoints = 40;
constexpr std::size_t kShownPathCodePoints = 120;

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

void Diff(const std::string& path, const picojson::value& a, const picojson::value& b,
          std::vector<JsonChange>* out) {
    using Kind = JsonChange::Kind;
    if (a.is<picojson::object>() && b.is<picojson::object>()) {
        const auto& oa = a.get<picojson::object>();
        const auto& ob = b.get<picojson::object>();
        auto ia = oa.begin();
        auto ib = ob.begin();
        while (ia != oa.end() || ib != ob.end()) {
            if (ib == ob.end() || (ia != oa.end() && ia->first < ib->first)) {
                out->push_back({Kind::Removed, ChildPath(path, ia->first), ia->second, {}});
                ++ia;
            } else if (ia == oa.end() || ib->first < ia->first) {
                out->push_back({Kind::Added, ChildPath(path, ib->first), {}, ib->second});
                ++ib;
            } else {
                Diff(ChildPath(path, ia->first), ia->second, ib->second, out);
                ++ia;
                ++ib;
            }
        }
        return;
    }
    if (a.is<picojson::array>() && b.is<picojson::array>()) {
        const auto& aa = a.get<picojson::array>();
        const auto& ab = b.get<picojson::array>();
        for (std::size_t i = 0; i < aa.size() || i < ab.size(); ++i) {
            std::string element = path + "[" + std::to_string(i) + "]";
            if (i >= ab.size()) {
                out->push_back({Kind::Removed, element, aa[i], {}});
            } else if (i >= aa.size()) {
                out->push_back({Kind::Added, element, {}, ab[i]});
            } else {
                Diff(element, aa[i], ab[i], out);
            }
        }
        return;
    }
    if (!(a == b)) out->push_back({Kind::Changed, path, a, b});
}

// Every value inside `value` that is not an object with members, as new settings.
void AddLeaves(const std::string& path, const picojson::value& value, std::vector<SettingChange>* out) {
    if (value.is<picojson::object>() && !value.get<picojson::object>().empty()) {
        for (const auto& [name, member] : value.get<picojson::object>())
            AddLeaves(ChildPath(path, name), member, out);
        return;
    }
    SettingChange c;
    c.path = path;
    c.isNew = true;
    c.file = value;
    c.secret = IsSecretPath(path);
    out->push_back(std::move(c));
}

// At most `limit` code points of `text`, control characters as spaces, "…"
// when cut.
std::string Readable(std::string_view text, std::size_t limit = kShownCodePoints) {
    std::string out;
    std::size_t codePoints = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80 && ++codePoints > limit) {
            out += "\xE2\x80\xA6";
            return out;
        }
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    return out;
}

// A string as its text, unless the other side is not a string: then quoted,
// so that "3" in place of 3 does not read as no change.
std::string Shown(const picojson::value& v, const picojson::value& other) {
    if (!v.is<std::string>()) return Readable(v.serialize(false));
    return other.is<std::string>() || other.is<picojson::null>() ? Readable(v.get<std::string>())
                                                                 : "\"" + Readable(v.get<std::string>()) + "\"";
}

}  // namespace

bool IsSecretName(std::string_view name) {
    // An array element's name ends in "[i]"; its array's name decides.
    if (auto bracket = name.find('['); bracket != std::string_view::npos) name = name.substr(0, bracket);
    // Lowered once, then searched for each word: the dump asks this of every
    // member of a document.
    char buffer[64];
    std::string longName;
    char* lowered = buffer;
    if (name.size() > sizeof buffer) {
        longName.resize(name.size());
        lowered = longName.data();
    }
    for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = AsciiLower(name[i]);
    const std::string_view lower(lowered, name.size());
    // One pass: at each place only the words that begin with its letter.
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const std::string_view rest = lower.substr(i);
        switch (rest[0]) {
            case 'p':
                if (rest.starts_with("password") || rest.starts_with("passwd") || rest.starts_with("passphrase") ||
                    rest.starts_with("privatekey")) {
                    return true;
                }
                break;
            case 's':
                if (rest.starts_with("secret")) return true;
                break;
            case 'd':
                if (rest.starts_with("digest")) return true;
                break;
            case 'h':
                if (rest.starts_with("hash")) return true;
                break;
            case 't':
                if (rest.starts_with("token")) return true;
                break;
            case 'c':
                if (rest.starts_with("credential") || rest.starts_with("community")) return true;
                break;
            case 'a':
                // "AdminId" holds the digest of the administrator password.
                if (rest.starts_with("adminid")) return true;
                break;
            default:
                break;
        }
    }
    // Names ending in "Key" or "Psk" hold keys ("WepKey", "PreSharedKey", "Psk").
    return lower.ends_with("key") || lower.ends_with("psk");
}

std::vector<JsonChange> DiffJson(const picojson::value& a, const picojson::value& b) {
    std::vector<JsonChange> changes;
    Diff("", a, b, &changes);
    return changes;
}

bool IsSecretPath(std::string_view path) {
    for (;;) {
        const std::size_t slash = path.find('/');
        if (IsSecretName(path.substr(0, slash))) return true;
        if (slash == std::string_view::npos) return false;
        path.remove_prefix(slash + 1);
    }
}

std::vector<SettingChange> PlanSettingChanges(const picojson::value& now, const picojson::value& file) {
    std::vector<SettingChange> out;
    for (JsonChange& d : DiffJson(now, file)) {
        switch (d.kind) {
            case JsonChange::Kind::Removed:
                break;  // the merge keeps what the file does not hold
            case JsonChange::Kind::Added:
                AddLeaves(d.path, d.b, &out);
                break;
            case JsonChange::Kind::Changed: {
                SettingChange c;
                c.path = std::move(d.path);
                c.now = std::move(d.a);
                c.file = std::move(d.b);
                c.secret = IsSecretPath(c.path);
                out.push_back(std::move(c));
                break;
            }
        }
    }
    return out;
}

std::string DescribeSettingChange(const SettingChange& change, const ChangeWords& words) {
    const std::string path = Readable(change.path, kShownPathCodePoints);
    if (change.secret) return path + ": " + std::string(words.changed);
    return path + ": " + (change.isNew ? std::string(words.notSet) : Shown(change.now, change.file)) +
           " \xE2\x86\x92 " + Shown(change.file, change.isNew ? picojson::value() : change.now);
}

void MergeJson(picojson::value& target, const picojson::value& incoming) {
    if (!target.is<picojson::object>() || !incoming.is<picojson::object>()) {
        target = incoming;
        return;
    }
    auto& members = target.get<picojson::object>();
    for (const auto& [name, value] : incoming.get<picojson::object>()) MergeJson(members[name], value);
}

bool ParseJsonObject(std::string_view text, picojson::value& out) noexcept {
    // As CJSONParser takes a document: the guarded parse, an object at the root.
    if (ParseJsonValue(text, out) && out.is<picojson::object>()) return true;
    out = picojson::value();
    return false;
}

}  // namespace qnu::device
