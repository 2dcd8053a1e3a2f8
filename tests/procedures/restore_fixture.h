// Shared by the restore tests: a virtual clock, a printer model behind a
// simulated engine, and a progress recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "printer_model.h"
#include "qnu/byte_string.h"
#include "sim_engine.h"

namespace qnu::test {

// Progress reports, recorded through the user value.
struct ProgressLog {
    std::vector<int> values;
    static void QNU_STDCALL Record(int percent, std::intptr_t user) {
        reinterpret_cast<ProgressLog*>(user)->values.push_back(percent);
    }
    std::intptr_t User() { return reinterpret_cast<std::intptr_t>(this); }
};

inline ByteString Bytes(std::size_t count, std::uint8_t seed = 1) {
    ByteString b;
    (void)b.resize(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

inline ByteString Text(std::string_view s) { return ByteString(s); }

// The JSON settings command of `json` (0x1D 0x38 0x49, length, 0x32 0x00, text).
inline ByteString JsonCommand(std::string_view json) {
    const auto n = static_cast<std::uint32_t>(json.size() + 2);
    ByteString b{0x1D,
                 0x38,
                 0x49,
                 static_cast<std::uint8_t>(n),
                 static_cast<std::uint8_t>(n >> 8),
                 static_cast<std::uint8_t>(n >> 16),
                 static_cast<std::uint8_t>(n >> 24),
                 0x32,
                 0x00};
    (void)b.append(json);
    return b;
}

class RestoreFixture : public ::testing::Test {
protected:
    std::uint32_t Elapsed() const { return static_cast<std::uint32_t>(m_clock.ElapsedMs()); }

    platform::VirtualClock m_clock;
    platform::ScopedClock m_scope{m_clock};
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
    ProgressLog m_progress;
};

}  // namespace qnu::test
