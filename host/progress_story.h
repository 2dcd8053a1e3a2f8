// What our host's progress window shows for one command, from the percent
// values the module reports (message 1127) and when they come: the highest
// value so far, 0 to 100 (the module's values go back at the restart wait
// after a restore's settle phase, and count past 100 in it), and in words
// what is happening where the reports tell it: the settle phase (one report
// every 0.9 s, 50 in all), the wait for the printer's restart after it, and a
// long quiet while the printer is given time to take in a logo.
#pragma once

#include <cstdint>
#include <string>

namespace qnu::sim {

class ProgressStory {
public:
    // `logoPauseMs`: the longest pause a logo block of the file being restored
    // is given, 0 when unknown (a backup, or a file the host did not read).
    explicit ProgressStory(bool restore = false, std::uint64_t logoPauseMs = 0)
        : m_restore(restore), m_logoPauseMs(logoPauseMs) {}

    void Report(int percent, std::uint64_t nowMs);
    // 0 to 100, never lower than before.
    int Shown() const { return m_shown; }
    // A line for people, empty when the reports tell nothing more than the percent.
    std::string Words(std::uint64_t nowMs) const;
    // A message box of the command is open: the module waits for the person,
    // not the printer, so no quiet is counted (from its close on, afresh).
    void AnswerAwaited(bool awaited, std::uint64_t nowMs);

private:
    bool m_restore;
    std::uint64_t m_logoPauseMs;
    int m_shown = 0;
    bool m_any = false;
    int m_last = 0;
    std::uint64_t m_lastMs = 0;
    bool m_answerAwaited = false;
    // The settle phase: reports one up, about 0.9 s apart; `m_settleBase` the value it began at.
    int m_steps = 0;
    int m_settleBase = 0;
    bool m_settled = false;  // it ran, and a later report went back: the restart wait
};

// "5 h 41 min", "12 min 5 s", "40 s".
std::string DurationWords(std::uint64_t ms);

// The longest pause the restore of a version-2 BAK file gives one logo block
// on a network connection ("NET"), read from the file's content table; 0 when
// the file cannot be read or holds no logo.
std::uint64_t LongestLogoPauseMs(const std::u16string& path);

}  // namespace qnu::sim
