/*
 * Builds the JSON settings command through CDeviceInfoCommand, takes its header off again, and
 * sorts printer replies into outcomes by comparing their bytes.
 */
#include "device/device_bytes.h"

#include <algorithm>

#include "device/device_command.h"

namespace qnu::device {
namespace {

constexpr std::uint8_t kReplyOk = 0x30;  // "0"

// The sizes are compared first because std::equal reads as many reply bytes as the list has.
bool Equals(std::span<const std::uint8_t> reply, std::initializer_list<std::uint8_t> bytes) {
    return reply.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), reply.begin());
}

}  // namespace

std::string_view StripCommandHeader(const ByteString& block) noexcept {
    if (block.size() < kCommandHeaderLength) return {};
    return block.view().substr(kCommandHeaderLength);
}

bool AddJsonSettingsHeader(std::string_view jsonText, ByteString& command) noexcept {
    command.clear();
    ByteString text;
    if (!text.assign(jsonText.data(), jsonText.size())) return false;
    CDeviceInfoCommand builder;
    // For a 10-byte text the length field is 12 (0C 00 00 00) and the whole command is 9 + 10 = 19
    // bytes.
    return builder.Build({0x32, 0x00, &text}) == kCommandBuilt &&
           builder.GetCommand(command) == kCommandBuilt;
}

SettingsAck ClassifySettingsAck(std::span<const std::uint8_t> reply) noexcept {
    if (Equals(reply, {0x37, 0x5C, 0x30, 0x00}) || Equals(reply, {0x37, 0x20, 0x00}))
        return SettingsAck::Accepted;
    if (Equals(reply, {0x37, 0x5C, 0x31, 0x00})) return SettingsAck::Busy;
    return SettingsAck::Refused;
}

JsonSettingsReply ClassifyJsonSettingsReply(std::span<const std::uint8_t> reply) noexcept {
    // The length is tested first, which also makes reading the third byte below valid.
    if (reply.size() != 4) return JsonSettingsReply::NoValidReply;
    return reply[2] == kReplyOk ? JsonSettingsReply::Accepted : JsonSettingsReply::Refused;
}

bool IsContentBlockReplyRefused(std::span<const std::uint8_t> reply) noexcept {
    // A reply of two bytes or fewer stops at the size test and counts as not refused.
    return reply.size() >= 3 && reply[2] != kReplyOk;
}

}  // namespace qnu::device
