// The per-port settings file of the Backup/Restore screen ("QNUSTGSAV_RST.INI"
// in the host's settings folder): the list of ports seen ("PortList"/"Port")
// and, per port, the last restore file ("BackupRestore<port key>"/
// "RestoreFileName"). Read and written with the private-profile functions.
//
// The port key and the port list are built in buffers of 260 characters
// (259 and a NUL); nothing longer is ever written.
#pragma once

#include <string>
#include <string_view>

namespace qnu::ui {

inline constexpr std::u16string_view kSettingsFileName = u"QNUSTGSAV_RST.INI";
inline constexpr std::u16string_view kPortListSection = u"PortList";
inline constexpr std::u16string_view kPortListKey = u"Port";
inline constexpr std::u16string_view kSectionPrefix = u"BackupRestore";
inline constexpr std::u16string_view kRestoreFileNameKey = u"RestoreFileName";
inline constexpr std::u16string_view kNoValue = u"no value";
// "[BackupRestore] SafetySnapshot=0" turns the snapshot before a restore off.
inline constexpr std::u16string_view kSafetySnapshotKey = u"SafetySnapshot";
// "[BackupRestore] ReadBack=0" turns the check of the printer after a restore off.
inline constexpr std::u16string_view kReadBackKey = u"ReadBack";

inline constexpr std::size_t kSettingsBufferChars = 260;  // 259 and a NUL
inline constexpr std::size_t kProfileReadChars = 256;     // reads of "Port" and "RestoreFileName"

// The port name unchanged when it holds "tcp:" or "pipe:", otherwise
// "pipe://QN/" and the name; at most 259 characters.
std::u16string MakePortKey(std::u16string_view portName);

// The port list after `key` was seen: `list` when it already holds the key,
// otherwise the list with "," and the key appended. When that would not read
// back whole (more than 255 characters), the oldest entries are dropped from
// the front until it does; a key too long for any list stands alone.
std::u16string AddToPortList(std::u16string_view list, std::u16string_view key);

struct SettingsFileState {
    std::u16string path;             // full path of the settings file
    std::u16string section;          // "BackupRestore" + port key
    std::u16string restoreFileName;  // empty when the file holds none for this port
};

// Registers the port in the settings file (a new port forgets any restore file
// name recorded for its section) and reads its restore file name.
SettingsFileState SetUpSettingsFile(std::u16string_view folder, std::u16string_view portName);

// False when the settings file turns the safety snapshot off: the key
// SafetySnapshot of the section "BackupRestore" is "0", "no", "off" or
// "false" (any case). Missing or anything else: on.
bool SafetySnapshotEnabled(std::u16string_view settingsFile);
// The same for the check of the printer after a restore (the key ReadBack).
bool ReadBackEnabled(std::u16string_view settingsFile);

// Records the restore file name of the section.
void WriteRestoreFileName(const SettingsFileState& state, std::u16string_view name);

}  // namespace qnu::ui
