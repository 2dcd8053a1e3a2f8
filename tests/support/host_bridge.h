// Where the simulated host's objects meet the module's declarations: tests
// that call the module's code directly hand it the host's objects through
// AsModule, which sees the same object through the module's own header (as
// the module sees whatever a real host hands it: an address). The two sides
// are declared apart; their records must agree field for field, on every
// target, or the module would read another field than the host wrote.
#pragma once

#include <cstddef>

#include "host_interface/host_interface.h"
#include "host_side.h"

namespace qnu::test {

inline host::ICommEngine* AsModule(sim::host::ICommEngine* engine) {
    return reinterpret_cast<host::ICommEngine*>(engine);
}
inline host::IHostDocument* AsModule(sim::host::IHostDocument* document) {
    return reinterpret_cast<host::IHostDocument*>(document);
}
inline host::IDocumentAccessor* AsModule(sim::host::IDocumentAccessor* accessor) {
    return reinterpret_cast<host::IDocumentAccessor*>(accessor);
}
inline host::IDocumentProvider* AsModule(sim::host::IDocumentProvider* provider) {
    return reinterpret_cast<host::IDocumentProvider*>(provider);
}
inline host::IMessageBoxService* AsModule(sim::host::IMessageBoxService* service) {
    return reinterpret_cast<host::IMessageBoxService*>(service);
}
inline host::IHostSettingsReader* AsModule(sim::host::IHostSettingsReader* reader) {
    return reinterpret_cast<host::IHostSettingsReader*>(reader);
}
inline host::ICapabilityReader* AsModule(sim::host::ICapabilityReader* reader) {
    return reinterpret_cast<host::ICapabilityReader*>(reader);
}
inline host::IPluginDataManager* AsModule(sim::host::IPluginDataManager* manager) {
    return reinterpret_cast<host::IPluginDataManager*>(manager);
}
inline host::PluginContext* AsModule(sim::host::PluginContext* context) {
    return reinterpret_cast<host::PluginContext*>(context);
}
inline host::PluginTable* AsModule(sim::host::PluginTable* table) {
    return reinterpret_cast<host::PluginTable*>(table);
}
inline host::DeviceInfoBlock* AsModule(sim::host::DeviceInfoBlock* block) {
    return reinterpret_cast<host::DeviceInfoBlock*>(block);
}

namespace bridge {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define QNU_SAME_FIELD(type, field) \
    static_assert(offsetof(host::type, field) == offsetof(sim::host::type, field), #type "::" #field)

static_assert(sizeof(host::PluginContext) == sizeof(sim::host::PluginContext));
QNU_SAME_FIELD(PluginContext, m_languageCode);
QNU_SAME_FIELD(PluginContext, m_interfaceType);
QNU_SAME_FIELD(PluginContext, m_device);
QNU_SAME_FIELD(PluginContext, m_device.m_connectionVariant);
QNU_SAME_FIELD(PluginContext, m_device.m_portName);
QNU_SAME_FIELD(PluginContext, m_device.m_interfaceName);
QNU_SAME_FIELD(PluginContext, m_engine);
QNU_SAME_FIELD(PluginContext, m_dataManager);
QNU_SAME_FIELD(PluginContext, m_languageFolder);
QNU_SAME_FIELD(PluginContext, m_engineLock);
QNU_SAME_FIELD(PluginContext, m_restoredPassword);
QNU_SAME_FIELD(PluginContext, m_backupInProgress);

static_assert(sizeof(host::DeviceInfoBlock) == sizeof(sim::host::DeviceInfoBlock));

QNU_SAME_FIELD(ICommEngine, m_hasEntryPoints);
QNU_SAME_FIELD(ICommEngine, m_reconnectStep1);
QNU_SAME_FIELD(ICommEngine, m_reconnectStep2);
QNU_SAME_FIELD(ICommEngine, m_reconnectStep3);
QNU_SAME_FIELD(ICommEngine, m_preRestore);
QNU_SAME_FIELD(ICommEngine, m_probe);

static_assert(sizeof(host::PluginEntry) == sizeof(sim::host::PluginEntry));
QNU_SAME_FIELD(PluginEntry, m_handle1);
QNU_SAME_FIELD(PluginEntry, m_handle2);
QNU_SAME_FIELD(PluginEntry, m_name);
QNU_SAME_FIELD(PluginEntry, m_callFunction);
QNU_SAME_FIELD(PluginEntry, m_enabled);
QNU_SAME_FIELD(PluginTable, m_entries);
QNU_SAME_FIELD(PluginTable, m_count);

static_assert(sizeof(host::DataRecord) == sizeof(sim::host::DataRecord));
QNU_SAME_FIELD(DataRecord, m_size);
static_assert(sizeof(host::WorkerRecord) == sizeof(sim::host::WorkerRecord));
QNU_SAME_FIELD(WorkerRecord, m_eventHandle);
QNU_SAME_FIELD(WorkerRecord, m_kind);
QNU_SAME_FIELD(WorkerRecord, m_one);

#undef QNU_SAME_FIELD
#pragma GCC diagnostic pop
}  // namespace bridge

}  // namespace qnu::test
