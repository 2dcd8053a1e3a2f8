// The fixed device byte strings that the backup and restore send or build
// themselves, the 9-byte command header of the JSON settings command, and the
// reading of the printer replies that the restore checks: one function per
// kind of reply, so the procedures never compare reply bytes themselves.
// Everything else the printer says or stores passes through as opaque bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "qnu/byte_string.h"

namespace qnu::device {

// Deletes all stored graphics; put before a logo file of logo file kind 1.
inline constexpr std::uint8_t kLogoClearCommand[] = {0x1D, 0x28, 0x4C, 0x05, 0x00,
                                                     0x30, 0x41, 0x43, 0x4C, 0x52};
// Sent before the error-log request.
inline constexpr std::uint8_t kErrorLogPreamble[] = {0x1C, 0x7C, 0x7F, 0x01, 0x01, 0xFE, 0x80, 0x00, 0x00};
// Asks for the printer's JSON error log: a short-form frame of length 31 with
// function byte 0x04, then "PrinterMain" and "_JSONERROR.log", each with a NUL.
inline constexpr std::uint8_t kErrorLogRequest[] = {
    0x1D, 0x28, 0x49, 0x1F, 0x00, 0x04, 0x80, 0x00, 0x00,                  //
    'P',  'r',  'i',  'n',  't',  'e',  'r',  'M',  'a',  'i', 'n', 0x00,  //
    '_',  'J',  'S',  'O',  'N',  'E',  'R',  'R',  'O',  'R', '.', 'l',  'o', 'g', 0x00};
static_assert(sizeof kErrorLogRequest == 36);
// Sent after the error log has been read.
inline constexpr std::uint8_t kAcknowledgeByte = 0x06;

inline ByteString LogoClearCommand() {
    return ByteString(kLogoClearCommand, sizeof kLogoClearCommand);
}
inline ByteString ErrorLogPreamble() {
    return ByteString(kErrorLogPreamble, sizeof kErrorLogPreamble);
}
inline ByteString ErrorLogRequest() {
    return ByteString(kErrorLogRequest, sizeof kErrorLogRequest);
}
inline ByteString AcknowledgeByte() {
    return ByteString({kAcknowledgeByte});
}

// The command header: the first 9 bytes of a long-form command with a
// parameter byte (prefix, 4-byte length, function byte, parameter byte).
inline constexpr std::size_t kCommandHeaderLength = 9;

// The JSON text of a JSON settings command (a settings block): the bytes after
// its command header; empty for a block of fewer than 9 bytes.
std::string_view StripCommandHeader(const ByteString& block) noexcept;

// The JSON settings command of a text: 0x1D 0x38 0x49, the length (2 + text
// length), 0x32, 0x00, the text. False only when memory runs out.
[[nodiscard]] bool AddJsonSettingsHeader(std::string_view jsonText, ByteString& command) noexcept;

// The reply to a settings block (content kind 2).
enum class SettingsAck { Accepted, Busy, Refused };
// 37 5C 30 00 or 37 20 00: accepted; 37 5C 31 00: busy, send again later;
// anything else: refused.
SettingsAck ClassifySettingsAck(std::span<const std::uint8_t> reply) noexcept;

// The reply to the JSON settings command (network settings).
enum class JsonSettingsReply { Accepted, Refused, NoValidReply };
// Exactly 4 bytes: accepted when the third is "0", else refused (the error
// log is then fetched); any other length is no valid reply.
JsonSettingsReply ClassifyJsonSettingsReply(std::span<const std::uint8_t> reply) noexcept;

// The reply to a content kind-5 block: refused when it has a third byte and
// that byte is not "0"; shorter replies are accepted.
bool IsContentBlockReplyRefused(std::span<const std::uint8_t> reply) noexcept;

}  // namespace qnu::device
