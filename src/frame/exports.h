// The host's view-module protocol: the exports of QNUBackupRestore.dll, all
// with the standard calling convention (the callee removes the arguments).
// The .def file gives their export names: CallFunction and CheckMenuState under
// their decorated names (_FORMVIEWDLL_CallFunction@8, _FORMVIEWDLL_CheckMenuState@0),
// the others plain.
//
// Order of use: GetPluginInfo, InitializeEngine, SetDefaltDataToPluginDataMgr,
// GetDependPluginData and CallFunction answer at once; the view exports need
// Initialize first. Then ChangeMenuState 2 (show), 3 (focus), 1 (leave) any
// number of times, and Finalize before the library is unloaded.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host_interface/host_interface.h"

extern "C" {
// 0; -3 already initialized; a non-zero PrepareInitialize result; -1 not ready.
int QNU_STDCALL FORMVIEWDLL_Initialize(HWND hostWindow, HWND parentWindow, void* context) noexcept;
// 0; -1 not ready. The value is ignored.
int QNU_STDCALL FORMVIEWDLL_InitializeEngine(std::int32_t value) noexcept;
// 0; -2 not initialized; 0 not ready.
int QNU_STDCALL FORMVIEWDLL_Finalize() noexcept;
// The active view object; null when not ready or there is none.
void* QNU_STDCALL FORMVIEWDLL_GetActiveView() noexcept;
// 2 show, 3 focus, 1 leave (see the controller); -1 not ready, no active view
// or another type.
int QNU_STDCALL FORMVIEWDLL_ChangeMenuState(int type) noexcept;
// 0 with the 12-byte record filled (plug-in id, version, reserved); -6 null
// record; -1 not ready.
int QNU_STDCALL FORMVIEWDLL_GetPluginInfo(void* record) noexcept;
// The last view's answer, 1 without views; -1 not ready.
int QNU_STDCALL FORMVIEWDLL_ReadPrinterSettings() noexcept;
int QNU_STDCALL FORMVIEWDLL_SetDefaltDataToPluginDataMgr(std::intptr_t value) noexcept;
int QNU_STDCALL FORMVIEWDLL_GetDependPluginData(std::intptr_t value, std::uint32_t* out) noexcept;
// 1 for code 6, -9995 otherwise; 0 not ready.
int QNU_STDCALL FORMVIEWDLL_CallFunction(int code, std::intptr_t argument) noexcept;
// The last view's CheckMenuState; 0 not ready.
int QNU_STDCALL FORMVIEWDLL_CheckMenuState() noexcept;
}

// For GetProcAddress.
namespace qnu::frame {
using InitializeFunction = int(QNU_STDCALL*)(HWND, HWND, void*);
using InitializeEngineFunction = int(QNU_STDCALL*)(std::int32_t);
using NoArgumentFunction = int(QNU_STDCALL*)();
using GetActiveViewFunction = void*(QNU_STDCALL*)();
using IntArgumentFunction = int(QNU_STDCALL*)(int);
using GetPluginInfoFunction = int(QNU_STDCALL*)(void*);
using SetDefaultDataFunction = int(QNU_STDCALL*)(std::intptr_t);
using GetDependPluginDataFunction = int(QNU_STDCALL*)(std::intptr_t, std::uint32_t*);
using CallFunctionFunction = int(QNU_STDCALL*)(int, std::intptr_t);
}  // namespace qnu::frame
