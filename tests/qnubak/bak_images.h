// Hand-built BAK images for the tool's tests: one golden layout per version,
// written field by field, and the knobs that make the damaged variants (a
// wrong CRC, a data offset elsewhere, stored lengths that lie).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::test {

// CRC-32/BZIP2, bit by bit: an oracle independent of the product's CRC.
std::uint32_t BzipCrc(std::string_view data);

// A block of several pieces, each byte from its place (no two pieces of a
// few MiB alike).
std::string Big(std::size_t size);

// The JSON settings command of a JSON text.
std::string SettingsCommand(std::string_view json);
// A JSON text of `levels` objects nested in one another, {"a":{"a":...1}}.
std::string NestedObjects(std::size_t levels);

struct V2Block {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    std::string bytes;
    std::optional<std::uint32_t> storedLength;  // a table entry that lies
};

struct V2File {
    std::string model = "QN-P40VI", firmware = "1.02", date = "03/15/2024 10:30", language = "EN";
    std::vector<V2Block> blocks;
    std::optional<std::uint16_t> dataOffset;  // default: right after the CRC
    std::optional<std::uint32_t> crc;         // default: the data area's
    std::string Build() const;
};

struct V1File {
    std::string model = "QN-P40VI", firmware = "1.02", date = "03/15/2024 10:30", language = "EN";
    std::uint8_t logoPresent = 1, settingsPresent = 1;
    std::string logo, settings;
    std::optional<std::uint32_t> crc;
    std::string Build() const;  // data offset 256, after the version-1 block
};

// The golden version-2 file of the tests: logo, JSON settings, two
// certificates, web contents, a kind-6 block.
V2File GoldenV2();
using namespace std::string_view_literals;
inline constexpr std::string_view kGoldenLogo = "\x1D\x28\x4C\x05\x00\x30\x41\x43\x4C\x52\r\n\x1A\n"sv;
inline constexpr std::string_view kGoldenJson =
    R"({"PrinterSpec":{"Product":{"ProductName":"QN-P40VI"}},"Setting":{"NwDevInfo":{"AdminId":"ab12","PasswordAuth":"Disable"}}})";

}  // namespace qnu::test
