// Comparing two JSON documents by path, and what a restore of JSON settings
// will change at the printer. The backup-file tool's diff, plan and drift, the
// Restore command's question and the check after the restart all use these,
// so they agree on what a change is and on what is never shown.
//
// Paths are member names joined by "/" from the root
// ("Setting/NwDevInfo/AdminId"); array elements are "[i]" after their
// array's name ("Setting/Users[0]/Password"); "" is the root itself. Values are
// compared as JSON values, so key order, white space and the spelling of a
// number (1, 1.0, 1e0) never make a change.
//
// What a change shows: a string, number, boolean or null as it is (cut to a
// readable length); an object or a list only by its kind and size ("a list of
// 2"), never its content; a secret (IsSecretPath) only as "changed".
#pragma once

#include <picojson.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::device {

// One difference between two documents A and B.
struct JsonChange {
    enum class Kind { Added, Removed, Changed };
    Kind kind;
    std::string path;
    picojson::value a;  // removed or changed: the value in A
    picojson::value b;  // added or changed: the value in B
};
// Objects are compared member by member, arrays element by element; a value
// whose type differs is one change. Changes come in path order.
std::vector<JsonChange> DiffJson(const picojson::value& a, const picojson::value& b);
// The same, with every object or list that is added or removed taken apart
// into the values inside it (one change each), so that no change holds a
// whole object or list but a change of type.
std::vector<JsonChange> DiffJsonValues(const picojson::value& a, const picojson::value& b);

// True when the member name names a password, digest, key or other secret
// ("NewPassword", "AdminId", "AdminPwd", "WpaPsk", "WepKey1", "Keys",
// "ReadCommunity", "UserPin"; an array element's "[i]" is ignored). Decided
// by the name's word parts, so "Keyboard", "Passive" or "Spin" are not
// secrets. Such values are never shown, nor written to a dump.
bool IsSecretName(std::string_view name);
// True when a name on the path names a secret ("Setting/NwDevInfo/NewPassword",
// "Setting/Wlan/PreSharedKey/Value", "Setting/Keys[1]/Id"): its values are
// never shown.
bool IsSecretPath(std::string_view path);

// One setting that a restore of JSON settings changes: the printer merges the
// file's members into its settings, so only what the file holds can change;
// a list is replaced as a whole, so an element the file's list lacks goes.
struct SettingChange {
    std::string path;
    bool isNew = false;    // the printer has no value there now
    bool removed = false;  // the printer's value goes (an element of a list the file replaces)
    picojson::value now;   // null when isNew
    picojson::value file;  // null when removed
    bool secret = false;
};
// Whether two values of a secret are the same secret: the restore writes a
// password container with a new salt each time, so its text differs while
// what it holds does not. Given the two strings; true when they hold the same.
using SameSecret = std::function<bool(const std::string& now, const std::string& file)>;
// The settings that differ between the printer's document `now` and the
// file's JSON `file`, in path order, one per value the file sets (a member
// the printer lacks counts once for every value inside it). Secrets whose
// values `sameSecret` finds the same are no change.
std::vector<SettingChange> PlanSettingChanges(const picojson::value& now, const picojson::value& file,
                                              const SameSecret& sameSecret = {});
// How many values the file's JSON sets (what PlanSettingChanges compares).
std::size_t CountSettings(const picojson::value& file);

// The words of a described change (UTF-8), in the language of the reader.
struct ChangeWords {
    std::string_view notSet = "(not set)";           // in place of a value the printer lacks
    std::string_view changed = "changed";            // in place of a secret's values
    std::string_view removed = "(removed)";          // in place of a value that goes
    std::string_view list = "a list of %s";          // an array, %s its number of elements
    std::string_view object = "an object of %s members";  // an object, %s its number of members
    std::string_view oneMember = "an object of 1 member";
};
// "path: now → in the file", values cut to a readable length; a secret as
// "path: changed"; a value the printer lacks as "(not set)". UTF-8.
std::string DescribeSettingChange(const SettingChange& change, const ChangeWords& words = {});
// One value as a change shows it: scalars as JSON text (a string as its text
// unless `quoteString`), objects and arrays by kind and size.
std::string DescribeValue(const picojson::value& value, bool quoteString, const ChangeWords& words = {});

// Members of `incoming` put into `target` as the printer merges JSON
// settings: objects member by member, every other value replaced.
void MergeJson(picojson::value& target, const picojson::value& incoming);

// Parses outside JSON text whose root is an object, through the guarded
// parse (device/json_parse.h); false, with `out` null, for anything it
// refuses.
bool ParseJsonObject(std::string_view text, picojson::value& out) noexcept;

}  // namespace qnu::device
