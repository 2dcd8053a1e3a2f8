/*
 * Keeps the clock in force in one atomic pointer and converts between calendar dates and seconds
 * since 1970, with no time zone or leap seconds. The virtual clock converts its start date once,
 * adds the elapsed milliseconds and converts the sum back when asked for a date.
 */
#include "platform/clock.h"

#include <ctime>

namespace qnu::platform {
namespace {

RealClock g_realClock;
std::atomic<Clock*> g_clock{nullptr};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Years run from March here, so the leap day comes last: February 2024 counts in year 2023.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

LocalTime CivilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rem = seconds % 86400;
    // Division truncates toward zero, so -1 second must become day -1 with 86399 seconds left,
    // 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    LocalTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the following calendar year.
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    return t;
}

}  // namespace

Clock& GetClock() noexcept {
    Clock* c = g_clock.load();
    return c ? *c : g_realClock;
}

void SetClock(Clock* clock) noexcept { g_clock.store(clock); }

VirtualClock::VirtualClock(LocalTime start)
    : m_start(start),
      m_startSeconds(DaysFromCivil(start.year, start.month, start.day) * 86400 + start.hour * 3600 +
                     start.minute * 60 + start.second) {}

void VirtualClock::SleepMs(std::uint32_t ms) {
    m_slept += ms;
    ++m_sleeps;
    m_now += ms;
}

LocalTime VirtualClock::Now() { return CivilFromSeconds(CalendarSeconds()); }

std::int64_t VirtualClock::CalendarSeconds() {
    // Part seconds are dropped: 1999 ms adds 1.
    return m_startSeconds + static_cast<std::int64_t>(m_now.load() / 1000);
}

std::int64_t RealClock::CalendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace qnu::platform
