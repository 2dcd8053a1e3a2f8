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

std::string ElementPath(const std::string& array, std::size_t i) {
    return array + "[" + std::to_string(i) + "]";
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
            std::string element = ElementPath(path, i);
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

bool HasMembers(const picojson::value& v) {
    return (v.is<picojson::object>() && !v.get<picojson::object>().empty()) ||
           (v.is<picojson::array>() && !v.get<picojson::array>().empty());
}

// Every value inside `value` that holds no further values, as a change on
// one side: new settings (`added`) or values that go.
void AddLeaves(const std::string& path, const picojson::value& value, bool added,
               std::vector<SettingChange>* out) {
    if (value.is<picojson::object>() && HasMembers(value)) {
        for (const auto& [name, member] : value.get<picojson::object>())
            AddLeaves(ChildPath(path, name), member, added, out);
        return;
    }
    if (value.is<picojson::array>() && HasMembers(value)) {
        const auto& elements = value.get<picojson::array>();
        for (std::size_t i = 0; i < elements.size(); ++i) AddLeaves(ElementPath(path, i), elements[i], added, out);
        return;
    }
    SettingChange c;
    c.path = path;
    c.isNew = added;
    c.removed = !added;
    (added ? c.file : c.now) = value;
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

std::string WithNumber(std::string_view format, std::size_t n) {
    std::string out(format);
    if (const std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, std::to_string(n));
    return out;
}

// A string as its text, unless the other side is not a string: then quoted,
// so that "3" in place of 3 does not read as no change.
std::string Shown(const picojson::value& v, const picojson::value& other, const ChangeWords& words) {
    return DescribeValue(v, !(other.is<std::string>() || other.is<picojson::null>()), words);
}

// The name's words, lower case: split at every character that is not a
// letter or digit, between letters and digits, before an upper-case letter
// that follows a lower-case one, and before the last of a run of upper-case
// letters that a lower-case one follows ("WEPKey1" → wep key 1).
template <typename Visit>
bool AnyWord(std::string_view name, Visit visit) {
    std::string word;
    auto flush = [&] {
        const bool hit = !word.empty() && visit(std::string_view(word));
        word.clear();
        return hit;
    };
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!isUpper(c) && !isLower(c) && !isDigit(c)) {
            if (flush()) return true;
            continue;
        }
        if (!word.empty()) {
            const char p = name[i - 1];
            const bool boundary = (isDigit(c) != isDigit(p)) || (isUpper(c) && isLower(p)) ||
                                  (isUpper(c) && isUpper(p) && i + 1 < name.size() && isLower(name[i + 1]));
            if (boundary && flush()) return true;
        }
        word.push_back(AsciiLower(c));
    }
    return flush();
}

bool IsWordOrPlural(std::string_view word, std::string_view w) {
    return word == w || (word.size() == w.size() + 1 && word.starts_with(w) && word.back() == 's');
}

// Words that are a secret only as a word of their own (or its plural): inside
// another word they are something else ("Keyboard", "Passive", "Spin").
bool IsSecretWord(std::string_view word) {
    static constexpr std::array<std::string_view, 7> kWords = {"pass", "pwd", "pw", "pin", "salt", "private", "hash"};
    for (std::string_view w : kWords)
        if (IsWordOrPlural(word, w)) return true;
    return false;
}

// "Key" and "Psk" name a key as the last word of a name, a number after them
// aside ("WepKey1", "HostKeys"); before another word they say what a value is
// about ("KeyLength", "KeyIndex").
bool EndsInKeyWord(std::string_view name) {
    std::string last;
    AnyWord(name, [&](std::string_view word) {
        if (word.find_first_not_of("0123456789") != std::string_view::npos) last = word;
        return false;
    });
    return IsWordOrPlural(last, "key") || IsWordOrPlural(last, "psk");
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
    // Words long enough to mean a secret wherever they stand ("ppassword",
    // "wifipassphrase"): one pass, at each place only the words that begin
    // with its letter.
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
    // Names ending in "Key", "Keys" or "Psk" hold keys ("wepkey", "PreSharedKey", "Psk").
    if (lower.ends_with("key") || lower.ends_with("keys") || lower.ends_with("psk")) return true;
    return EndsInKeyWord(name) || AnyWord(name, IsSecretWord);
}

std::vector<JsonChange> DiffJson(const picojson::value& a, const picojson::value& b) {
    std::vector<JsonChange> changes;
    Diff("", a, b, &changes);
    return changes;
}

std::vector<JsonChange> DiffJsonValues(const picojson::value& a, const picojson::value& b) {
    std::vector<JsonChange> out;
    for (JsonChange& d : DiffJson(a, b)) {
        if (d.kind == JsonChange::Kind::Changed) {
            out.push_back(std::move(d));
            continue;
        }
        const bool added = d.kind == JsonChange::Kind::Added;
        std::vector<SettingChange> leaves;
        AddLeaves(d.path, added ? d.b : d.a, added, &leaves);
        for (SettingChange& leaf : leaves)
            out.push_back({d.kind, std::move(leaf.path), std::move(leaf.now), std::move(leaf.file)});
    }
    return out;
}

bool IsSecretPath(std::string_view path) {
    for (;;) {
        const std::size_t slash = path.find('/');
        if (IsSecretName(path.substr(0, slash))) return true;
        if (slash == std::string_view::npos) return false;
        path.remove_prefix(slash + 1);
    }
}

std::vector<SettingChange> PlanSettingChanges(const picojson::value& now, const picojson::value& file,
                                              const SameSecret& sameSecret) {
    std::vector<SettingChange> out;
    for (JsonChange& d : DiffJson(now, file)) {
        switch (d.kind) {
            case JsonChange::Kind::Removed:
                // The merge keeps the members the file does not hold, but a
                // list it holds replaces the printer's whole list.
                if (d.path.find('[') != std::string::npos) AddLeaves(d.path, d.a, false, &out);
                break;
            case JsonChange::Kind::Added:
                AddLeaves(d.path, d.b, true, &out);
                break;
            case JsonChange::Kind::Changed: {
                SettingChange c;
                c.path = std::move(d.path);
                c.now = std::move(d.a);
                c.file = std::move(d.b);
                c.secret = IsSecretPath(c.path);
                if (c.secret && sameSecret && c.now.is<std::string>() && c.file.is<std::string>() &&
                    sameSecret(c.now.get<std::string>(), c.file.get<std::string>())) {
                    break;
                }
                out.push_back(std::move(c));
                break;
            }
        }
    }
    return out;
}

std::size_t CountSettings(const picojson::value& file) {
    if (file.is<picojson::object>() && HasMembers(file)) {
        std::size_t n = 0;
        for (const auto& [name, member] : file.get<picojson::object>()) n += CountSettings(member);
        return n;
    }
    if (file.is<picojson::array>() && HasMembers(file)) {
        std::size_t n = 0;
        for (const picojson::value& element : file.get<picojson::array>()) n += CountSettings(element);
        return n;
    }
    return 1;
}

std::string DescribeValue(const picojson::value& v, bool quoteString, const ChangeWords& words) {
    if (v.is<picojson::array>()) return WithNumber(words.list, v.get<picojson::array>().size());
    if (v.is<picojson::object>()) {
        const std::size_t n = v.get<picojson::object>().size();
        return n == 1 ? std::string(words.oneMember) : WithNumber(words.object, n);
    }
    if (!v.is<std::string>()) return Readable(v.serialize(false));
    return quoteString ? "\"" + Readable(v.get<std::string>()) + "\"" : Readable(v.get<std::string>());
}

std::string DescribeSettingChange(const SettingChange& change, const ChangeWords& words) {
    const std::string path = Readable(change.path, kShownPathCodePoints);
    if (change.secret) return path + ": " + std::string(words.changed);
    const std::string before = change.isNew ? std::string(words.notSet) : Shown(change.now, change.file, words);
    const std::string after = change.removed ? std::string(words.removed)
                                             : Shown(change.file, change.isNew ? picojson::value() : change.now, words);
    return path + ": " + before + " \xE2\x86\x92 " + after;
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
