/*
 * Turns a port name into the key and section names of an INI file and reads and writes them
 * through the Windows private-profile calls. SetUpSettingsFile comes first: it registers the port
 * and returns the path and section that WriteRestoreFileName needs later. The two switches need
 * just the file's path, because they sit in the section without a port key. Nothing is kept in
 * memory between calls.
 */
#include "ui/settings_file.h"

#include <windows.h>

#include <algorithm>

#include "platform/text.h"

namespace qnu::ui {
namespace {

// The pointer lives no longer than `text`, so the helpers below first copy each string_view, which
// need not end in a NUL, into a named string.
const wchar_t* W(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string ReadProfile(const std::u16string& file, const std::u16string& section, std::u16string_view key,
                           std::u16string_view fallback) {
    wchar_t buffer[kProfileReadChars] = {};
    const std::u16string k(key), d(fallback);
    const DWORD n = GetPrivateProfileStringW(W(section), W(k), W(d), buffer, kProfileReadChars, W(file));
    // The count excludes the NUL; a longer value arrives cut to 255 characters.
    return std::u16string(reinterpret_cast<const char16_t*>(buffer),
                          std::min<DWORD>(n, kProfileReadChars - 1));
}

// A value longer than what is read, as a whole or not at all: a path cut at
// the buffer would name another file.
std::u16string ReadProfileWhole(const std::u16string& file, const std::u16string& section,
                                std::u16string_view key, std::u16string_view fallback) {
    wchar_t buffer[kProfileReadChars + 1] = {};
    const std::u16string k(key), d(fallback);
    const DWORD n = GetPrivateProfileStringW(W(section), W(k), W(d), buffer, kProfileReadChars + 1, W(file));
    // The buffer has room for 256 characters, one more than is accepted. A value of 255 gives n =
    // 255 and is returned; one of 256 or more gives n = 256 and counts as missing.
    if (n >= kProfileReadChars) return d;
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

void WriteProfile(const std::u16string& file, const std::u16string& section, std::u16string_view key,
                  const std::u16string* value) {
    const std::u16string k(key);
    // A null value deletes the key from the section.
    WritePrivateProfileStringW(W(section), W(k), value ? W(*value) : nullptr, W(file));
}

constexpr std::size_t kMaxKeyChars = kSettingsBufferChars - 1;
constexpr std::size_t kMaxListChars = kProfileReadChars - 1;

}  // namespace

std::u16string MakePortKey(std::u16string_view portName) {
    std::u16string key;
    if (portName.find(u"tcp:") != std::u16string_view::npos ||
        portName.find(u"pipe:") != std::u16string_view::npos) {
        key = portName;
    } else {
        key = u"pipe://QN/";
        key += portName;
    }
    if (key.size() > kMaxKeyChars) key.resize(kMaxKeyChars);
    return key;
}

std::u16string AddToPortList(std::u16string_view list, std::u16string_view key) {
    if (list.find(key) != std::u16string_view::npos) return std::u16string(list);
    std::u16string result(list);
    result += u',';
    result += key;
    while (result.size() > kMaxListChars) {
        const auto comma = result.find(u',');
        // True when no comma is left in front of the appended key, so the key alone is over 255
        // characters. Erasing further would cut into a key that itself holds a comma.
        if (comma == std::u16string::npos || comma + 1 + key.size() > result.size()) {
            result = key;
            break;
        }
        result.erase(0, comma + 1);
    }
    if (result.size() > kMaxKeyChars) result.resize(kMaxKeyChars);
    return result;
}

SettingsFileState SetUpSettingsFile(std::u16string_view folder, std::u16string_view portName) {
    SettingsFileState state;
    state.path = folder;
    state.path += u'\\';
    state.path += kSettingsFileName;

    const std::u16string key = MakePortKey(portName);
    const std::u16string listSection(kPortListSection);
    const std::u16string list = ReadProfile(state.path, listSection, kPortListKey, kNoValue);
    state.section = std::u16string(kSectionPrefix) + key;

    if (list == kNoValue) {
        WriteProfile(state.path, listSection, kPortListKey, &key);
        // Must come before the read below, which would otherwise return a name left from an
        // earlier registration of this port.
        WriteProfile(state.path, state.section, kRestoreFileNameKey, nullptr);
    } else if (list.find(key) == std::u16string::npos) {
        const std::u16string extended = AddToPortList(list, key);
        WriteProfile(state.path, listSection, kPortListKey, &extended);
        WriteProfile(state.path, state.section, kRestoreFileNameKey, nullptr);
    }

    const std::u16string name = ReadProfileWhole(state.path, state.section, kRestoreFileNameKey, kNoValue);
    // The marker text tells a missing key from an empty value.
    if (name != kNoValue) state.restoreFileName = name;
    return state;
}

void WriteRestoreFileName(const SettingsFileState& state, std::u16string_view name) {
    const std::u16string value(name);
    WriteProfile(state.path, state.section, kRestoreFileNameKey, &value);
}

namespace {

// A switch of the section "BackupRestore": off only for "0", "no", "off" or "false".
bool SwitchOn(std::u16string_view settingsFile, std::u16string_view key) {
    // The bare section applies to all ports; the fallback "1" makes a missing key mean on.
    std::u16string value = ReadProfile(std::u16string(settingsFile), std::u16string(kSectionPrefix), key, u"1");
    for (char16_t& c : value) c = AsciiLower(c);
    return value != u"0" && value != u"no" && value != u"off" && value != u"false";
}

}  // namespace

bool SafetySnapshotEnabled(std::u16string_view settingsFile) {
    return SwitchOn(settingsFile, kSafetySnapshotKey);
}

bool ReadBackEnabled(std::u16string_view settingsFile) {
    return SwitchOn(settingsFile, kReadBackKey);
}

}  // namespace qnu::ui
