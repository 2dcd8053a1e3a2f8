/*
 * Assembles a simulated host for one printer profile and answers the module's messages from its
 * parts. A message enters through HandleMessage, either from the process-wide handler that Install
 * sets or from a real window's procedure, and the router passes it to the lambda registered for
 * its number. Results travel back through an address in lParam, while the return value tells
 * whether the request was accepted. The lambdas capture this, so routing has to end before the
 * object does, which the destructor sees to.
 */
#include "sim_host.h"

#include "platform/host_message.h"

namespace qnu::sim {
namespace {

// A value that is no window of this process; a real window replaces it on Windows.
const host::WindowHandle kFakeHostWindow =
    reinterpret_cast<host::WindowHandle>(static_cast<std::uintptr_t>(0x5150));

}  // namespace

// Members initialise in declaration order: m_profile takes the moved profile first, the others
// read it from there, and m_documents gets pointers to two documents that already exist.
SimHost::SimHost(PrinterProfile profile)
    : m_profile(std::move(profile)),
      m_printerSettings(m_profile),
      m_supplementary(m_profile),
      m_documents(&m_printerSettings, &m_supplementary),
      m_capabilities(m_profile),
      m_window(kFakeHostWindow) {
    m_context.SetDataManager(&m_dataManager);
    InstallDefaultHandlers();
}

SimHost::~SimHost() {
    Uninstall();
}

void SimHost::Install() {
    platform::SetHostMessageHandler([this](platform::WindowHandle window, std::uint32_t message,
                                           std::uintptr_t wParam, std::intptr_t lParam, bool posted) {
        return HandleMessage(window, message, wParam, lParam, posted);
    });
    m_installed = true;
}

void SimHost::Uninstall() {
    // A host that never installed itself must not clear a handler set by another one.
    if (!m_installed) return;
    platform::SetHostMessageHandler(nullptr);
    m_installed = false;
}

std::intptr_t SimHost::HandleMessage(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                     std::intptr_t lParam, bool posted) {
    return m_messages.Handle(window, message, wParam, lParam, posted);
}

void SimHost::InstallDefaultHandlers() {
    m_messages.SetHandler(host::kMsgGetService, [this](const RecordedMessage& m) -> std::intptr_t {
        if (!m.lParam) return 0;
        void* service = nullptr;
        // Each interface service is cast to its interface before it becomes a void*, since a base
        // can sit at a different address than the whole object and the receiver sees only the raw
        // pointer.
        switch (m.wParam) {
            case host::kServiceSpare:
                service = &m_spareService;
                break;
            case host::kServiceMessageBox:
                service = m_messageBoxService ? m_messageBoxService
                                              : static_cast<host::IMessageBoxService*>(&m_messageBox);
                break;
            case host::kServiceDocuments:
                service = static_cast<host::IDocumentProvider*>(&m_documents);
                break;
            case host::kServiceSettings:
                service = static_cast<host::IHostSettingsReader*>(&m_settings);
                break;
            case host::kServiceCapabilities:
                service = static_cast<host::ICapabilityReader*>(&m_capabilities);
                break;
            default:
                // An unknown code leaves the caller's variable unwritten.
                return 0;
        }
        *reinterpret_cast<void**>(m.lParam) = service;
        return 1;
    });
    m_messages.SetHandler(host::kMsgCallModule, [this](const RecordedMessage& m) {
        return m_moduleCalls.Handle(m.wParam, m.lParam);
    });
    m_messages.SetHandler(host::kMsgGetPluginTable, [this](const RecordedMessage& m) -> std::intptr_t {
        if (m.wParam != host::kPluginTableRequest || !m.lParam) return 0;
        *reinterpret_cast<std::uintptr_t*>(m.lParam) = m_plugins.Address();
        return 1;
    });
    m_messages.SetHandler(host::kMsgReadyCheck, [this](const RecordedMessage& m) -> std::intptr_t {
        if (m.lParam) *reinterpret_cast<std::uint8_t*>(m.lParam) = m_printerReady ? 1 : 0;
        return 1;
    });

    // Requests of the backup command to the host and its other modules.
    m_moduleCalls.SetRequestAnswer(host::kRequestAuthCheck, host::kAnswerNotSupported);
    m_moduleCalls.SetRequestAnswer(host::kRequestPasswordOption, host::kAnswerOk);
    m_moduleCalls.SetRequestAnswer(host::kRequestHostLogoFile, host::kAnswerNotSupported);
    // A fixed answer only; SimHostWindows replaces it with one that fills the buffer and restores
    // this one when destroyed.
    m_moduleCalls.SetRequestAnswer(host::kRequestStoredLogoPath, host::kAnswerOk);
    m_moduleCalls.SetRequestAnswer(host::kRequestPasswordRestored, host::kAnswerOk);
}

SimSibling& SimHost::AddSibling(std::u16string name, bool enabled) {
    // Held by unique_ptr so that the returned reference stays valid when the vector grows.
    auto& sibling = *m_siblings.emplace_back(std::make_unique<SimSibling>(std::move(name)));
    m_plugins.Add(sibling, enabled);
    return sibling;
}

SimSibling& SimHost::AddNetworkSibling(std::string json, std::u16string name) {
    SimSibling& sibling = AddSibling(std::move(name));
    SiblingAnswer answer = Reply(host::kAnswerOk);
    // The merge happens when the call arrives, not here; the lambda owns its copy of json, so a
    // repeated call merges the same text again.
    answer.action = [this, json = std::move(json)](std::intptr_t) { m_printerSettings.Work().Merge(json); };
    sibling.Fallback(host::kSiblingAddSettings, std::move(answer));
    return sibling;
}

}  // namespace qnu::sim
