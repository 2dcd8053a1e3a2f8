/*
 * The real clock on POSIX: monotonic time for intervals, system local time for dates.
 */
#include <time.h>

#include "platform/clock.h"

namespace qnu::platform {

std::uint32_t RealClock::NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Keeps the low 32 bits, wrapping after about 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

void RealClock::SleepMs(std::uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in ts, so each retry sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

LocalTime RealClock::Now() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace qnu::platform
