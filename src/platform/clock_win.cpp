/*
 * The real clock on Windows, where the unsigned differences of two timeGetTime readings stay right
 * across one wrap.
 */
#include <windows.h>
#include <mmsystem.h>

#include "platform/clock.h"

namespace qnu::platform {

std::uint32_t RealClock::NowMs() { return timeGetTime(); }

void RealClock::SleepMs(std::uint32_t ms) { Sleep(ms); }

LocalTime RealClock::Now() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace qnu::platform
