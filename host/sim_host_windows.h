// The simulated host's real windows (Windows build only): the host main
// window, target of every host message, the parent window of the module's
// screen inside it, and the host's progress window. The main window hands the
// host messages to SimHost::HandleMessage (recorded there with the rest);
// this class adds the answers that need windows and threads:
//
//   1225      the worker state (settable, 0 by default)
//   1124      the progress window, or 0 when switched off
//   1125      waits for the worker thread while it pumps messages, so the
//             worker's progress (1127) and ready checks (1233) are answered
//   1127      (to the progress window) recorded with the percent
//   3028, 1226, 3026   answered 1
//   WM_CLOSE  recorded (CloseRequests); the window stays
//   1524 0x0241        the stored-logo path (SetStoredLogoPath)
// and what SimHost answers already: 32868 codes 2-7, 1233 (SetPrinterReady),
// 2027 and the other module calls.
//
// The engine lock is the one of SimHost's context record (offset 0x2F80), a
// real critical section. Create the windows on the thread that runs the
// module's user interface; they belong to that thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host_side.h"
#include "sim_host.h"

namespace qnu::sim {

class SimHostWindows {
public:
    struct Delivery {
        std::uint32_t message = 0;
        std::uintptr_t wParam = 0;
        DWORD threadId = 0;
        bool lockHeld = false;  // the window's thread held the engine lock
    };
    struct WorkerRun {
        std::int32_t kind = 0;
        std::int32_t one = 0;
        std::intptr_t parameter = 0;
        int threadPriority = 0;
        bool threadHandleGiven = false;
        bool eventGiven = false;
        bool eventStaysSet = false;  // still signalled after two waits once the worker ended
        bool lockHeld = false;
    };

    // visible: show the main window (screenshots, visibility of the screen).
    explicit SimHostWindows(SimHost& host, bool visible = true, int width = 820, int height = 640);
    ~SimHostWindows();
    SimHostWindows(const SimHostWindows&) = delete;
    SimHostWindows& operator=(const SimHostWindows&) = delete;

    HWND MainWindow() const { return m_main; }
    HWND ScreenParent() const { return m_parent; }
    HWND ProgressWindow() const { return m_progress; }
    CRITICAL_SECTION* EngineLock() const;
    // True when the calling thread holds the engine lock.
    bool LockHeldByCurrentThread() const;

    void SetWorkerState(std::int32_t state);
    void SetProgressWindowAvailable(bool available);
    void SetStoredLogoPath(std::u16string path);
    // Runs inside 1125 before the wait (the worker is already resumed).
    void SetOnRunWorker(std::function<void(const host::WorkerRecord&)> hook);

    // Dispatches what is queued for this thread (posted messages, paints).
    static void PumpPending();

    // 1124, 1125 and 1127 as they arrived, with the lock state.
    std::vector<Delivery> Deliveries(std::uint32_t message) const;
    std::vector<int> ProgressReports() const;
    std::vector<WorkerRun> WorkerRuns() const;
    int CloseRequests() const;
    void ClearRecords();

    // What the screen shows of the main window's client area: rows top-down,
    // 3 bytes (R, G, B) per pixel; empty when it cannot be read.
    struct Screenshot {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
    };
    Screenshot Capture() const;
    // The width x height pixels at (x, y) of `source`, in the same form; `shot`
    // is filled whenever a bitmap could be made, and false means the copy failed.
    static bool CopyPixels(HDC source, int x, int y, int width, int height, Screenshot& shot);

private:
    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    LRESULT OnMain(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    std::intptr_t RunWorker(const host::WorkerRecord* record, std::intptr_t parameter);
    void Note(std::uint32_t message, std::uintptr_t wParam);
    void InstallHandlers();

    SimHost& m_host;
    HWND m_main = nullptr;
    HWND m_parent = nullptr;
    HWND m_progress = nullptr;

    mutable std::mutex m_mutex;
    std::int32_t m_workerState = 0;
    bool m_progressAvailable = true;
    std::u16string m_storedLogoPath;
    std::function<void(const host::WorkerRecord&)> m_onRunWorker;
    std::vector<Delivery> m_deliveries;
    std::vector<WorkerRun> m_runs;
    int m_closeRequests = 0;
};

}  // namespace qnu::sim
