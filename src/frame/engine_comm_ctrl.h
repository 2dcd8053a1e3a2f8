// The worker runner of a view: runs one device operation (backup, restore,
// JSON export) on a worker thread while the host shows its progress window and
// keeps its own window responsive. The host's engine lock is held for the whole
// run, so no other module talks to the printer meanwhile.
//
// Use: set the thread entry, then RunWorker on the user-interface thread; the
// worker reports progress through the callback with this object as user value.
#pragma once

#include <windows.h>

#include <cstdint>

#include "host_interface/host_interface.h"
#include "platform/winui/unique_handle.h"

namespace qnu::frame {

class CCommonFormView;

// Called on the worker thread: percent 0 to 100, user value the runner.
using ProgressCallback = void(QNU_STDCALL*)(int percent, std::intptr_t userValue);

// Host states (message 1225) in which device work may start.
bool HostStateAllowsWork(std::int32_t state) noexcept;

class CEngineCommCtrl {
public:
    CEngineCommCtrl() noexcept;
    virtual ~CEngineCommCtrl();
    CEngineCommCtrl(const CEngineCommCtrl&) = delete;
    CEngineCommCtrl& operator=(const CEngineCommCtrl&) = delete;

    void SetThreadEntry(LPTHREAD_START_ROUTINE entry) noexcept { m_threadEntry = entry; }

    // Runs the thread entry with `parameter` on a worker thread of priority
    // below normal; kind 1 restore, 2 backup or JSON export. Returns the
    // worker's exit code, or -64 (host state), -25 (no host window, progress
    // window or thread), -24 (resume failed, exit code unreadable).
    [[nodiscard]] int RunWorker(CCommonFormView* view, void* parameter, std::int32_t kind) noexcept;
    // The same with the host window and the plug-in context given.
    [[nodiscard]] int RunWorker(HWND hostWindow, host::PluginContext* context, void* parameter,
                                std::int32_t kind) noexcept;

    // Sends the percent to the progress window, then signals the event.
    void ReportProgress(int percent) noexcept;

    ProgressCallback GetProgressCallback() const noexcept { return m_progressCallback; }
    std::intptr_t GetProgressUserValue() noexcept { return reinterpret_cast<std::intptr_t>(this); }
    HWND GetProgressWindow() const noexcept { return m_progressWindow; }
    HANDLE GetEvent() const noexcept { return m_event.Get(); }

    // The module's progress callback: `userValue` is the runner.
    static void QNU_STDCALL ModuleProgressCallback(int percent, std::intptr_t userValue);

private:
    HWND m_progressWindow = nullptr;
    LPTHREAD_START_ROUTINE m_threadEntry = nullptr;
    DWORD m_threadId = 0;
    winui::UniqueKernelHandle m_thread;
    winui::UniqueKernelHandle m_event;
    ProgressCallback m_progressCallback;
};

}  // namespace qnu::frame
