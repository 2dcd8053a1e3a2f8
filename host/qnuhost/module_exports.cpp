#include "module_exports.h"

#include "platform/text.h"

namespace qnu::qnuhost {
namespace {

template <typename F>
bool Find(HMODULE module, const char* name, F& out, std::string* missing) {
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!out) {
        if (!missing->empty()) *missing += ", ";
        *missing += name;
    }
    return out != nullptr;
}

}  // namespace

LoadedModule::~LoadedModule() {
    Unload();
}

bool LoadedModule::Load(const std::wstring& path, std::string* error) {
    Unload();
    m_module = LoadLibraryW(path.c_str());
    if (!m_module) {
        *error = "cannot load " + WideToUtf8(std::u16string(path.begin(), path.end())) + " (error " +
                 std::to_string(GetLastError()) + ")";
        return false;
    }
    std::string missing;
    Find(m_module, "FORMVIEWDLL_Initialize", m_exports.initialize, &missing);
    Find(m_module, "FORMVIEWDLL_InitializeEngine", m_exports.initializeEngine, &missing);
    Find(m_module, "FORMVIEWDLL_Finalize", m_exports.finalize, &missing);
    Find(m_module, "FORMVIEWDLL_GetActiveView", m_exports.getActiveView, &missing);
    Find(m_module, "FORMVIEWDLL_ChangeMenuState", m_exports.changeMenuState, &missing);
    Find(m_module, "FORMVIEWDLL_GetPluginInfo", m_exports.getPluginInfo, &missing);
    Find(m_module, "FORMVIEWDLL_ReadPrinterSettings", m_exports.readPrinterSettings, &missing);
    Find(m_module, "FORMVIEWDLL_SetDefaltDataToPluginDataMgr", m_exports.setDefaultData, &missing);
    Find(m_module, "FORMVIEWDLL_GetDependPluginData", m_exports.getDependPluginData, &missing);
    Find(m_module, "_FORMVIEWDLL_CallFunction@8", m_exports.callFunction, &missing);
    Find(m_module, "_FORMVIEWDLL_CheckMenuState@0", m_exports.checkMenuState, &missing);
    if (!missing.empty()) {
        *error = "the module lacks the exports " + missing;
        Unload();
        return false;
    }
    return true;
}

void LoadedModule::Unload() {
    if (m_module) FreeLibrary(m_module);
    m_module = nullptr;
    m_exports = {};
}

}  // namespace qnu::qnuhost
