// Shared by the restore tests: a virtual clock, a printer model behind a
// simulated engine, and a progress recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "printer_model.h"
#include "qnu/byte_string.h"
#include "sim_documents.h"
#include "sim_engine.h"

namespace qnu::test {

// The engine's answers, which every restore test scripts or expects.
using host::kEngineNoConnection;
using host::kEngineOk;
using host::kEngineReadPending;
using host::kEngineReadTimeout;
using host::kEngineWriteAborted;
using host::kEngineWriteBusy;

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

inline ByteString Text(std::string_view s) {
    return ByteString(s);
}

// The JSON settings command of `json` (0x1D 0x38 0x49, length, 0x32 0x00, text), as the
// simulated host frames it.
inline ByteString JsonCommand(std::string_view json) {
    return sim::SimPrinterSettingsDocument::FrameJsonCommand(json);
}

// A block of a version-2 file.
struct Content {
    std::uint8_t kind;
    std::uint8_t subId;
    ByteString bytes;
};

// Logo data in NV bit-image form (begins 0x1C 0x71).
inline ByteString Logo(std::size_t size) {
    ByteString b = Bytes(size, 0x40);
    b[0] = 0x1C;
    b[1] = 0x71;
    return b;
}

// Writes a version-2 file of `contents` (end marker added) to `path`.
inline void WriteV2File(const std::u16string& path, const std::vector<Content>& contents) {
    CBakFileV2 file;
    for (const Content& c : contents) ASSERT_EQ(file.AddContent(c.kind, c.subId, c.bytes), 0);
    ASSERT_EQ(file.Save(path), 0);
}

// Writes a version-1 file: header, the 136-byte version-1 block, logo data and
// printer settings (present bytes as given).
inline void WriteV1File(const std::u16string& path, std::uint8_t logoPresent, const ByteString& logo,
                        std::uint8_t settingsPresent, const ByteString& settings) {
    std::string image(120 + 136, '\0');
    const std::uint16_t dataOffset = 120 + 136;
    image[0] = static_cast<char>(dataOffset & 0xFF);
    image[1] = static_cast<char>(dataOffset >> 8);
    image[2] = 1;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(v >> (8 * i));
    };
    image[120] = static_cast<char>(logoPresent);
    image[121] = static_cast<char>(settingsPresent);
    put32(124, static_cast<std::uint32_t>(logo.size()));
    put32(128, static_cast<std::uint32_t>(settings.size()));
    std::string data(logo.view());
    data += settings.view();
    put32(136, Crc32(data.data(), data.size()));
    ASSERT_TRUE(platform::WriteWholeFile(path, image + data));
}

// The blocks of a backup in the order a backup writes them:
// 0 logo, 1 sibling data, 2 settings image, 3 settings data, 4 web contents,
// 5 certificate, 6 network settings, 7 sibling settings, 8 further settings.
inline std::vector<Content> StandardFile() {
    ByteString logo{0x1D, 0x28, 0x4C, 0x05, 0x00, 0x30, 0x41, 0x43, 0x4C, 0x52, 0x1D, 0x28, 0x4C};
    (void)logo.append(Bytes(400, 0x41));
    return {
        {1, 1, logo},
        {6, 1, Bytes(50, 0x51)},
        {2, 2,
         sim::SimPrinterSettingsDocument::FrameCurrentSettings(R"({"Setting":{"Print":{"Density":"90"}}})")},
        {2, 1, Bytes(70, 0x53)},
        {5, 2, Bytes(80, 0x54)},
        {5, 1, Bytes(90, 0x55)},
        {4, 2, JsonCommand(R"({"Setting":{"NwTcpip":{"IpAddress":"10.7.7.7"}}})")},
        {4, 1, Bytes(60, 0x57)},
        {3, 1, Bytes(30, 0x58)},
    };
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
