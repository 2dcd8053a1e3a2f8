// The plug-in context record of the simulated host, filled for a chosen
// printer connection and user-interface language, with an engine lock the
// module can enter (a real critical section on Windows).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host_side.h"

namespace qnu::sim {

struct ConnectionSpec {
    std::u16string kind = u"NET";                // device block: connection kind
    std::u16string port = u"tcp:192.168.10.20";  // "tcp:…", "pipe:…" or a local name
    std::u16string interfaceName = u"Ethernet";
    std::int32_t interfaceType = 1;  // 1..5; 4 may be wireless
    std::int32_t variant = 0;        // 1 selects the second reconnect pair
};

class SimContext {
public:
    SimContext();
    ~SimContext();
    SimContext(const SimContext&) = delete;
    SimContext& operator=(const SimContext&) = delete;

    host::PluginContext& Record() { return *m_record; }
    const host::PluginContext& Record() const { return *m_record; }

    void SetLanguage(std::int32_t id, std::u16string_view code);  // e.g. 0x409, "0409"
    void SetConnection(const ConnectionSpec& connection);
    void SetLanguageFolder(std::u16string_view folder);
    void SetEngine(host::ICommEngine* engine) { m_record->m_engine = engine; }
    void SetDataManager(host::IPluginDataManager* manager) { m_record->m_dataManager = manager; }

    // The narrow text in the restored-password field (up to its first NUL).
    std::string RestoredPassword() const;
    bool BackupInProgress() const { return m_record->m_backupInProgress != 0; }

private:
    std::unique_ptr<host::PluginContext> m_record;
    alignas(16) unsigned char m_lock[64] = {};
};

namespace detail {
// The engine lock's platform part (sim_lock_win.cpp / sim_lock_posix.cpp).
void InitializeEngineLock(void* storage, std::size_t size);
void DestroyEngineLock(void* storage);
}  // namespace detail

}  // namespace qnu::sim
