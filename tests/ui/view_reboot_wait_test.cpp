// The printer's restart as a restore waits for it: on a worker thread started
// by the view's runner, reporting through the module's progress callback to
// the host's progress window, on the virtual clock.
#include <gtest/gtest.h>

#include "frame/frame_codes.h"
#include "platform/clock.h"
#include "view_fixture.h"

namespace qnu::ui::test {
namespace {

// Carries the view to the worker thread, whose entry point takes a single untyped pointer.
struct RebootJob {
    CBackupRestoreView* view = nullptr;
};

DWORD WINAPI RebootWorker(void* parameter) {
    auto* job = static_cast<RebootJob*>(parameter);
    return static_cast<DWORD>(job->view->WaitForReboot(&frame::CEngineCommCtrl::ModuleProgressCallback));
}

class ViewRebootWait : public ViewTest {
protected:
    int RunRebootWait() {
        // The job lies in this stack frame, so the worker may use it only until RunWorker returns.
        // The entry point has to be set before the run starts.
        RebootJob job{m_view};
        m_view->GetRunner().SetThreadEntry(&RebootWorker);
        return m_view->GetRunner().RunWorker(m_view, &job, host::kWorkerRestore);
    }
    // The clock comes before the ScopedClock that refers to it, so it is also destroyed after it.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scoped{m_clock};
};

TEST_F(ViewRebootWait, WithRebootCheckFiveReportsThenTheReadyPrinter) {
    ASSERT_NE(Initialize(), nullptr);  // QN-P40VI checks for its restart
    ASSERT_TRUE(m_view->GetRebootCheck());
    m_engine.ScriptProbes({1, 0});
    EXPECT_EQ(RunRebootWait(), frame::kSuccess);
    // 60 + i * 3 every 500 ms, then one failed probe at 75 (divisor 35).
    EXPECT_EQ(m_windows->ProgressReports(), (std::vector<int>{60, 63, 66, 69, 72, 75}));
    for (const auto& d : m_windows->Deliveries(host::kMsgProgress)) EXPECT_TRUE(d.lockHeld);
    // Five timed waits and one after the failed probe make 3000 ms; the second probe succeeds and
    // adds none.
    EXPECT_EQ(m_clock.SleptMs(), 5u * 500 + 500);
    EXPECT_EQ(m_engine.GetCounts().probes, 2);
    EXPECT_EQ(m_sim->Messages().Recorded(host::kMsgReadyCheck).size(), 1u);
}

TEST_F(ViewRebootWait, WirelessInterfaceReportsTwentyTimesOverTenSeconds) {
    sim::PrinterProfile profile = sim::MakeProfile("QN-J4100");
    // This replaces m_sim, so the connection must be set afterwards, on the new context, and
    // before Initialize.
    MakeHost(profile);
    sim::ConnectionSpec connection;
    connection.interfaceType = 4;
    connection.interfaceName = u"Wi-Fi";
    m_sim->Context().SetConnection(connection);
    ASSERT_NE(Initialize(), nullptr);
    m_engine.SetDefaultProbe(1);  // never comes back
    m_sim->SetPrinterReady(false);
    EXPECT_EQ(RunRebootWait(), frame::kErrNoAnswerAfterRestart);
    const std::vector<int> reports = m_windows->ProgressReports();
    ASSERT_EQ(reports.size(), 20u + 3u);
    EXPECT_EQ(reports.front(), 60);
    EXPECT_EQ(reports[19], 74);
    for (std::size_t i = 1; i < 20; ++i) EXPECT_LE(reports[i - 1], reports[i]);
    // The timed reports end at 74; three failed probes then repeat 75, each followed by 500 ms,
    // giving 10000 + 1500 ms in all.
    EXPECT_EQ(std::vector<int>(reports.begin() + 20, reports.end()), (std::vector<int>{75, 75, 75}));
    EXPECT_EQ(m_clock.SleptMs(), 20u * 500 + 3u * 500);
}

TEST_F(ViewRebootWait, APrinterThatNeverGetsReadyEndsAfterSixtySeconds) {
    ASSERT_NE(Initialize(), nullptr);
    // No failing probe is scripted, so the wait reaches the ready checks and gives up after 300 of
    // them.
    m_sim->SetPrinterReady(false);
    EXPECT_EQ(RunRebootWait(), frame::kErrNotReadyInTime);
    EXPECT_EQ(m_sim->Messages().Recorded(host::kMsgReadyCheck).size(), 300u);
}

TEST_F(ViewRebootWait, AForbiddingHostStateStartsNothing) {
    ASSERT_NE(Initialize(), nullptr);
    m_windows->SetWorkerState(16);
    // The code is the same as for a printer that is not ready in time; only the empty records
    // below show that no worker ran.
    EXPECT_EQ(RunRebootWait(), frame::kErrNotReadyInTime);
    EXPECT_TRUE(m_windows->WorkerRuns().empty());
    EXPECT_TRUE(m_windows->ProgressReports().empty());
    EXPECT_EQ(m_engine.GetCounts().resets, 0);
}

}  // namespace
}  // namespace qnu::ui::test
