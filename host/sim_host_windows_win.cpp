/*
 * Puts real Win32 windows in front of the simulated host: a main window, a child screen inside it
 * and a progress popup. The window procedures find their object through the window's user data and
 * pass host messages on to SimHost, while the handlers installed in its router answer from values
 * scripted through the setters. Running a worker pumps messages until its thread ends, so other
 * handlers can run before that call returns. Scripted values and records share m_mutex, which is
 * not held during the worker hook or the wait.
 */
#include "sim_host_windows.h"

#include <algorithm>
#include <cstring>

namespace qnu::sim {
namespace {

constexpr wchar_t kMainClass[] = L"QnuSimHostMain";
constexpr wchar_t kParentClass[] = L"QnuSimHostScreen";
constexpr wchar_t kProgressClass[] = L"QnuSimHostProgress";

HINSTANCE Instance() {
    return GetModuleHandleW(nullptr);
}

// One structure serves three registrations, with just the procedure and name changed in between,
// so cursor and background are common to all. The static flag keeps later objects from registering
// names that already exist; the procedures given first stay in use.
void RegisterClasses(WNDPROC mainProc, WNDPROC progressProc) {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // Windows expects a system colour index plus one here, so that index 0 can be told from a null
    // brush.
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

// WM_NCCREATE carries the last argument of CreateWindowExW, which is stored so that later messages
// find it. A message that arrives earlier, such as WM_GETMINMAXINFO, yields null, so callers must
// check. T must be the type whose pointer was passed at creation.
template <typename T>
T* Self(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// WM_CLOSE belongs here because DefWindowProcW would answer it by destroying the window. Progress
// messages are absent, as ProgressProc takes those itself.
bool IsHostMessage(UINT message) {
    switch (message) {
        case host::kMsgGetService:
        case host::kMsgCallModule:
        case host::kMsgWorkerState:
        case host::kMsgOpenProgress:
        case host::kMsgRunWorker:
        case host::kMsgReadyCheck:
        case host::kMsgRestoreDone:
        case host::kMsgRestoreFinished:
        case host::kMsgViewShown:
        case host::kMsgGetPluginTable:
        case WM_CLOSE:
            return true;
        default:
            return false;
    }
}

// Must list each message InstallHandlers sets: the destructor removes handlers by this list, and
// one left behind could still use the destroyed object.
constexpr std::uint32_t kHandled[] = {host::kMsgWorkerState,
                                      host::kMsgOpenProgress,
                                      host::kMsgRunWorker,
                                      host::kMsgViewShown,
                                      host::kMsgRestoreDone,
                                      host::kMsgRestoreFinished,
                                      WM_CLOSE};

// Minimized when whoever started the host asked so (a fleet starts its
// printers' hosts minimized), else shown: a hidden screen could not be used.
// Read here, as not every system applies the request to SW_SHOWDEFAULT.
int StartupShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    // Without this flag wShowWindow carries no request and must not be read.
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
    switch (startup.wShowWindow) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            return startup.wShowWindow;
        default:
            return SW_SHOWNORMAL;
    }
}

}  // namespace

SimHostWindows::SimHostWindows(SimHost& host, bool visible, int width, int height) : m_host(host) {
    RegisterClasses(&SimHostWindows::MainProc, &SimHostWindows::ProgressProc);

    // Width and height mean the client area. With borders of 8 and a caption of 31, for example,
    // 800 x 600 becomes {-8, -31, 808, 608}, so the window is created 816 x 639.
    RECT frame{0, 0, width, height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&frame, style, FALSE);
    m_main = CreateWindowExW(0, kMainClass, L"QN Printer Utility (simulated host)", style, 0, 0,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, Instance(),
                             this);
    // No object pointer is passed, since this class runs on DefWindowProcW alone and OnMain does
    // the resizing.
    m_parent =
        CreateWindowExW(WS_EX_CONTROLPARENT, kParentClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                        width, height, m_main, nullptr, Instance(), nullptr);
    m_progress = CreateWindowExW(WS_EX_TOOLWINDOW, kProgressClass, L"Progress", WS_POPUP, 0, 0, 200, 40,
                                 m_main, nullptr, Instance(), this);
    m_host.SetWindow(m_main);
    InstallHandlers();
    // Shown last, so that messages caused by showing already find the handlers and the child
    // screen.
    if (visible && m_main) {
        ShowWindow(m_main, StartupShowCommand());
        UpdateWindow(m_main);
    }
}

// Must run on the thread that created the windows, because DestroyWindow fails on another. The
// handlers capture this object and go first, so that messages sent during destruction no longer
// reach them.
SimHostWindows::~SimHostWindows() {
    for (std::uint32_t message : kHandled) m_host.Messages().SetHandler(message, nullptr);
    // Swaps the capturing handler for a fixed answer, so the request still succeeds but no longer
    // writes a path.
    m_host.ModuleCalls().SetRequestAnswer(host::kRequestStoredLogoPath, host::kAnswerOk);
    if (m_progress) DestroyWindow(m_progress);
    if (m_main) DestroyWindow(m_main);  // takes the parent and anything in it along
    PumpPending();
}

void SimHostWindows::InstallHandlers() {
    SimMessages& messages = m_host.Messages();
    messages.SetHandler(host::kMsgWorkerState, [this](const RecordedMessage& m) -> std::intptr_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m.wParam) *reinterpret_cast<std::int32_t*>(m.wParam) = m_workerState;
        return 1;
    });
    messages.SetHandler(host::kMsgOpenProgress, [this](const RecordedMessage& m) -> std::intptr_t {
        // Note locks m_mutex itself and the mutex is not recursive, so it has to finish before the
        // lock below is taken.
        Note(m.message, m.wParam);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_progressAvailable ? reinterpret_cast<std::intptr_t>(m_progress) : 0;
    });
    messages.SetHandler(host::kMsgRunWorker, [this](const RecordedMessage& m) {
        Note(m.message, m.wParam);
        return RunWorker(reinterpret_cast<const host::WorkerRecord*>(m.wParam), m.lParam);
    });
    for (std::uint32_t message : {host::kMsgViewShown, host::kMsgRestoreDone, host::kMsgRestoreFinished})
        messages.SetHandler(message, [](const RecordedMessage&) -> std::intptr_t { return 1; });
    // Counting without destroying keeps the window open, so a close request can be observed and
    // the host used further.
    messages.SetHandler(WM_CLOSE, [this](const RecordedMessage&) -> std::intptr_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_closeRequests;
        return 0;
    });
    m_host.ModuleCalls().SetRequest(
        host::kRequestStoredLogoPath, [this](std::intptr_t lParam) -> std::intptr_t {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (lParam) {
                auto* buffer = reinterpret_cast<char16_t*>(lParam);
                // The caller's buffer must hold 260 characters: a path of 300 is cut to 259 and
                // the terminator goes to index 259.
                const std::size_t n = std::min<std::size_t>(m_storedLogoPath.size(), 259);
                std::memcpy(buffer, m_storedLogoPath.data(), n * sizeof(char16_t));
                buffer[n] = u'\0';
            }
            return host::kAnswerOk;
        });
}

CRITICAL_SECTION* SimHostWindows::EngineLock() const {
    return static_cast<CRITICAL_SECTION*>(m_host.ContextRecord()->m_engineLock);
}

// OwningThread holds a thread id in a HANDLE field, hence the cast of the current id. Trying to
// enter the lock would not answer the question, since that also succeeds when it is free. No other
// thread can make this one the owner or release its hold, so the result holds for the caller.
bool SimHostWindows::LockHeldByCurrentThread() const {
    const CRITICAL_SECTION* lock = EngineLock();
    return lock &&
           lock->OwningThread == reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())) &&
           lock->RecursionCount > 0;
}

void SimHostWindows::SetWorkerState(std::int32_t state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workerState = state;
}
void SimHostWindows::SetProgressWindowAvailable(bool available) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressAvailable = available;
}
void SimHostWindows::SetStoredLogoPath(std::u16string path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_storedLogoPath = std::move(path);
}
void SimHostWindows::SetOnRunWorker(std::function<void(const host::WorkerRecord&)> hook) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onRunWorker = std::move(hook);
}

// Returns as soon as the calling thread's queue is empty; PeekMessageW also delivers messages sent
// from other threads.
void SimHostWindows::PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::vector<SimHostWindows::Delivery> SimHostWindows::Deliveries(std::uint32_t message) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Delivery> out;
    for (const auto& d : m_deliveries) {
        if (d.message == message) out.push_back(d);
    }
    return out;
}

std::vector<int> SimHostWindows::ProgressReports() const {
    std::vector<int> out;
    // Deliveries takes the lock and returns a copy, so locking here as well would deadlock.
    for (const auto& d : Deliveries(host::kMsgProgress)) out.push_back(static_cast<int>(d.wParam));
    return out;
}

std::vector<SimHostWindows::WorkerRun> SimHostWindows::WorkerRuns() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runs;
}

int SimHostWindows::CloseRequests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeRequests;
}

// Clears records alone; the worker state, logo path, progress availability and hook stay as
// scripted.
void SimHostWindows::ClearRecords() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deliveries.clear();
    m_runs.clear();
    m_closeRequests = 0;
}

// Thread id and lock state are those of the receiving thread, which for a message sent across
// threads is not the sender.
void SimHostWindows::Note(std::uint32_t message, std::uintptr_t wParam) {
    const bool held = LockHeldByCurrentThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deliveries.push_back({message, wParam, GetCurrentThreadId(), held});
}

// Exceptions must not travel through Windows' own frames, so they end here and the message is
// answered with 0.
LRESULT CALLBACK SimHostWindows::MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    auto* self = Self<SimHostWindows>(window, message, lParam);
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->OnMain(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK SimHostWindows::ProgressProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept {
    auto* self = Self<SimHostWindows>(window, message, lParam);
    if (!self || message != host::kMsgProgress) return DefWindowProcW(window, message, wParam, lParam);
    try {
        self->Note(message, wParam);
        // The host's answer is dropped: a progress message gets 1 whatever happens, even after an
        // exception.
        self->m_host.HandleMessage(window, message, wParam, lParam, false);
    } catch (...) {
    }
    return 1;
}

LRESULT SimHostWindows::OnMain(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsHostMessage(message)) return m_host.HandleMessage(window, message, wParam, lParam, false);
    // WM_SIZE can arrive before the child exists, hence the check. lParam packs the new client
    // width in its low word and the height in its high word.
    if (message == WM_SIZE && m_parent) {
        MoveWindow(m_parent, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::intptr_t SimHostWindows::RunWorker(const host::WorkerRecord* record, std::intptr_t parameter) {
    WorkerRun run;
    run.parameter = parameter;
    run.lockHeld = LockHeldByCurrentThread();
    HANDLE thread = nullptr;
    HANDLE event = nullptr;
    if (record) {
        run.kind = record->m_kind;
        run.one = record->m_one;
        // The record holds the address of a handle, so both the address and the handle behind it
        // may be null; either way no thread is waited for.
        if (record->m_threadHandle) thread = static_cast<HANDLE>(*record->m_threadHandle);
        if (record->m_eventHandle) event = static_cast<HANDLE>(*record->m_eventHandle);
    }
    run.threadHandleGiven = thread != nullptr;
    run.eventGiven = event != nullptr;
    if (thread) run.threadPriority = GetThreadPriority(thread);

    std::function<void(const host::WorkerRecord&)> hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied out so that the hook runs unlocked and may call the setters or record readers.
        hook = m_onRunWorker;
    }
    if (hook && record) hook(*record);

    // The host stays responsive while the worker runs: the worker's sent
    // messages (progress, ready checks, message boxes) and posted ones are
    // handled here.
    while (thread) {
        const DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
        // WAIT_OBJECT_0 means the thread ended and WAIT_OBJECT_0 + 1 that messages are waiting.
        // Anything else, including a failed wait, ends the loop too.
        if (r != WAIT_OBJECT_0 + 1) break;
        PumpPending();
    }
    if (event) {
        // The first wait resets an auto-reset event, so the second times out and the result is
        // false. A set manual-reset event passes both.
        run.eventStaysSet =
            WaitForSingleObject(event, 0) == WAIT_OBJECT_0 && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored after the wait, so a run shows up in WorkerRuns once its worker has ended.
    m_runs.push_back(run);
    return 1;
}

SimHostWindows::Screenshot SimHostWindows::Capture() const {
    Screenshot shot;
    if (!m_main) return shot;
    // Capturing shows a hidden window and raises it, then forces the painting to finish before the
    // pixels are read.
    SetWindowPos(m_main, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(m_main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpPending();
    GdiFlush();
    RECT client{};
    GetClientRect(m_main, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A minimized window has an empty client area and gives an empty shot.
    if (width <= 0 || height <= 0) return shot;

    // The window's own pixels, children included (not the screen's, where
    // another program's window could lie on top).
    HDC windowDc = GetDCEx(m_main, nullptr, DCX_CACHE);
    (void)CopyPixels(windowDc, 0, 0, width, height, shot);
    ReleaseDC(m_main, windowDc);
    return shot;
}

// The shot is filled whenever the bitmap could be created; the return value tells whether the copy
// into it succeeded.
bool SimHostWindows::CopyPixels(HDC source, int x, int y, int width, int height, Screenshot& shot) {
    HDC memoryDc = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits per pixel the rows need no padding, so the loop can treat the bitmap as one run
    // of pixels.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        copied = BitBlt(memoryDc, 0, 0, width, height, source, x, y, SRCCOPY) != 0;
        // GDI may batch drawing calls, so they must be flushed before the bitmap's memory is read
        // directly.
        GdiFlush();
        // A bitmap still selected into a device context cannot be deleted.
        SelectObject(memoryDc, old);
        shot.width = width;
        shot.height = height;
        shot.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        const auto* bgra = static_cast<const std::uint8_t*>(bits);
        for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
            // Turns blue-green-red order into RGB and drops the fourth byte: pixel 1 is read from
            // bytes 4 to 6 and written to 3 to 5.
            shot.rgb[i * 3 + 0] = bgra[i * 4 + 2];
            shot.rgb[i * 3 + 1] = bgra[i * 4 + 1];
            shot.rgb[i * 3 + 2] = bgra[i * 4 + 0];
        }
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memoryDc);
    return copied;
}

}  // namespace qnu::sim
