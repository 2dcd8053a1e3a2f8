// The scheduler on the virtual clock with runs of the test's own: how many
// run at once, a run that hangs is stopped at its time limit while the others
// finish, and a stop (Ctrl+C) lets the running ones end and starts no other.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "fleet_scheduler.h"
#include "platform/clock.h"

namespace qnu::fleet {
namespace {

// Drives RunFleet with scripted runs timed on the virtual clock, checks the records, statuses and
// summary that come of it, and then the progress read from a host's output lines. A test fills the
// runner's scripts by address before RunFleet starts; Start looks a script up and makes a Run, and
// the Run writes its end and its kill back into the runner's shared fields. The fixture installs
// the clock before the test body, because a Run takes its start time from it on creation.
struct Script {
    std::uint32_t durationMs = 1000;
    std::string outcome = kBackedUp;
    bool hangs = false;
};

class FakeRunner : public PrinterRunner {
public:
    std::map<std::string, Script> scripts;
    int running = 0, mostAtOnce = 0;
    std::vector<std::string> started, killed;

    class Run : public PrinterRun {
    public:
        Run(FakeRunner& owner, std::string address, Script script)
            : m_owner(owner), m_address(std::move(address)), m_script(std::move(script)),
              m_start(platform::NowMs()) {}
        // A run's end takes effect when this is called, not when its time is up: one of 2000 ms
        // started at 1000 is over at the first call from 3000 on. m_over latches the end, so the
        // owner's count goes down once however often this is asked. A hanging run gets here only
        // through Kill.
        bool Finished() override {
            if (!m_over && (m_killed || (!m_script.hangs && platform::NowMs() - m_start >= m_script.durationMs))) {
                m_over = true;
                --m_owner.running;
            }
            return m_over;
        }
        // The remainder keeps the percent within 0 to 100 when a hang outlives its duration: with
        // 5000 ms, 2500 gives 50, 5000 gives 100 and 10000 gives 200 % 101 = 99. A script's
        // durationMs must not be 0, as it is the divisor.
        RunProgress Progress() override {
            return {"backup", static_cast<int>((platform::NowMs() - m_start) * 100 / m_script.durationMs) % 101};
        }
        RunRecord Result() override {
            RunRecord r;
            // A killed run reports a plain failure, yet the first test expects kTimeLimit in the
            // record, so that outcome has to come from the scheduler.
            r.outcome = m_killed ? kFailed : m_script.outcome;
            r.model = "QN-P40VI";
            r.serial = "S-" + m_address;
            return r;
        }
        // m_killed is set before Finished() is called, so the slot is given up within this call;
        // otherwise the next printer could start while this one still counted and mostAtOnce would
        // read 3.
        void Kill() override {
            m_killed = true;
            m_owner.killed.push_back(m_address);
            (void)Finished();
        }

    private:
        // The runner must outlive its runs, which change its fields through this reference.
        FakeRunner& m_owner;
        std::string m_address;
        Script m_script;
        std::uint32_t m_start;
        bool m_killed = false, m_over = false;
    };

    // An address without a script gets a default one from the map's operator[]: a backup of 1000
    // ms. The count goes up here and comes down in the Run's Finished().
    std::unique_ptr<PrinterRun> Start(const FleetPrinter& printer, std::size_t) override {
        started.push_back(printer.Address());
        mostAtOnce = std::max(mostAtOnce, ++running);
        return std::make_unique<Run>(*this, printer.Address(), scripts[printer.Address()]);
    }
};

std::vector<FleetPrinter> Printers(int n) {
    std::vector<FleetPrinter> printers;
    for (int i = 0; i < n; ++i) {
        FleetPrinter p;
        p.line = i + 1;
        p.host = "127.0.0." + std::to_string(i + 2);
        p.label = "shop " + std::to_string(i + 1);
        printers.push_back(p);
    }
    return printers;
}

class FleetScheduler : public testing::Test {
protected:
    FleetScheduler() : m_scoped(m_clock) {}
    // Declared before m_scoped, which is built on it and has to be destroyed first.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scoped;
};

TEST_F(FleetScheduler, RunsAtMostParallelAtOnceAndStopsAHangAtItsTimeLimitWhileTheOthersFinish) {
    FakeRunner runner;
    const auto printers = Printers(6);
    runner.scripts["127.0.0.2:9100"] = {5000, kRestored, true};  // hangs, and holds a slot until its limit
    runner.scripts["127.0.0.3:9100"] = {2000, kRestored};
    runner.scripts["127.0.0.4:9100"] = {3000, kRefused};
    runner.scripts["127.0.0.5:9100"] = {1000, kRestored};
    runner.scripts["127.0.0.6:9100"] = {1000, kPutBack};
    runner.scripts["127.0.0.7:9100"] = {1000, kRestored};
    SchedulerOptions options;
    options.command = "restore";
    options.parallel = 2;
    options.timeLimitMs = 60000;
    std::vector<FleetStatus> statuses;
    options.onStatus = [&](const FleetStatus& s) { statuses.push_back(s); };

    const std::vector<RunRecord> records = RunFleet(printers, runner, options);
    EXPECT_EQ(runner.mostAtOnce, 2);
    EXPECT_EQ(runner.killed, std::vector<std::string>{"127.0.0.2:9100"});
    ASSERT_EQ(records.size(), 6u);
    // Records stand in the order of the list, not of the ends: the hanging printer comes first
    // though it ends last.
    const char* expected[] = {kTimeLimit, kRestored, kRefused, kRestored, kPutBack, kRestored};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].outcome, expected[i]) << i;
        EXPECT_EQ(records[i].address, printers[i].Address());
        EXPECT_EQ(records[i].label, printers[i].label);
        EXPECT_EQ(records[i].line, printers[i].line);
        EXPECT_EQ(records[i].command, "restore");
    }
    EXPECT_EQ(records[0].exitCode, 3);
    EXPECT_EQ(records[0].reason, "The printer's run did not end within 60 s; its host was stopped.");
    EXPECT_NEAR(records[0].seconds, 60.0, 0.2);
    // The other five went through the second slot one after the other, long before the limit.
    EXPECT_NEAR(records[5].seconds, 1.0, 0.2);
    // The second slot needs 2 + 3 + 1 + 1 + 1 = 8 s, so the hang's 60 s decide the total.
    EXPECT_LT(m_clock.ElapsedMs(), 61000u);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().done + statuses.back().failed, 6);
    EXPECT_EQ(statuses.back().failed, 3);  // time limit, refused, put back
    // Six printers less the two running leave four: the first status comes once both slots are
    // filled.
    EXPECT_EQ(statuses.front().left, 4);
    EXPECT_EQ(statuses.front().running.size(), 2u);
}

TEST_F(FleetScheduler, AStopLetsTheRunningPrintersFinishAndReportsTheRestAsNotStarted) {
    FakeRunner runner;
    const auto printers = Printers(5);
    for (const FleetPrinter& p : printers) runner.scripts[p.Address()] = {4000, kRestored};
    // The first printer ends at 1 s, when the second still has 3 s to go, so the stop falls in the
    // middle of a run.
    runner.scripts["127.0.0.2:9100"].durationMs = 1000;
    std::atomic<bool> stop{false};
    SchedulerOptions options;
    options.parallel = 2;
    options.stop = &stop;
    options.onFinished = [&](const RunRecord&) { stop = true; };  // Ctrl+C as the first one ends

    const std::vector<RunRecord> records = RunFleet(printers, runner, options);
    EXPECT_EQ(runner.started, (std::vector<std::string>{"127.0.0.2:9100", "127.0.0.3:9100"}));
    EXPECT_TRUE(runner.killed.empty());  // the running restore was not cut
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].outcome, kRestored);
    EXPECT_EQ(records[1].outcome, kRestored);
    EXPECT_NEAR(records[1].seconds, 4.0, 0.2);
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(records[i].outcome, kNotStarted);
        EXPECT_EQ(records[i].address, printers[i].Address());
        EXPECT_EQ(records[i].reason, "Not started: the run was stopped before this printer's turn.");
    }
    const FleetSummary summary = Summarize(records);
    EXPECT_EQ(SummaryLine("restore", summary),
              "5 printers: 2 restored, 0 differ, 0 refused, 0 failed, 3 not started");
}

}  // namespace
}  // namespace qnu::fleet

namespace qnu::fleet {
namespace {

// The console shows the percent as the progress window does: a restore's
// module counts past 100 in its settle phase and goes back at the restart wait.
TEST(HostLineProgress, ShowsTheHighestPercentSoFarWithinZeroToAHundred) {
    HostLineProgress lines("restore");
    EXPECT_EQ(lines.Progress().percent, -1);
    EXPECT_EQ(lines.Progress().step, "starting");
    const struct {
        const char* line;
        int percent;
        const char* step;
    } cases[] = {
        {"qnuhost [  0.10 s] printer 127.0.0.1:9100 QN-P40VI", -1, "connected"},
        {"qnuhost [  0.20 s] progress 40%\r", 40, "restore"},
        {"qnuhost [  1.00 s] progress 103%", 100, "restore"},
        {"qnuhost [  2.00 s] progress 60%", 100, "restore"},
        {"qnuhost [  3.00 s] message box (Question): Restore?", 100, "message box (Question)"},
        {"progress -5%", 100, "restore"},
    };
    // One object takes the lines in turn, so a case depends on those before it: 40 is shown, 103
    // is cut to 100, and neither 60 nor -5 brings it down again. The message box changes the step
    // alone, and the next progress line sets it back to the command.
    for (const auto& c : cases) {
        lines.Take(c.line);
        EXPECT_EQ(lines.Progress().percent, c.percent) << c.line;
        EXPECT_EQ(lines.Progress().step, c.step) << c.line;
    }
    EXPECT_EQ(lines.LastLine(), "progress -5%");
}

}  // namespace
}  // namespace qnu::fleet
