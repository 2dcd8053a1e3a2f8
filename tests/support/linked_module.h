// The module linked into a test program, as the host's table of its entry
// points: what qnuhost gets from the DLL by name, taken from the linked exports.
#pragma once

#include "frame/exports.h"
#include "module_exports.h"

namespace qnu::test {

inline qnuhost::ModuleExports LinkedModule() {
    qnuhost::ModuleExports e;
    // The host declares the context pointer as its own record; the module takes an address.
    e.initialize = reinterpret_cast<sim::exports::Initialize>(&FORMVIEWDLL_Initialize);
    e.initializeEngine = &FORMVIEWDLL_InitializeEngine;
    e.finalize = &FORMVIEWDLL_Finalize;
    e.getActiveView = &FORMVIEWDLL_GetActiveView;
    e.changeMenuState = &FORMVIEWDLL_ChangeMenuState;
    e.getPluginInfo = &FORMVIEWDLL_GetPluginInfo;
    e.readPrinterSettings = &FORMVIEWDLL_ReadPrinterSettings;
    e.setDefaultData = &FORMVIEWDLL_SetDefaltDataToPluginDataMgr;
    e.getDependPluginData = &FORMVIEWDLL_GetDependPluginData;
    e.callFunction = &FORMVIEWDLL_CallFunction;
    e.checkMenuState = &FORMVIEWDLL_CheckMenuState;
    return e;
}

}  // namespace qnu::test
