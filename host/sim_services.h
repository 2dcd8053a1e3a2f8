// The simulated host's service objects: the message-box service (records what
// it shows, answers from a script), the host settings reader, the capability
// reader (from the printer profile) and the plug-in data manager.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host_side.h"
#include "qnu/byte_string.h"
#include "sim_profiles.h"

namespace qnu::sim {

struct ShownMessage {
    host::WindowHandle owner = nullptr;
    std::uint32_t kind = 0;
    std::u16string text;
};

class SimMessageBox final : public host::IMessageBoxService {
public:
    void Reserved0() override {}
    int Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text,
             std::intptr_t reserved) override;

    // Answers in order; once they run out, questions get the default answer
    // (Yes unless set) and every other kind 1 (OK).
    void QueueAnswer(int button);
    void SetDefaultQuestionAnswer(int button);
    std::vector<ShownMessage> Shown() const;
    void ClearShown();

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    int m_defaultQuestion = host::kAnswerYes;
    std::vector<ShownMessage> m_shown;
};

class SimSettingsReader final : public host::IHostSettingsReader {
public:
    void Reserved0() override {}
    // The texts handed out stay valid until the reader is called again.
    void GetUtilityName(host::HostString* name) override;
    void Reserved2() override {}
    void Reserved3() override {}
    void Reserved4() override {}
    const char16_t* GetFolder(int which) override;
    int GetSetting(const char16_t* section, const char16_t* key, char16_t* buffer,
                   std::uint32_t capacity) override;

    void SetUtilityName(std::u16string name);
    void SetModuleSettingsFolder(std::u16string folder);
    void SetSetting(std::u16string section, std::u16string key, std::u16string value);

private:
    const char16_t* HandOut(const std::u16string& text);

    mutable std::mutex m_mutex;
    std::u16string m_handedOut;
    std::u16string m_utilityName = u"QN Printer Utility";
    std::u16string m_settingsFolder;
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> m_settings;
};

class SimCapabilityReader final : public host::ICapabilityReader {
public:
    explicit SimCapabilityReader(const PrinterProfile& profile);

    void Reserved0() override {}
    bool HasCapability(const char* path, char* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                       std::intptr_t reserved2) override;
    void Reserved2() override {}
    bool GetModelNameWide(int which, char16_t* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                          std::intptr_t reserved2) override;
    bool GetModelNameNarrow(int which, char* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                            std::intptr_t reserved2) override;

    void SetCapability(std::string path, std::string text);
    void RemoveCapability(const std::string& path);
    void SetModelName(std::string name);
    // What the two model-name operations return besides filling the buffer
    // (a host gives them no defined result; true unless set).
    void SetModelNameResult(bool result);

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_capabilities;
    std::string m_modelName;
    bool m_modelNameResult = true;
};

class SimDataManager final : public host::IPluginDataManager {
public:
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    // Both copy the plug-in's block into the buffer (at most `size` bytes): 0,
    // or -1 when the plug-in has no block.
    int Request(std::uint32_t pluginId, void* buffer, std::uint32_t size) override;
    int Read(std::uint32_t pluginId, void* buffer, std::uint32_t size) override;

    void SetBlock(std::uint32_t pluginId, ByteString bytes);
    std::vector<std::uint32_t> Requests() const;  // plug-in ids asked, in order

private:
    int Copy(std::uint32_t pluginId, void* buffer, std::uint32_t size);

    mutable std::mutex m_mutex;
    std::map<std::uint32_t, ByteString> m_blocks;
    std::vector<std::uint32_t> m_requests;
};

// Copies `text` and a terminating NUL into a buffer of `capacity` characters,
// cutting the text when it does not fit. False without a buffer or capacity.
bool CopyWide(std::u16string_view text, char16_t* buffer, std::uint32_t capacity);
bool CopyNarrow(std::string_view text, char* buffer, std::uint32_t capacity);

}  // namespace qnu::sim
