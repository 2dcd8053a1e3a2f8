/*
 * Answers a module's calls for message boxes, settings, printer capabilities and plug-in data from
 * values set beforehand. Each service locks its own mutex in its public methods, so scripting and
 * calls may come from different threads. Message boxes and data requests are also recorded for
 * later inspection. Most texts go into the caller's buffer, cut to fit, but the utility name and
 * folder are handed out as a pointer that the next such call invalidates.
 */
#include "sim_services.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace qnu::sim {
namespace {

std::u16string WideFrom(const char16_t* text) {
    std::u16string out;
    if (text) {
        while (*text) out.push_back(*text++);
    }
    return out;
}

}  // namespace

// Capacity counts the terminator: "QN-J4100" with capacity 5 gives "QN-J". A cut text still
// returns true; false means there was no room even for the terminator.
bool CopyWide(std::u16string_view text, char16_t* buffer, std::uint32_t capacity) {
    if (!buffer || capacity == 0) return false;
    const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return true;
}

// Capacity is in bytes here, so a cut can fall inside a multi-byte UTF-8 character.
bool CopyNarrow(std::string_view text, char* buffer, std::uint32_t capacity) {
    if (!buffer || capacity == 0) return false;
    const std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return true;
}

// ---------------------------------------------------------------------------

int SimMessageBox::Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text, std::intptr_t) {
    std::lock_guard lock(m_mutex);
    // The text is copied, as the caller's pointer need not outlive the call.
    m_shown.push_back({owner, kind, WideFrom(text)});
    // Queued answers are used up in order by boxes of whatever kind, so a notice shown before a
    // question takes the answer queued first.
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return kind == host::kBoxQuestion ? m_defaultQuestion : 1;
}

void SimMessageBox::QueueAnswer(int button) {
    std::lock_guard lock(m_mutex);
    m_answers.push_back(button);
}

void SimMessageBox::SetDefaultQuestionAnswer(int button) {
    std::lock_guard lock(m_mutex);
    m_defaultQuestion = button;
}

std::vector<ShownMessage> SimMessageBox::Shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
}

// Answers still queued are kept.
void SimMessageBox::ClearShown() {
    std::lock_guard lock(m_mutex);
    m_shown.clear();
}

// ---------------------------------------------------------------------------

// Each text handed out is a fresh copy, and the previous one is overwritten:
// a caller that keeps the address instead of copying at once reads garbage.
const char16_t* SimSettingsReader::HandOut(const std::u16string& text) {
    // Callers must hold m_mutex. The fill matters when the storage is reused: after "abcdef",
    // handing out "xy" leaves "xy", a terminator and then "###". One buffer serves both names and
    // folders, so either call spoils the other's text.
    std::fill(m_handedOut.begin(), m_handedOut.end(), u'#');
    m_handedOut = text;
    return m_handedOut.c_str();
}

void SimSettingsReader::GetUtilityName(host::HostString* name) {
    std::lock_guard lock(m_mutex);
    if (name) name->m_text = HandOut(m_utilityName);
}

const char16_t* SimSettingsReader::GetFolder(int which) {
    std::lock_guard lock(m_mutex);
    // Other folder numbers give an empty text rather than null, and still overwrite the previous
    // one.
    return HandOut(which == host::kFolderModuleSettings ? m_settingsFolder : std::u16string());
}

int SimSettingsReader::GetSetting(const char16_t* section, const char16_t* key, char16_t* buffer,
                                  std::uint32_t capacity) {
    std::lock_guard lock(m_mutex);
    // A null section or key is looked up as an empty name.
    auto it = m_settings.find({WideFrom(section), WideFrom(key)});
    if (it == m_settings.end()) {
        CopyWide(u"", buffer, capacity);
        return 0;
    }
    // A setting that exists still answers 0 when the buffer is null or has no capacity.
    return CopyWide(it->second, buffer, capacity) ? 1 : 0;
}

void SimSettingsReader::SetUtilityName(std::u16string name) {
    std::lock_guard lock(m_mutex);
    m_utilityName = std::move(name);
}

void SimSettingsReader::SetModuleSettingsFolder(std::u16string folder) {
    std::lock_guard lock(m_mutex);
    m_settingsFolder = std::move(folder);
}

void SimSettingsReader::SetSetting(std::u16string section, std::u16string key, std::u16string value) {
    std::lock_guard lock(m_mutex);
    m_settings[{std::move(section), std::move(key)}] = std::move(value);
}

// ---------------------------------------------------------------------------

SimCapabilityReader::SimCapabilityReader(const PrinterProfile& profile)
    : m_capabilities(profile.capabilities), m_modelName(profile.modelName) {}

bool SimCapabilityReader::HasCapability(const char* path, char* buffer, std::uint32_t capacity, std::intptr_t,
                                        std::intptr_t) {
    std::lock_guard lock(m_mutex);
    // A null path leaves the buffer alone, whereas an unknown path empties it.
    if (!path) return false;
    auto it = m_capabilities.find(path);
    if (it == m_capabilities.end()) {
        CopyNarrow("", buffer, capacity);
        return false;
    }
    // The copy's result is ignored, so a caller can test for a capability without a buffer. A
    // capability with an empty text also counts as present.
    CopyNarrow(it->second, buffer, capacity);
    return true;
}

bool SimCapabilityReader::GetModelNameWide(int, char16_t* buffer, std::uint32_t capacity, std::intptr_t,
                                           std::intptr_t) {
    std::lock_guard lock(m_mutex);
    // The copy comes first, so the buffer receives the name even when the scripted result makes
    // the call fail.
    return CopyWide(Utf8ToWide(m_modelName), buffer, capacity) && m_modelNameResult;
}

bool SimCapabilityReader::GetModelNameNarrow(int, char* buffer, std::uint32_t capacity, std::intptr_t,
                                             std::intptr_t) {
    std::lock_guard lock(m_mutex);
    return CopyNarrow(m_modelName, buffer, capacity) && m_modelNameResult;
}

void SimCapabilityReader::SetCapability(std::string path, std::string text) {
    std::lock_guard lock(m_mutex);
    m_capabilities[std::move(path)] = std::move(text);
}

void SimCapabilityReader::RemoveCapability(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_capabilities.erase(path);
}

void SimCapabilityReader::SetModelName(std::string name) {
    std::lock_guard lock(m_mutex);
    m_modelName = std::move(name);
}

void SimCapabilityReader::SetModelNameResult(bool result) {
    std::lock_guard lock(m_mutex);
    m_modelNameResult = result;
}

// ---------------------------------------------------------------------------

int SimDataManager::Copy(std::uint32_t pluginId, void* buffer, std::uint32_t size) {
    std::lock_guard lock(m_mutex);
    // Recorded before the lookup, so ids without a block appear in Requests too.
    m_requests.push_back(pluginId);
    auto it = m_blocks.find(pluginId);
    // The buffer stays untouched in this case.
    if (it == m_blocks.end()) return -1;
    if (buffer && size) {
        // Zeroing first gives a short block a defined tail: 3 bytes into a buffer of 8 leave 5
        // zeros. A block of 10 is cut to 8, and both cases answer 0.
        std::memset(buffer, 0, size);
        if (!it->second.empty()) {
            std::memcpy(buffer, it->second.data(), std::min<std::size_t>(size, it->second.size()));
        }
    }
    return 0;
}

int SimDataManager::Request(std::uint32_t pluginId, void* buffer, std::uint32_t size) {
    return Copy(pluginId, buffer, size);
}

int SimDataManager::Read(std::uint32_t pluginId, void* buffer, std::uint32_t size) {
    return Copy(pluginId, buffer, size);
}

// An empty block still makes the id known, so reading it answers 0 with a zeroed buffer.
void SimDataManager::SetBlock(std::uint32_t pluginId, ByteString bytes) {
    std::lock_guard lock(m_mutex);
    m_blocks[pluginId] = std::move(bytes);
}

std::vector<std::uint32_t> SimDataManager::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace qnu::sim
