// The simulated host's windows (Windows build only): the host main window,
// target of every host message, and the parent window of the module's screen
// inside it, plus a progress window. They answer what the host utility
// answers, settable by tests, and record what they receive:
//
//   32868 codes 2-7  the service pointers given at construction (code 2: a spare value)
//   1225             the worker state (settable, 0 by default)
//   1124             the progress window, or 0 when switched off
//   1125             waits for the worker thread while pumping messages
//   1127             (progress window) the percent, recorded
//   1233             the ready byte (settable, 1 by default)
//   3028             recorded; answers 1
//   1524             0x0241: the stored-logo path; others: the module-call router
//   2027             the plug-in table address (settable)
//   1226, 3026       recorded
//   WM_CLOSE         recorded; the window stays
//
// It also owns the engine lock (a real critical section) whose address goes
// into the plug-in context at 0x2F80. Create it on the thread that will run the
// module's user interface; the windows belong to that thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frame/host_interface.h"

namespace qnu::sim {

struct HostServices {
    host::IMessageBoxService* messageBox = nullptr;
    host::IDocumentProvider* documents = nullptr;
    host::IHostSettingsReader* settings = nullptr;
    host::ICapabilityReader* capabilities = nullptr;
};

class HostWindows {
public:
    struct Received {
        std::uint32_t message = 0;
        std::uintptr_t wParam = 0;
        std::intptr_t lParam = 0;
        DWORD threadId = 0;
        bool lockHeld = false;  // the window's thread held the engine lock when it came
    };
    struct WorkerRun {
        std::int32_t kind = 0;
        std::int32_t one = 0;
        int threadPriority = 0;
        bool threadHandleGiven = false;
        bool eventGiven = false;
        bool eventSetAtStart = false;    // signalled when the host took over
        bool eventStaysSet = false;      // after the worker: still signalled after two waits (manual reset)
        bool lockHeld = false;
        std::intptr_t parameter = 0;
    };

    // visible: show the main window (screenshots, visibility checks).
    explicit HostWindows(HostServices services, bool visible = true, int width = 820, int height = 640);
    ~HostWindows();
    HostWindows(const HostWindows&) = delete;
    HostWindows& operator=(const HostWindows&) = delete;

    HWND MainWindow() const { return m_main; }
    HWND ScreenParent() const { return m_parent; }
    HWND ProgressWindow() const { return m_progress; }

    // Puts the engine lock into the context.
    void Attach(host::PluginContext& context);
    CRITICAL_SECTION* EngineLock() { return &m_lock; }
    // True when the calling thread holds the engine lock.
    bool LockHeldByCurrentThread() const;

    void SetServices(HostServices services);
    void SetWorkerState(std::int32_t state);
    void SetProgressWindowAvailable(bool available);
    void SetReady(std::uint8_t ready);
    void SetStoredLogoPath(std::u16string path);
    void SetPluginTable(host::PluginTable* table);
    // Answers 1524 for everything but 0x0241 (default: -9995).
    void SetModuleCallRouter(std::function<std::intptr_t(std::uintptr_t wParam, std::intptr_t lParam)> router);
    // Runs inside 1125 before the wait (the worker is already resumed).
    void SetOnRunWorker(std::function<void(const host::WorkerRecord&)> hook);
    // Runs inside 1233 on the window's thread.
    void SetOnReadyCheck(std::function<void()> hook);

    // Dispatches whatever is queued for this thread (posted WM_CLOSE, paints).
    static void PumpPending();

    std::vector<Received> Messages() const;
    std::vector<Received> MessagesOf(std::uint32_t message) const;
    std::vector<int> ProgressReports() const;
    std::vector<Received> ProgressMessages() const;
    std::vector<WorkerRun> WorkerRuns() const;
    int CloseRequests() const;
    void ClearRecords();

private:
    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT OnMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT RunWorker(const host::WorkerRecord* record, std::intptr_t parameter);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_main = nullptr;
    HWND m_parent = nullptr;
    HWND m_progress = nullptr;
    CRITICAL_SECTION m_lock;

    mutable std::mutex m_mutex;
    HostServices m_services;
    std::int32_t m_workerState = 0;
    bool m_progressAvailable = true;
    std::uint8_t m_ready = 1;
    std::u16string m_storedLogoPath;
    host::PluginTable* m_pluginTable = nullptr;
    std::function<std::intptr_t(std::uintptr_t, std::intptr_t)> m_router;
    std::function<void(const host::WorkerRecord&)> m_onRunWorker;
    std::function<void()> m_onReadyCheck;

    std::vector<Received> m_messages;
    std::vector<Received> m_progressMessages;
    std::vector<WorkerRun> m_runs;
    int m_closeRequests = 0;
};

}  // namespace qnu::sim
