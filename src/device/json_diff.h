// Comparing two JSON documents by path, and what a restore of JSON settings
// will change at the printer. The backup-file tool's diff and plan and the
// Restore command's question all use these, so they agree on what a change is.
//
// Paths are member names joined by "/" from the root
// ("Setting/NwDevInfo/AdminId"); array elements are "[i]" after their
// array's name ("Setting/List[2]/Name"); "" is the root itself. Values are
// compared as JSON values, so key order, white space and the spelling of a
// number (1, 1.0, 1e0) never make a change.
#pragma once

#include <picojson.h>

#include <cstddef>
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

// True when the member name names a password, digest, key or other secret
// ("NewPassword", "AdminId", "WpaPsk", "ReadCommunity"; an array element's
// "[i]" is ignored). Such values are never shown, nor written to a dump.
bool IsSecretName(std::string_view name);
// True when a name on the path names a password, digest, key or other secret
// ("Setting/NwDevInfo/NewPassword", "Setting/NwDevInfo/AdminId",
// "Setting/Wlan/PreSharedKey/Value"): its values are never shown.
bool IsSecretPath(std::string_view path);

// One setting that a restore of JSON settings changes: the printer merges the
// file's members into its settings, so only what the file holds can change.
struct SettingChange {
    std::string path;
    bool isNew = false;   // the printer has no value there now
    picojson::value now;  // null when isNew
    picojson::value file;
    bool secret = false;
};
// The settings that differ between the printer's document `now` and the
// file's JSON `file`, in path order, one per value the file sets (a member
// the printer lacks counts once for every value inside it).
std::vector<SettingChange> PlanSettingChanges(const picojson::value& now, const picojson::value& file);

// The words of a described change (UTF-8), in the language of the reader.
struct ChangeWords {
    std::string_view notSet = "(not set)";  // in place of a value the printer lacks
    std::string_view changed = "changed";   // in place of a secret's values
};
// "path: now → in the file", values cut to a readable length; a secret as
// "path: changed"; a value the printer lacks as "(not set)". UTF-8.
std::string DescribeSettingChange(const SettingChange& change, const ChangeWords& words = {});

// Members of `incoming` put into `target` as the printer merges JSON
// settings: objects member by member, every other value replaced.
void MergeJson(picojson::value& target, const picojson::value& incoming);

// Parses outside JSON text whose root is an object, through the guarded
// parse (device/json_parse.h); false, with `out` null, for anything it
// refuses.
bool ParseJsonObject(std::string_view text, picojson::value& out) noexcept;

}  // namespace qnu::device
