// SimHost: our stand-in for the host utility, as one object a test (or the
// demo host) creates. It owns the plug-in context record, the documents, the
// service objects, the plug-in data manager, the plug-in table with its
// sibling modules and the message router, all set up for one printer profile,
// and answers the host messages the module sends:
//   32868  service codes 2, 3, 5, 7 (message box, settings, capabilities) and 4 (documents)
//   1524   module calls (SimModuleCalls: host sources 211/104/19 and requests)
//   2027   the plug-in table's address (a pointer-sized value; 32 bits on i686)
//   1233   printer ready (the byte is set to 1 unless SetPrinterReady(false))
// Every message is recorded (Messages().Recorded()).
//
// Extension points, for the parts of the host that come later:
// - Messages().SetHandler(number, handler) adds or replaces the answer to any
//   message (worker start 1225/1124/1125, progress 1127, 1226, 3026, 3028, …).
// - Context().SetEngine(engine) plugs a communication engine (the printer model).
// - Window()/SetWindow(): the host window handle the module is given; a real
//   window on Windows forwards its messages to HandleMessage().
// - Install() routes the module's host messages of this process here
//   (platform::SetHostMessageHandler); a module loaded as a DLL has its own
//   platform layer and needs the real window instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host_side.h"
#include "sim_context.h"
#include "sim_documents.h"
#include "sim_messages.h"
#include "sim_plugins.h"
#include "sim_profiles.h"
#include "sim_services.h"

namespace qnu::sim {

class SimHost {
public:
    explicit SimHost(PrinterProfile profile = MakeProfile("QN-P40VI"));
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    // Routes platform::SendHostMessage/PostHostMessage of this process here
    // until Uninstall (or destruction).
    void Install();
    void Uninstall();
    std::intptr_t HandleMessage(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam, bool posted);

    host::WindowHandle Window() const { return m_window; }
    void SetWindow(host::WindowHandle window) { m_window = window; }

    const PrinterProfile& Profile() const { return m_profile; }
    SimContext& Context() { return m_context; }
    host::PluginContext* ContextRecord() { return &m_context.Record(); }

    SimPrinterSettingsDocument& PrinterSettings() { return m_printerSettings; }
    SimSupplementaryDocument& Supplementary() { return m_supplementary; }
    SimDocumentProvider& Documents() { return m_documents; }
    SimMessageBox& MessageBox() { return m_messageBox; }
    // The message box service handed out instead of MessageBox() (a host with
    // boxes of its own); nullptr goes back to MessageBox().
    void SetMessageBoxService(host::IMessageBoxService* service) { m_messageBoxService = service; }
    SimSettingsReader& Settings() { return m_settings; }
    SimCapabilityReader& Capabilities() { return m_capabilities; }
    SimDataManager& DataManager() { return m_dataManager; }
    SimPluginTable& Plugins() { return m_plugins; }
    SimModuleCalls& ModuleCalls() { return m_moduleCalls; }
    SimMessages& Messages() { return m_messages; }

    // A sibling module owned by the host and appended to the plug-in table.
    SimSibling& AddSibling(std::u16string name, bool enabled = true);
    // A sibling that adds `json`'s members to the work accessor on code 16
    // (the network settings a backup frames as a JSON settings command).
    SimSibling& AddNetworkSibling(std::string json, std::u16string name = u"QNUNetwork.dll");

    void SetPrinterReady(bool ready) { m_printerReady = ready; }

private:
    void InstallDefaultHandlers();

    PrinterProfile m_profile;
    SimContext m_context;
    SimPrinterSettingsDocument m_printerSettings;
    SimSupplementaryDocument m_supplementary;
    SimDocumentProvider m_documents;
    SimMessageBox m_messageBox;
    host::IMessageBoxService* m_messageBoxService = nullptr;
    SimSettingsReader m_settings;
    SimCapabilityReader m_capabilities;
    SimDataManager m_dataManager;
    SimPluginTable m_plugins;
    std::vector<std::unique_ptr<SimSibling>> m_siblings;
    SimModuleCalls m_moduleCalls;
    SimMessages m_messages;
    host::WindowHandle m_window;
    std::uint32_t m_spareService = 0;
    bool m_installed = false;
    bool m_printerReady = true;
};

}  // namespace qnu::sim
