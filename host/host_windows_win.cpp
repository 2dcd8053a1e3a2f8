/*
 * Creates the host's three windows and answers the module's messages from settings that tests can
 * change. A window procedure finds its object through the window's user data, then records a host
 * message before answering it, so the records also show calls that got no useful answer. Settings
 * and records share one mutex, which is held only for short copies or updates and is released
 * before hooks and the router run. The engine lock is separate: it is handed to the module through
 * the context, and this code only asks whether the current thread holds it.
 */
#include "host_windows.h"

#include <algorithm>
#include <cstring>

namespace qnu::sim {
namespace {

constexpr wchar_t kMainClass[] = L"QnuSimHostMain";
constexpr wchar_t kParentClass[] = L"QnuSimHostScreen";
constexpr wchar_t kProgressClass[] = L"QnuSimHostProgress";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Under Wine without a window manager, every hidden or destroyed top-level
// window waits two seconds for a window manager's answer. Unmanaged windows
// skip that wait; the setting is read when the display driver starts, which is
// at the first window, so it is made before the first host window.
void PrepareWineDisplay() {
    // Once per process is enough, because the driver does not read the setting again for later
    // windows.
    static bool done = false;
    if (done) return;
    done = true;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports this function, so on Windows itself the registry stays untouched.
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        static const wchar_t kNo[] = L"N";
        // The size of a REG_SZ value is in bytes and includes the terminator: "N" plus its NUL is
        // 4 bytes.
        RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof kNo);
        RegCloseKey(key);
    }
}

void RegisterClasses(WNDPROC mainProc, WNDPROC progressProc) {
    // A window class belongs to the process, and registering the same name twice fails. Further
    // HostWindows objects share these classes and are told apart by each window's user data.
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Windows expects a system colour index plus one here, so that index 0 is not mistaken for a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = kMainClass;
    RegisterClassExW(&wc);

    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kParentClass;
    RegisterClassExW(&wc);

    wc.lpfnWndProc = progressProc;
    wc.lpszClassName = kProgressClass;
    RegisterClassExW(&wc);
    registered = true;
}

// Finds the object behind a window. WM_NCCREATE carries the last argument of CreateWindowExW,
// which is stored in the window's user data and read back for each later message. Messages sent
// before WM_NCCREATE, such as WM_GETMINMAXINFO, find null there, so callers must be ready to pass
// them to the default procedure.
template <typename T>
T* Self(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace

HostWindows::HostWindows(HostServices services, bool visible, int width, int height) : m_services(services) {
    InitializeCriticalSection(&m_lock);
    PrepareWineDisplay();
    RegisterClasses(&HostWindows::MainProc, &HostWindows::ProgressProc);

    RECT frame{0, 0, width, height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Width and height describe the client area, and this call grows the rectangle outwards around
    // it. With an 8 pixel border and width 820, left becomes -8 and right 828, so the window is
    // created 836 wide.
    AdjustWindowRect(&frame, style, FALSE);
    m_main = CreateWindowExW(0, kMainClass, L"Simulated host utility", style, 0, 0, frame.right - frame.left,
                             frame.bottom - frame.top, nullptr, nullptr, Instance(), this);
    // This window passes no object pointer because its class uses the default procedure.
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the controls nested inside it.
    m_parent = CreateWindowExW(WS_EX_CONTROLPARENT, kParentClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                               0, width, height, m_main, nullptr, Instance(), nullptr);
    // Created without WS_VISIBLE, so it can receive percent messages while staying hidden.
    m_progress = CreateWindowExW(WS_EX_TOOLWINDOW, kProgressClass, L"Progress", WS_POPUP, 0, 0, 200, 40, m_main,
                                 nullptr, Instance(), this);
    if (visible && m_main) {
        ShowWindow(m_main, SW_SHOWNORMAL);
        UpdateWindow(m_main);
    }
}

// Must run on the thread that created the windows, since DestroyWindow fails on any other. The
// lock is deleted last because messages handled during the teardown may still query it.
HostWindows::~HostWindows() {
    if (m_progress) DestroyWindow(m_progress);
    if (m_main) DestroyWindow(m_main);  // takes the parent with it
    PumpPending();
    DeleteCriticalSection(&m_lock);
}

// The context keeps only the address, so this object must outlive the module's use of the lock.
void HostWindows::Attach(host::PluginContext& context) { context.m_engineLock = &m_lock; }

bool HostWindows::LockHeldByCurrentThread() const {
    // OwningThread holds a thread id, not a real handle, although its type is HANDLE. Reading it
    // without entering the lock is enough for this question: other threads may change the field
    // meanwhile, but only the calling thread can put its own id there.
    return m_lock.OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())) &&
           m_lock.RecursionCount > 0;
}

// The setters take the mutex because a test may call them from another thread while the window's
// thread is answering. A change does not reach an answer whose values were already copied.
void HostWindows::SetServices(HostServices services) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services = services;
}
void HostWindows::SetWorkerState(std::int32_t state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workerState = state;
}
void HostWindows::SetProgressWindowAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressAvailable = available;
}
void HostWindows::SetReady(std::uint8_t ready) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ready = ready;
}
void HostWindows::SetStoredLogoPath(std::u16string path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_storedLogoPath = std::move(path);
}
void HostWindows::SetPluginTable(host::PluginTable* table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pluginTable = table;
}
void HostWindows::SetModuleCallRouter(std::function<std::intptr_t(std::uintptr_t, std::intptr_t)> router) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_router = std::move(router);
}
void HostWindows::SetOnRunWorker(std::function<void(const host::WorkerRecord&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onRunWorker = std::move(hook);
}
void HostWindows::SetOnReadyCheck(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onReadyCheck = std::move(hook);
}

// The null window filter takes messages for every window of the calling thread, including the
// module's. PeekMessageW also delivers messages sent from other threads, which is how a worker's
// SendMessage gets its answer during RunWorker.
void HostWindows::PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The record getters return copies, so a test can go through them while new messages arrive.
std::vector<HostWindows::Received> HostWindows::Messages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<HostWindows::Received> HostWindows::MessagesOf(std::uint32_t message) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Received> out;
    for (const auto& m : m_messages) {
        if (m.message == message) out.push_back(m);
    }
    return out;
}

std::vector<int> HostWindows::ProgressReports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> out;
    for (const auto& m : m_progressMessages) out.push_back(static_cast<int>(m.wParam));
    return out;
}

std::vector<HostWindows::Received> HostWindows::ProgressMessages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progressMessages;
}

std::vector<HostWindows::WorkerRun> HostWindows::WorkerRuns() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

int HostWindows::CloseRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeRequests;
}

// Forgets only what was received; settings, hooks and the router stay in force.
void HostWindows::ClearRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_progressMessages.clear();
    m_runs.clear();
    m_closeRequests = 0;
}

// Takes the mutex itself, and std::mutex is not recursive, so callers must not hold it. That is
// why the handlers call this first and lock afterwards.
void HostWindows::Record(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool held = LockHeldByCurrentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back({message, wParam, lParam, GetCurrentThreadId(), held});
}

LRESULT CALLBACK HostWindows::MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = Self<HostWindows>(window, message, lParam);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    // An exception must not pass through the system code that called this procedure. If a hook or
    // the router throws, the sender gets 0.
    try {
        return self->OnMainMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK HostWindows::ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = Self<HostWindows>(window, message, lParam);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->OnProgressMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT HostWindows::OnProgressMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == host::kMsgProgress) {
        const bool held = LockHeldByCurrentThread();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progressMessages.push_back({message, wParam, lParam, GetCurrentThreadId(), held});
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT HostWindows::OnMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case host::kMsgGetService: {
            Record(message, wParam, lParam);
            // Without an address to fill, the request is still recorded but answered 0.
            if (!lParam) return 0;
            HostServices services;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                services = m_services;
            }
            void* service = nullptr;
            switch (wParam) {
                case host::kServiceSpare:
                    *reinterpret_cast<std::uint32_t*>(lParam) = 0x2002;
                    return 1;
                case host::kServiceMessageBox: service = services.messageBox; break;
                case host::kServiceDocuments: service = services.documents; break;
                case host::kServiceSettings: service = services.settings; break;
                case host::kServiceCapabilities: service = services.capabilities; break;
                // An unknown code leaves the caller's pointer as it was, whereas a known code with
                // no service set stores null; both answer 0.
                default: return 0;
            }
            *reinterpret_cast<void**>(lParam) = service;
            return service ? 1 : 0;
        }
        case host::kMsgWorkerState: {
            Record(message, wParam, lParam);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (wParam) *reinterpret_cast<std::int32_t*>(wParam) = m_workerState;
            return 1;
        }
        case host::kMsgOpenProgress: {
            Record(message, wParam, lParam);
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_progressAvailable ? reinterpret_cast<LRESULT>(m_progress) : 0;
        }
        case host::kMsgRunWorker:
            Record(message, wParam, lParam);
            return RunWorker(reinterpret_cast<const host::WorkerRecord*>(wParam), lParam);
        case host::kMsgReadyCheck: {
            Record(message, wParam, lParam);
            std::function<void()> hook;
            std::uint8_t ready;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                hook = m_onReadyCheck;
                ready = m_ready;
            }
            // The hook runs without the mutex, so it may call the setters. The ready value is then
            // read again: if it was 1 and the hook calls SetReady(0), the module receives 0 in
            // this same answer.
            if (hook) {
                hook();
                std::lock_guard<std::mutex> lock(m_mutex);
                ready = m_ready;
            }
            if (lParam) *reinterpret_cast<std::uint8_t*>(lParam) = ready;
            return 1;
        }
        case host::kMsgViewShown:
        case host::kMsgRestoreDone:
        case host::kMsgRestoreFinished:
            Record(message, wParam, lParam);
            return 1;
        case host::kMsgCallModule: {
            Record(message, wParam, lParam);
            // The whole wParam is compared. 0x0241 is target 2, function 65 in the (target << 8) |
            // function form.
            if (wParam == host::kRequestStoredLogoPath) {
                std::u16string path;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    path = m_storedLogoPath;
                }
                if (lParam) {
                    auto* buffer = reinterpret_cast<char16_t*>(lParam);
                    // The caller's buffer holds 260 characters including the NUL. A path of 300 is
                    // cut to 259 with the NUL at index 259; an empty path gives an empty text,
                    // still answered as OK.
                    const std::size_t n = std::min<std::size_t>(path.size(), 259);
                    std::memcpy(buffer, path.data(), n * sizeof(char16_t));
                    buffer[n] = u'\0';
                }
                return host::kAnswerOk;
            }
            std::function<std::intptr_t(std::uintptr_t, std::intptr_t)> router;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Calling a copy outside the mutex lets the router read the records or even
                // replace itself.
                router = m_router;
            }
            return router ? router(wParam, lParam) : host::kAnswerNotSupported;
        }
        case host::kMsgGetPluginTable: {
            Record(message, wParam, lParam);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (wParam == host::kPluginTableRequest && lParam)
                *reinterpret_cast<host::PluginTable**>(lParam) = m_pluginTable;
            return 1;
        }
        case WM_CLOSE: {
            Record(message, wParam, lParam);
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_closeRequests;
            // Returning here keeps the message from DefWindowProcW, which would destroy the
            // window.
            return 0;
        }
        case WM_SIZE:
            // The first WM_SIZE can arrive while the main window is being created, before the
            // parent exists.
            if (m_parent) MoveWindow(m_parent, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Notes the state at the start, runs the hook, then pumps messages until the thread ends. It runs
// inside a message handler, so other messages are handled nested within this one. With no record
// or no thread handle it does not wait, but still stores a run.
LRESULT HostWindows::RunWorker(const host::WorkerRecord* record, std::intptr_t parameter) {
    WorkerRun run;
    run.parameter = parameter;
    run.lockHeld = LockHeldByCurrentThread();
    HANDLE thread = nullptr;
    HANDLE event = nullptr;
    if (record) {
        run.kind = record->m_kind;
        run.one = record->m_one;
        thread = record->m_threadHandle ? static_cast<HANDLE>(*record->m_threadHandle) : nullptr;
        event = record->m_eventHandle ? static_cast<HANDLE>(*record->m_eventHandle) : nullptr;
    }
    run.threadHandleGiven = thread != nullptr;
    run.eventGiven = event != nullptr;
    if (thread) run.threadPriority = GetThreadPriority(thread);
    // A zero timeout tests without waiting. On an auto-reset event, a successful test also clears
    // the signal.
    if (event) run.eventSetAtStart = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;

    std::function<void(const host::WorkerRecord&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        hook = m_onRunWorker;
    }
    // Nothing is pumped until the hook returns, so a hook that waits for a worker blocked in
    // SendMessage to this thread must pump messages itself.
    if (hook && record) hook(*record);

    // The host keeps its window responsive while the worker runs: sent
    // messages (progress, ready checks) and posted ones are handled here.
    while (thread) {
        // QS_ALLINPUT includes messages sent from other threads. Waiting on the thread alone would
        // deadlock as soon as the worker sent a progress message.
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) break;
        // Result 0 means the thread ended and 1 means input arrived; anything else, such as
        // WAIT_FAILED, ends the loop instead of spinning.
        if (r != WAIT_OBJECT_0 + 1) break;
        PumpPending();
    }
    if (event) {
        // The first successful wait clears an auto-reset event, so the second fails and the result
        // is false. A manual-reset event that is set passes both.
        run.eventStaysSet =
            WaitForSingleObject(event, 0) == WAIT_OBJECT_0 && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The run is stored only now, so a hook sees message 1125 in the records but not yet its run.
    m_runs.push_back(run);
    return 1;
}

}  // namespace qnu::sim
