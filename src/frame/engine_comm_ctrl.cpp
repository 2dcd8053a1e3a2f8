/*
 * Runs one worker thread per call under the host's engine lock and returns its exit code as the
 * result. RunWorker asks the host for its state, takes the lock, opens the progress window, and
 * hands the host a record of the thread and event. Progress comes back through
 * ModuleProgressCallback, whose user value must be the runner itself or 0; ReportProgress then
 * sends the percentage to the window and sets the event.
 */
#include "frame/engine_comm_ctrl.h"

#include "frame/frame_codes.h"
#include "platform/host_message.h"

namespace qnu::frame {
namespace {

// Holds the host's engine lock for one run; a context without a lock has none.
class EngineLockGuard {
public:
    explicit EngineLockGuard(host::PluginContext* context) noexcept
        : m_lock(context ? static_cast<CRITICAL_SECTION*>(context->m_engineLock) : nullptr) {
        if (m_lock) EnterCriticalSection(m_lock);
    }
    ~EngineLockGuard() {
        if (m_lock) LeaveCriticalSection(m_lock);
    }
    // A copy would leave the critical section a second time.
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

}  // namespace

bool HostStateAllowsWork(std::int32_t state) noexcept {
    switch (state) {
        case 0:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 33:
        case 100:
            return true;
        default:
            return false;
    }
}

CEngineCommCtrl::CEngineCommCtrl() noexcept : m_progressCallback(&CEngineCommCtrl::ModuleProgressCallback) {}

CEngineCommCtrl::~CEngineCommCtrl() = default;

void QNU_STDCALL CEngineCommCtrl::ModuleProgressCallback(int percent, std::intptr_t userValue) {
    if (auto* runner = reinterpret_cast<CEngineCommCtrl*>(userValue)) runner->ReportProgress(percent);
}

void CEngineCommCtrl::ReportProgress(int percent) noexcept {
    platform::SendHostMessage(m_progressWindow, host::kMsgProgress, static_cast<std::uintptr_t>(percent), 0);
    if (m_event) SetEvent(m_event.Get());
}

int CEngineCommCtrl::RunWorker(HWND hostWindow, host::PluginContext* context, void* parameter,
                               std::int32_t kind) noexcept {
    if (!hostWindow) return kErrNoWindow;

    // State 0 is among the allowed ones, so a host that leaves this untouched lets the work start.
    std::int32_t state = 0;
    platform::SendHostMessage(hostWindow, host::kMsgWorkerState, reinterpret_cast<std::uintptr_t>(&state), 0);
    if (!HostStateAllowsWork(state)) return kErrNotReadyInTime;

    // Held by the calling thread until return: a worker that tried to enter the same section would
    // deadlock with the wait below.
    EngineLockGuard lock(context);

    m_progressWindow =
        reinterpret_cast<HWND>(platform::SendHostMessage(hostWindow, host::kMsgOpenProgress, 0, 0));
    if (!m_progressWindow) return kErrNoWindow;

    if (!m_threadEntry) {
        m_progressWindow = nullptr;
        return kErrNoWindow;
    }
    // Created suspended so that the priority and the event are in place before the worker's first
    // progress report.
    m_thread.Reset(CreateThread(nullptr, 0, m_threadEntry, parameter, CREATE_SUSPENDED, &m_threadId));
    if (!m_thread) {
        m_progressWindow = nullptr;
        return kErrNoWindow;
    }
    SetThreadPriority(m_thread.Get(), THREAD_PRIORITY_BELOW_NORMAL);
    m_event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (m_event) ResetEvent(m_event.Get());

    // A thread created suspended has a suspend count of 1, which is what a successful resume
    // returns. On any other value the thread is ended, so that the infinite wait below can finish.
    if (ResumeThread(m_thread.Get()) != 1)
        TerminateThread(m_thread.Get(), static_cast<DWORD>(kErrWorkerThread));

    // The record points at the handle members, not at copies, and is itself a local, valid only
    // during the send.
    host::WorkerRecord record{reinterpret_cast<void**>(m_thread.AddressOf()),
                              reinterpret_cast<void**>(m_event.AddressOf()), kind, 1};
    platform::SendHostMessage(hostWindow, host::kMsgRunWorker, reinterpret_cast<std::uintptr_t>(&record),
                              reinterpret_cast<std::intptr_t>(parameter));

    // The host returns once the worker has ended; should it return early, the
    // worker must not outlive the lock or the handles it uses.
    WaitForSingleObject(m_thread.Get(), INFINITE);

    DWORD exitCode = 0;
    const int result =
        GetExitCodeThread(m_thread.Get(), &exitCode) ? static_cast<int>(exitCode) : kErrWorkerThread;
    m_thread.Reset();
    m_event.Reset();
    m_threadId = 0;
    m_progressWindow = nullptr;
    return result;
}

}  // namespace qnu::frame
