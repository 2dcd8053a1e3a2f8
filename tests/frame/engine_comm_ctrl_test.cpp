// The worker runner against the simulated host's real windows: which host
// states let work start, the engine lock around the run, the worker thread's
// priority, progress reaching the progress window and the manual-reset event.
#include <gtest/gtest.h>

#include <thread>

#include "frame/engine_comm_ctrl.h"
#include "frame/frame_codes.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/host_bridge.h"

namespace qnu::frame {
namespace {

// The job sits on the test's stack and the worker gets its address, so the run must end before the
// job does. It does, because Run returns the exit code the worker leaves.
struct WorkerJob {
    CEngineCommCtrl* runner = nullptr;
    HANDLE gate = nullptr;  // the worker waits for it before reporting
    std::vector<int> percents;
    DWORD exitCode = kSuccess;
};

// The wait on the gate is capped at ten seconds and its result is ignored, so a gate that stays
// shut delays the reports instead of hanging the test.
DWORD WINAPI ReportingWorker(void* parameter) {
    auto* job = static_cast<WorkerJob*>(parameter);
    if (job->gate) WaitForSingleObject(job->gate, 10000);
    for (int p : job->percents) {
        // The callback is static, so the number from GetProgressUserValue is the worker's only
        // link from a report back to its runner.
        CEngineCommCtrl::ModuleProgressCallback(p, job->runner->GetProgressUserValue());
    }
    return job->exitCode;
}

class RunWorkerTest : public testing::Test {
protected:
    // m_windows is built from m_sim, so m_sim has to stay declared before it.
    RunWorkerTest() : m_windows(m_sim) { m_runner.SetThreadEntry(&ReportingWorker); }

    // Fills in job.runner, so a test sets only the gate, percents and exit code it cares about.
    int Run(WorkerJob& job, std::int32_t kind = host::kWorkerBackup) {
        job.runner = &m_runner;
        return m_runner.RunWorker(m_windows.MainWindow(), qnu::test::AsModule(m_sim.ContextRecord()), &job, kind);
    }

    sim::SimHost m_sim;
    sim::SimHostWindows m_windows;
    CEngineCommCtrl m_runner;
};

TEST_F(RunWorkerTest, AllowedStatesRunTheWorkerUnderTheLock) {
    // With the forbidden states tested further down, this list pins the edges: 16 is refused and
    // 17 allowed, 21 allowed and 22 refused, 32 refused and 33 allowed.
    for (std::int32_t state : {0, 17, 18, 19, 20, 21, 33, 100}) {
        SCOPED_TRACE(state);
        // All rounds share one host and one runner, so old records must go or the checks for
        // exactly one run would fail from the second state on.
        m_windows.ClearRecords();
        m_sim.Messages().ClearRecorded();
        m_windows.SetWorkerState(state);
        WorkerJob job;
        job.percents = {0, 40, 100};
        job.exitCode = 3;
        EXPECT_EQ(Run(job, host::kWorkerRestore), 3);

        const auto runs = m_windows.WorkerRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].kind, host::kWorkerRestore);
        EXPECT_EQ(runs[0].one, 1);
        EXPECT_EQ(runs[0].parameter, reinterpret_cast<std::intptr_t>(&job));
        EXPECT_TRUE(runs[0].threadHandleGiven);
        EXPECT_EQ(runs[0].threadPriority, THREAD_PRIORITY_BELOW_NORMAL);
        EXPECT_TRUE(runs[0].lockHeld);
        EXPECT_TRUE(runs[0].eventStaysSet);  // manual reset: a wait does not consume it

        EXPECT_EQ(m_windows.ProgressReports(), (std::vector<int>{0, 40, 100}));
        for (const auto& m : m_windows.Deliveries(host::kMsgProgress)) EXPECT_TRUE(m.lockHeld);
        const auto opens = m_windows.Deliveries(host::kMsgOpenProgress);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_TRUE(opens[0].lockHeld);
        // The state question comes before the lock is taken.
        EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgWorkerState).size(), 1u);
        // Lock, window and event are all given back, which lets the next round reuse the same
        // runner.
        EXPECT_FALSE(m_windows.LockHeldByCurrentThread());
        EXPECT_EQ(m_runner.GetProgressWindow(), nullptr);
        EXPECT_EQ(m_runner.GetEvent(), nullptr);
    }
}

TEST_F(RunWorkerTest, EventStartsUnsignalledAndIsSetByAReport) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Starts as true so that a hook that is never called fails the check below.
    bool setBeforeReport = true;
    // The worker cannot report until this hook opens the gate, so the zero-timeout wait reads the
    // event's state before the first report.
    m_windows.SetOnRunWorker([&](const sim::host::WorkerRecord& record) {
        setBeforeReport = WaitForSingleObject(static_cast<HANDLE>(*record.m_eventHandle), 0) == WAIT_OBJECT_0;
        SetEvent(gate);
    });
    WorkerJob job;
    job.gate = gate;
    job.percents = {55};
    EXPECT_EQ(Run(job), kSuccess);
    EXPECT_FALSE(setBeforeReport);
    ASSERT_EQ(m_windows.WorkerRuns().size(), 1u);
    EXPECT_TRUE(m_windows.WorkerRuns()[0].eventStaysSet);
    CloseHandle(gate);
}

TEST_F(RunWorkerTest, ForbiddenStatesReturnWithoutTakingTheLock) {
    // Another thread holds the engine lock: a runner that tried to take it
    // would block until the holder gives up after a few seconds, then open
    // the progress window, which the checks below catch.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE holding = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A critical section lets its owning thread enter again, so the lock must be held by a second
    // thread to block the runner.
    std::thread holder([&] {
        EnterCriticalSection(m_windows.EngineLock());
        SetEvent(holding);
        WaitForSingleObject(done, 5000);
        LeaveCriticalSection(m_windows.EngineLock());
    });
    // Without this wait the first run could start before the lock is taken and prove nothing.
    WaitForSingleObject(holding, INFINITE);
    for (std::int32_t state : {1, 16, -1, 22, 32}) {
        SCOPED_TRACE(state);
        m_windows.SetWorkerState(state);
        WorkerJob job;
        EXPECT_EQ(Run(job), kErrNotReadyInTime);
    }
    // Signal before joining, or the join would sit out the holder's five seconds. The handles are
    // closed only after the thread that uses them has ended.
    SetEvent(done);
    holder.join();
    EXPECT_TRUE(m_windows.Deliveries(host::kMsgOpenProgress).empty());
    EXPECT_TRUE(m_windows.WorkerRuns().empty());
    CloseHandle(done);
    CloseHandle(holding);
}

TEST_F(RunWorkerTest, MissingWindowsEndTheRunAndFreeTheLock) {
    WorkerJob job;
    // Run would pass the real main window, so this call goes to RunWorker directly and sets the
    // runner by hand.
    job.runner = &m_runner;
    EXPECT_EQ(m_runner.RunWorker(nullptr, qnu::test::AsModule(m_sim.ContextRecord()), &job, host::kWorkerBackup), kErrNoWindow);
    EXPECT_TRUE(m_sim.Messages().Recorded().empty());

    // The main window exists now, but the progress window does not, and that one is opened with
    // the lock already held.
    m_windows.SetProgressWindowAvailable(false);
    EXPECT_EQ(Run(job), kErrNoWindow);
    EXPECT_TRUE(m_windows.WorkerRuns().empty());
    bool freed = false;
    // Tried from another thread, since the thread that ran the worker could enter even if the
    // runner had left the lock held.
    std::thread other([&] {
        freed = TryEnterCriticalSection(m_windows.EngineLock());
        if (freed) LeaveCriticalSection(m_windows.EngineLock());
    });
    other.join();
    EXPECT_TRUE(freed);
}

TEST_F(RunWorkerTest, ExitCodesPassThrough) {
    // Negative codes travel as unsigned: -42 becomes 4294967254 as a DWORD and must come back as
    // -42.
    for (DWORD code : {DWORD{1}, DWORD{100}, static_cast<DWORD>(-42), static_cast<DWORD>(-5005)}) {
        WorkerJob job;
        job.exitCode = code;
        EXPECT_EQ(Run(job), static_cast<int>(code));
    }
}

}  // namespace
}  // namespace qnu::frame
