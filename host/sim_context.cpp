/*
 * Builds the context record that the simulated host gives the module, with an engine lock, a
 * default language and a default connection. The setters later overwrite single parts of it.
 */
#include "sim_context.h"

#include <algorithm>
#include <cstring>

namespace qnu::sim {
namespace {

template <std::size_t N>
void CopyInto(char16_t (&field)[N], std::u16string_view text) {
    // Clearing the whole field removes leftovers of a longer text and provides the terminator: a
    // field of 4 keeps "abc" of "abcdef".
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.data(), std::min(text.size(), N - 1), field);
}

}  // namespace

SimContext::SimContext() : m_record(std::make_unique<host::PluginContext>()) {
    // Must come first, since it would wipe the lock pointer and the defaults set below.
    std::memset(m_record.get(), 0, sizeof(host::PluginContext));
    detail::InitializeEngineLock(m_lock, sizeof(m_lock));
    m_record->m_engineLock = m_lock;
    SetLanguage(0x409, u"0409");
    SetConnection(ConnectionSpec{});
}

SimContext::~SimContext() {
    detail::DestroyEngineLock(m_lock);
}

void SimContext::SetLanguage(std::int32_t id, std::u16string_view code) {
    m_record->m_languageId = id;
    CopyInto(m_record->m_languageCode, code);
}

void SimContext::SetConnection(const ConnectionSpec& connection) {
    m_record->m_interfaceType = connection.interfaceType;
    CopyInto(m_record->m_device.m_connectionKind, connection.kind);
    m_record->m_device.m_connectionVariant = connection.variant;
    CopyInto(m_record->m_device.m_portName, connection.port);
    CopyInto(m_record->m_device.m_interfaceName, connection.interfaceName);
}

void SimContext::SetLanguageFolder(std::u16string_view folder) {
    CopyInto(m_record->m_languageFolder, folder);
}

std::string SimContext::RestoredPassword() const {
    const char* text = m_record->m_restoredPassword;
    // A field without a NUL is returned whole.
    return std::string(text, std::find(text, text + sizeof m_record->m_restoredPassword, '\0'));
}

}  // namespace qnu::sim
