/*
 * Takes a list of printers through runs made by a PrinterRunner and returns one record for each
 * printer, in list order. One loop does the work on the calling thread: it fills free places,
 * collects runs that ended or went over their time, reports the status and waits. Each running
 * slot remembers its list index, so runs may end in a different order than they began. The line
 * reader at the end turns a run's output lines into the same progress type the status carries.
 */
#include "fleet_scheduler.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"

namespace qnu::fleet {
namespace {

struct Slot {
    std::size_t index = 0;
    std::unique_ptr<PrinterRun> run;
    std::uint32_t startMs = 0;
    std::string started;
};

// The list's four fields overwrite what the run put there, while a command already in the run's
// record is kept.
void FillFromList(RunRecord& record, const FleetPrinter& printer, const std::string& command) {
    record.line = printer.line;
    record.address = printer.Address();
    record.label = printer.label;
    record.expectedModel = printer.expectedModel;
    if (record.command.empty()) record.command = command;
}

}  // namespace

std::string LocalTimeText() {
    const platform::LocalTime t = platform::LocalNow();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::vector<RunRecord> RunFleet(const std::vector<FleetPrinter>& printers, PrinterRunner& runner,
                                const SchedulerOptions& options) {
    std::vector<RunRecord> records(printers.size());
    std::vector<bool> ended(printers.size(), false);
    std::vector<Slot> running;
    // With 0 places nothing would start and the loop would end at once, with the whole list
    // reported as not started.
    const std::size_t parallel = std::max<std::size_t>(1, options.parallel);
    const std::uint32_t fleetStart = platform::NowMs();
    std::size_t next = 0;
    int done = 0, failed = 0;

    // Every run that was started ends here, whether it finished or was killed. Times the run's
    // record already has are kept; gaps are filled from the slot, so 2500 ms becomes 2.5 s.
    auto finish = [&](Slot& slot, RunRecord record) {
        FillFromList(record, printers[slot.index], options.command);
        if (record.started.empty()) record.started = slot.started;
        if (record.ended.empty()) record.ended = LocalTimeText();
        if (record.seconds <= 0) record.seconds = (platform::NowMs() - slot.startMs) / 1000.0;
        if (GroupOf(record.outcome) == Group::Ok)
            ++done;
        else
            ++failed;
        // Both calls need the record before the move below takes its contents, and the run must
        // still exist, so the slot is erased after this returns.
        slot.run->Recorded(record);
        if (options.onFinished) options.onFinished(record);
        records[slot.index] = std::move(record);
        ended[slot.index] = true;
    };

    for (;;) {
        const bool stopping = options.stop && options.stop->load();
        while (!stopping && next < printers.size() && running.size() < parallel) {
            Slot slot;
            slot.index = next++;
            slot.startMs = platform::NowMs();
            slot.started = LocalTimeText();
            slot.run = runner.Start(printers[slot.index], slot.index);
            running.push_back(std::move(slot));
        }
        // Nothing runs and nothing could be started: the list is used up or a stop was asked for.
        // This is the loop's one way out.
        if (running.empty()) break;

        for (auto it = running.begin(); it != running.end();) {
            Slot& slot = *it;
            // The unsigned 32-bit difference stays right when the millisecond counter wraps past
            // zero during a run.
            const std::uint32_t elapsed = platform::NowMs() - slot.startMs;
            // Finished is asked first, so a run that ended just as its limit passed keeps its own
            // result.
            if (!slot.run->Finished() && options.timeLimitMs > 0 && elapsed >= options.timeLimitMs) {
                // Killed before Result is read, because a run has its record only once it is
                // finished.
                slot.run->Kill();
                RunRecord record = slot.run->Result();
                record.outcome = kTimeLimit;
                record.exitCode = 3;
                record.reason = "The printer's run did not end within " +
                                std::to_string(options.timeLimitMs / 1000) + " s; its host was stopped.";
                finish(slot, std::move(record));
                it = running.erase(it);
                continue;
            }
            if (slot.run->Finished()) {
                finish(slot, slot.run->Result());
                it = running.erase(it);
                continue;
            }
            ++it;
        }

        if (options.onStatus) {
            FleetStatus status;
            for (Slot& slot : running)
                status.running.push_back({printers[slot.index].Address(), slot.run->Progress(),
                                          (platform::NowMs() - slot.startMs) / 1000.0});
            status.done = done;
            status.failed = failed;
            const bool halted = options.stop && options.stop->load();
            // After a stop the printers still waiting count as 0 left, since none of them will
            // start.
            status.left = halted ? 0 : static_cast<int>(printers.size() - next);
            status.seconds = (platform::NowMs() - fleetStart) / 1000.0;
            options.onStatus(status);
        }
        // The last runs ended in this turn, so the next ones start without waiting out a poll.
        if (running.empty()) continue;
        if (options.waitForEnd)
            options.waitForEnd(options.pollMs);
        else
            platform::SleepMs(options.pollMs);
    }

    // The loop ends with no run open, so an index not marked as ended belongs to a printer that
    // never started.
    for (std::size_t i = 0; i < printers.size(); ++i) {
        if (ended[i]) continue;
        RunRecord record;
        FillFromList(record, printers[i], options.command);
        record.outcome = kNotStarted;
        record.reason = "Not started: the run was stopped before this printer's turn.";
        records[i] = std::move(record);
    }
    return records;
}

void HostLineProgress::Take(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Drops the prefix up to the bracket: "qnuhost [  1.23 s] progress 40%" becomes "progress
    // 40%". A line without it is read whole.
    const std::size_t close = line.find("] ");
    if (close != std::string::npos) line.erase(0, close + 2);
    m_lastLine = line.substr(0, 200);
    int percent = 0;
    if (std::sscanf(line.c_str(), "progress %d%%", &percent) == 1) {
        // Only Shown() is used, which needs no time.
        m_story.Report(percent, 0);
        m_progress.percent = m_story.Shown();
        m_progress.step = m_command;
    } else if (line.rfind("backup into", 0) == 0 || line.rfind("restore of", 0) == 0) {
        m_progress.step = m_command;
    } else if (line.rfind("message box (", 0) == 0) {
        // Keeps the text up to the closing bracket, so "message box (warning): ..." shows as
        // "message box (warning)".
        m_progress.step = line.substr(0, line.find(')') + 1);
    } else if (line.rfind("printer ", 0) == 0) {
        m_progress.step = "connected";
    }
}

}  // namespace qnu::fleet
