/*
 * Checks the fixed device byte strings, the framing of JSON settings commands and the verdicts
 * drawn from raw replies. The Bytes helper spells replies out as byte lists, and table rows pair
 * each reply with the verdict it must give. The three reply classifiers follow different rules on
 * length and content, so the same bytes can be accepted by one and refused by another.
 */
#include "device/device_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace qnu::device {
namespace {

ByteString Bytes(std::initializer_list<std::uint8_t> b) {
    return ByteString(b);
}

TEST(DeviceBytes, FixedStrings) {
    EXPECT_EQ(LogoClearCommand().size(), 10u);
    // The explicit length is needed because the command holds a zero byte, where a view built from
    // the bare literal would stop.
    EXPECT_EQ(LogoClearCommand().view(), std::string_view("\x1D\x28\x4C\x05\x00\x30\x41\x43\x4C\x52", 10));
    EXPECT_EQ(ErrorLogPreamble().view(), std::string_view("\x1C\x7C\x7F\x01\x01\xFE\x80\x00\x00", 9));
    EXPECT_TRUE(AcknowledgeByte() == Bytes({0x06}));

    // The request is a short-form frame whose length counts everything after it.
    const ByteString request = ErrorLogRequest();
    ASSERT_EQ(request.size(), 36u);
    EXPECT_EQ(request.view().substr(0, 3), "\x1D\x28\x49");
    // The length is little-endian and leaves out the three prefix bytes and its own two: 36 - 5 =
    // 31, so the bytes are 0x1F 0x00.
    EXPECT_EQ(request[3] | request[4] << 8, static_cast<int>(request.size()) - 5);
    EXPECT_EQ(request[5], 0x04);
    EXPECT_EQ(request.view().substr(6, 3), std::string_view("\x80\x00\x00", 3));
    EXPECT_EQ(request.view().substr(9), std::string_view("PrinterMain\0_JSONERROR.log\0", 27));
}

TEST(DeviceBytes, JsonSettingsHeaderRoundTrip) {
    for (std::string_view text : {std::string_view("{}"), std::string_view(""),
                                  std::string_view("{\"Setting\":{\"NwDevInfo\":{}}}")}) {
        ByteString command;
        ASSERT_TRUE(AddJsonSettingsHeader(text, command));
        ASSERT_EQ(command.size(), kCommandHeaderLength + text.size());
        // The long form has a 4-byte little-endian length that counts the two bytes after it plus
        // the text, so "{}" gives 4 and empty text gives 2.
        const std::size_t length = command[3] | command[4] << 8 | command[5] << 16 | command[6] << 24;
        EXPECT_EQ(length, 2 + text.size());
        EXPECT_EQ(command.view().substr(0, 3), "\x1D\x38\x49");
        EXPECT_EQ(command[7], 0x32);
        EXPECT_EQ(command[8], 0x00);
        EXPECT_EQ(StripCommandHeader(command), text);
    }
    // A command that ends before its parameter byte has no text to return, so the result is empty.
    EXPECT_EQ(StripCommandHeader(Bytes({0x1D, 0x38, 0x49, 0x02, 0x00, 0x00, 0x00, 0x32})), "");
    EXPECT_EQ(StripCommandHeader(ByteString()), "");
}

TEST(DeviceBytes, SettingsAck) {
    struct Row {
        ByteString reply;
        SettingsAck ack;
    };
    // Length is part of the match: 0x37 0x5C 0x30 needs its closing zero and nothing after it.
    const Row rows[] = {
        {Bytes({0x37, 0x5C, 0x30, 0x00}), SettingsAck::Accepted},
        {Bytes({0x37, 0x20, 0x00}), SettingsAck::Accepted},
        {Bytes({0x37, 0x5C, 0x31, 0x00}), SettingsAck::Busy},
        {Bytes({0x37, 0x5C, 0x30}), SettingsAck::Refused},
        {Bytes({0x37, 0x5C, 0x30, 0x00, 0x00}), SettingsAck::Refused},
        {Bytes({0x37, 0x20, 0x00, 0x00}), SettingsAck::Refused},
        {Bytes({0x37, 0x5C, 0x32, 0x00}), SettingsAck::Refused},
        {ByteString(), SettingsAck::Refused},
    };
    for (const Row& row : rows) EXPECT_EQ(ClassifySettingsAck(row.reply), row.ack) << row.reply.size();
}

TEST(DeviceBytes, JsonSettingsReply) {
    struct Row {
        ByteString reply;
        JsonSettingsReply verdict;
    };
    // Here four bytes are required and the third decides. The first two and the last may hold
    // other values, as the second row shows.
    const Row rows[] = {
        {Bytes({0x37, 0x5C, 0x30, 0x00}), JsonSettingsReply::Accepted},
        {Bytes({0x00, 0x00, 0x30, 0xFF}), JsonSettingsReply::Accepted},
        {Bytes({0x37, 0x5C, 0x31, 0x00}), JsonSettingsReply::Refused},
        {Bytes({0x37, 0x5C, 0x30}), JsonSettingsReply::NoValidReply},
        {Bytes({0x37, 0x5C, 0x30, 0x00, 0x00}), JsonSettingsReply::NoValidReply},
        {ByteString(), JsonSettingsReply::NoValidReply},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClassifyJsonSettingsReply(row.reply), row.verdict) << row.reply.size();
}

TEST(DeviceBytes, ContentBlockReply) {
    struct Row {
        ByteString reply;
        bool refused;
    };
    // Fewer than three bytes is no refusal, and extra bytes are ignored. From three bytes on, a
    // third byte other than 0x30 refuses.
    const Row rows[] = {
        {ByteString(), false},
        {Bytes({0x37, 0x5C}), false},
        {Bytes({0x37, 0x5C, 0x30}), false},
        {Bytes({0x37, 0x5C, 0x30, 0x00, 0x01}), false},
        {Bytes({0x37, 0x5C, 0x31}), true},
        {Bytes({0x00, 0x00, 0x00, 0x00}), true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsContentBlockReplyRefused(row.reply), row.refused) << row.reply.size();
}

}  // namespace
}  // namespace qnu::device
