// Runs a fleet: each printer of the list in a run of its own (a qnuhost
// process, or in a test anything the runner makes), at most `parallel` at a
// time, each stopped when it exceeds its time limit, and no new one started
// once a stop is asked for (Ctrl+C): those are reported "not started", the
// running ones are let finish. Time goes through platform::Clock, so a test
// drives a fleet on the virtual clock.
//
//   ProcessRunner runner(...);                  // a PrinterRunner
//   std::vector<RunRecord> records = RunFleet(printers, runner, options);
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fleet_list.h"
#include "fleet_report.h"
#include "progress_story.h"

namespace qnu::fleet {

struct RunProgress {
    std::string step;  // what the run does now, in words
    int percent = -1;  // the module's progress; -1 before any
};

// A run's progress from the lines its qnuhost writes ("qnuhost [  1.23 s]
// progress 40%"): the percent as our progress window shows it (the highest so
// far, 0 to 100; the module's own values go back and past 100 in a restore).
class HostLineProgress {
public:
    explicit HostLineProgress(std::string command) : m_command(std::move(command)) {}
    void Take(std::string line);
    const RunProgress& Progress() const { return m_progress; }
    const std::string& LastLine() const { return m_lastLine; }

private:
    std::string m_command;
    sim::ProgressStory m_story;
    RunProgress m_progress{"starting", -1};
    std::string m_lastLine;
};

// One printer's run, started by a PrinterRunner. Polled from one thread.
class PrinterRun {
public:
    virtual ~PrinterRun() = default;
    virtual bool Finished() = 0;
    virtual RunProgress Progress() = 0;
    // Its record once Finished (the list's fields are filled in by the fleet).
    virtual RunRecord Result() = 0;
    // Ends the run at once (its time limit passed); Finished is true after it.
    virtual void Kill() = 0;
    // The record as the fleet keeps it (with the list's fields), so what the
    // run leaves beside its output says the same as the fleet's report.
    virtual void Recorded(const RunRecord&) {}
};

class PrinterRunner {
public:
    virtual ~PrinterRunner() = default;
    // Starts the run for `printer` (the index-th of the list). A run that
    // cannot be started is a finished run whose record says why.
    virtual std::unique_ptr<PrinterRun> Start(const FleetPrinter& printer, std::size_t index) = 0;
};

struct FleetStatus {
    struct Running {
        std::string address;
        RunProgress progress;
        double seconds = 0;
    };
    std::vector<Running> running;
    int done = 0, failed = 0, left = 0;  // failed: ended in any group but Ok
    double seconds = 0;
};

struct SchedulerOptions {
    std::string command;              // backup, restore, check
    std::size_t parallel = 1;
    std::uint32_t timeLimitMs = 0;    // per printer; 0: none
    std::uint32_t pollMs = 100;
    // Waits at most the given milliseconds, returning early when a run may
    // have ended; unset: sleeps on the clock in force.
    std::function<void(std::uint32_t)> waitForEnd;
    const std::atomic<bool>* stop = nullptr;      // set: start no new printer
    std::function<void(const FleetStatus&)> onStatus;  // after each poll
    std::function<void(const RunRecord&)> onFinished;  // as each printer ends
};

// The records in list order.
std::vector<RunRecord> RunFleet(const std::vector<FleetPrinter>& printers, PrinterRunner& runner,
                                const SchedulerOptions& options);

// yyyy-mm-dd hh:mm:ss of the clock in force.
std::string LocalTimeText();

}  // namespace qnu::fleet
