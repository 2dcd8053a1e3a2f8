// The view-module protocol as qnuhost calls it: the module's eleven exports
// as function pointers, found by name in a loaded DLL (LoadModule), or taken
// from a program that has the module linked in (the tests).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "host_side.h"
#include "platform/unique_handle.h"

namespace qnu::qnuhost {

struct ModuleExports {
    sim::exports::Initialize initialize = nullptr;
    sim::exports::OneValue initializeEngine = nullptr;
    sim::exports::NoArgument finalize = nullptr;
    sim::exports::GetActiveView getActiveView = nullptr;
    sim::exports::ChangeMenuState changeMenuState = nullptr;
    sim::exports::GetPluginInfo getPluginInfo = nullptr;
    sim::exports::NoArgument readPrinterSettings = nullptr;
    sim::exports::OneValue setDefaultData = nullptr;
    sim::exports::GetDependPluginData getDependPluginData = nullptr;
    sim::exports::CallFunction callFunction = nullptr;
    sim::exports::NoArgument checkMenuState = nullptr;
};

// A loaded module: LoadLibraryW, then every export by its name (two of them
// decorated, as the module exports them). FreeLibrary at destruction.
class LoadedModule {
public:
    LoadedModule() = default;
    ~LoadedModule() = default;
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // False with why (the library does not load, or an export is missing).
    bool Load(const std::wstring& path, std::string* error);
    const ModuleExports& Exports() const { return m_exports; }
    void Unload();

private:
    struct LibraryTraits : platform::NullHandleTraits<HMODULE> {
        static void Close(HMODULE module) noexcept { FreeLibrary(module); }
    };
    platform::UniqueHandle<LibraryTraits> m_module;
    ModuleExports m_exports;
};

}  // namespace qnu::qnuhost
