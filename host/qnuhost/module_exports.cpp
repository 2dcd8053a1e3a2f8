/*
 * Fills a table of function pointers from a view-module DLL and ties its lifetime to the library
 * handle. Load starts from an empty state, looks up each export through Find, which gathers the
 * names it cannot resolve, and keeps the module only when none is missing. Pointers taken from
 * Exports are good until the next Load or Unload.
 */
#include "module_exports.h"

#include "platform/text.h"

namespace qnu::qnuhost {
namespace {

template <typename F>
bool Find(HMODULE module, const char* name, F& out, std::string* missing) {
    // The step through void* avoids compiler warnings about casts between unrelated function
    // types.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!out) {
        if (!missing->empty()) *missing += ", ";
        *missing += name;
    }
    return out != nullptr;
}

}  // namespace

bool LoadedModule::Load(const std::wstring& path, std::string* error) {
    Unload();
    m_module.Reset(LoadLibraryW(path.c_str()));
    if (!m_module) {
        *error = "cannot load " + WideToUtf8(std::u16string(path.begin(), path.end())) + " (error " +
                 std::to_string(GetLastError()) + ")";
        return false;
    }
    std::string missing;
    const HMODULE module = m_module.Get();
    // The results are ignored here so that one error can list all missing names.
    Find(module, "FORMVIEWDLL_Initialize", m_exports.initialize, &missing);
    Find(module, "FORMVIEWDLL_InitializeEngine", m_exports.initializeEngine, &missing);
    Find(module, "FORMVIEWDLL_Finalize", m_exports.finalize, &missing);
    Find(module, "FORMVIEWDLL_GetActiveView", m_exports.getActiveView, &missing);
    Find(module, "FORMVIEWDLL_ChangeMenuState", m_exports.changeMenuState, &missing);
    Find(module, "FORMVIEWDLL_GetPluginInfo", m_exports.getPluginInfo, &missing);
    Find(module, "FORMVIEWDLL_ReadPrinterSettings", m_exports.readPrinterSettings, &missing);
    // GetProcAddress matches names exactly, so these strings must keep the module's spelling.
    Find(module, "FORMVIEWDLL_SetDefaltDataToPluginDataMgr", m_exports.setDefaultData, &missing);
    Find(module, "FORMVIEWDLL_GetDependPluginData", m_exports.getDependPluginData, &missing);
    Find(module, "_FORMVIEWDLL_CallFunction@8", m_exports.callFunction, &missing);
    Find(module, "_FORMVIEWDLL_CheckMenuState@0", m_exports.checkMenuState, &missing);
    if (!missing.empty()) {
        *error = "the module lacks the exports " + missing;
        Unload();
        return false;
    }
    return true;
}

void LoadedModule::Unload() {
    // Pointers go first, so none outlasts the library.
    m_exports = {};
    m_module.Reset();
}

}  // namespace qnu::qnuhost
