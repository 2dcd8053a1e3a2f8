// The one clock of the module: every pause and every time reading goes through
// it. Production uses the real clock (timeGetTime/Sleep on Windows, a monotonic
// clock natively). Tests install a VirtualClock, where a sleep advances virtual
// time at once, so the specified waits (busy retries, settle phase, ready wait)
// run in microseconds and deterministically. The simulated printer reads the
// same clock.
#pragma once

#include <atomic>
#include <cstdint>

namespace qnu::platform {

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; wraps like timeGetTime.
    virtual std::uint32_t NowMs() = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
    virtual LocalTime Now() = 0;
    // Calendar time in whole seconds (the time() of the C library).
    virtual std::int64_t CalendarSeconds() = 0;
};

// The clock in force: the real one unless a test installed another.
Clock& GetClock() noexcept;
// Installs `clock` (nullptr: back to the real clock). Not owned.
void SetClock(Clock* clock) noexcept;

inline std::uint32_t NowMs() { return GetClock().NowMs(); }
inline void SleepMs(std::uint32_t ms) { GetClock().SleepMs(ms); }
inline LocalTime LocalNow() { return GetClock().Now(); }

class RealClock final : public Clock {
public:
    std::uint32_t NowMs() override;
    void SleepMs(std::uint32_t ms) override;
    LocalTime Now() override;
    std::int64_t CalendarSeconds() override;
};

// Virtual time for tests. Thread-safe: a worker thread and the thread that
// drives it may both sleep; each sleep advances the shared time.
class VirtualClock final : public Clock {
public:
    // Local time at virtual 0 ms; 2026-12-22 09:30:00 unless given.
    explicit VirtualClock(LocalTime start = {2026, 12, 22, 9, 30, 0});
    std::uint32_t NowMs() override { return static_cast<std::uint32_t>(m_now.load()); }
    void SleepMs(std::uint32_t ms) override;
    LocalTime Now() override;
    std::int64_t CalendarSeconds() override;

    std::uint64_t ElapsedMs() const { return m_now.load(); }
    void Advance(std::uint64_t ms) { m_now += ms; }
    // Total of every pause requested so far, and how many there were.
    std::uint64_t SleptMs() const { return m_slept.load(); }
    std::uint64_t SleepCount() const { return m_sleeps.load(); }

private:
    std::atomic<std::uint64_t> m_now{0};
    std::atomic<std::uint64_t> m_slept{0};
    std::atomic<std::uint64_t> m_sleeps{0};
    LocalTime m_start;
    std::int64_t m_startSeconds;
};

// Installs a clock for the life of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) { SetClock(&clock); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace qnu::platform
