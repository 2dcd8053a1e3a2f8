/*
 * Checks how device commands are framed, which functions are refused and what happens when Build
 * is called more than once. Build validates and encodes a request into the object, and GetCommand
 * then hands out what has been gathered, or an error and an empty output when there is nothing.
 * Functions 0x32 and 0x33 use a long form with a 4-byte length, while the other supported ones use
 * a short form with a 2-byte length.
 */
#include "device/device_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qnu::device {
namespace {

ByteString Bytes(std::initializer_list<std::uint8_t> b) {
    return ByteString(b);
}

struct BuildRow {
    const char* name;
    std::uint8_t function, parameter;
    ByteString data;
    // Tells a null data pointer from a pointer to an empty string, since Build receives null when
    // this is false.
    bool hasData;
    ByteString expected;  // the whole command when built
};

TEST(CDeviceInfoCommand, Framing) {
    ByteString big(std::string(300, 'x'));
    // The length counts function, parameter and data: 1 + 1 + 300 = 302 = 0x012E, stored low byte
    // first as 0x2E 0x01.
    ByteString big302 = Bytes({0x1D, 0x28, 0x49, 0x2E, 0x01, 0x34, 0x05});
    big302.append(big);
    // kNoParameter drops the parameter byte from both frame and length, whereas 0x00 is a real
    // parameter. Hence 0x31 alone has length 1, but 0x35 with 0x00 has length 2.
    const BuildRow rows[] = {
        {"json {}", 0x32, 0x00, ByteString(std::string_view("{}")), true,
         Bytes({0x1D, 0x38, 0x49, 0x04, 0x00, 0x00, 0x00, 0x32, 0x00, 0x7B, 0x7D})},
        {"no parameter, no data", 0x31, kNoParameter, {}, false, Bytes({0x1D, 0x28, 0x49, 0x01, 0x00, 0x31})},
        {"300 data bytes, short form", 0x34, 0x05, big, true, big302},
        {"long form 0x33, empty data",
         0x33,
         0x07,
         {},
         true,
         Bytes({0x1D, 0x38, 0x49, 0x02, 0x00, 0x00, 0x00, 0x33, 0x07})},
        {"0x36 no parameter with data", 0x36, kNoParameter, Bytes({0xAA, 0xBB}), true,
         Bytes({0x1D, 0x28, 0x49, 0x03, 0x00, 0x36, 0xAA, 0xBB})},
        {"0x35 parameter 0x00", 0x35, 0x00, {}, false, Bytes({0x1D, 0x28, 0x49, 0x02, 0x00, 0x35, 0x00})},
    };
    for (const BuildRow& row : rows) {
        CDeviceInfoCommand command;
        EXPECT_EQ(command.Build({row.function, row.parameter, row.hasData ? &row.data : nullptr}),
                  kCommandBuilt)
            << row.name;
        // The old content proves that GetCommand replaces the output instead of appending to it.
        ByteString out(std::string_view("stale"));
        EXPECT_EQ(command.GetCommand(out), kCommandBuilt) << row.name;
        EXPECT_TRUE(out == row.expected) << row.name;
    }
}

TEST(CDeviceInfoCommand, RefusesFunctionsOutsideTheRange) {
    // These values sit just outside the supported range 0x31 to 0x36, and at both ends of a byte.
    for (std::uint8_t f : {0x00, 0x30, 0x37, 0xFF}) {
        CDeviceInfoCommand command;
        EXPECT_EQ(command.Build({f, 0x00, nullptr}), kErrCommandNotSupported) << int(f);
        ByteString out(std::string_view("stale"));
        EXPECT_EQ(command.GetCommand(out), kErrNoCommand);
        EXPECT_TRUE(out.empty());
    }
    // A failed Build leaves an earlier command as it was.
    CDeviceInfoCommand command;
    ASSERT_EQ(command.Build({0x31, kNoParameter, nullptr}), kCommandBuilt);
    EXPECT_EQ(command.Build({0x37, 0x00, nullptr}), kErrCommandNotSupported);
    ByteString out;
    EXPECT_EQ(command.GetCommand(out), kCommandBuilt);
    EXPECT_TRUE(out == Bytes({0x1D, 0x28, 0x49, 0x01, 0x00, 0x31}));
}

TEST(CDeviceInfoCommand, ShortFormLengthLimit) {
    // 65534 data bytes and the function byte fill the 2-byte field exactly.
    ByteString data(std::string(65534, 'd'));
    CDeviceInfoCommand fits;
    ASSERT_EQ(fits.Build({0x31, kNoParameter, &data}), kCommandBuilt);
    ByteString out;
    ASSERT_EQ(fits.GetCommand(out), kCommandBuilt);
    EXPECT_EQ(out[3], 0xFF);
    EXPECT_EQ(out[4], 0xFF);
    // One more byte would wrap the length: refused rather than mis-framed.
    CDeviceInfoCommand tooLong;
    // The parameter makes the count 65534 + 2 = 65536, which two bytes would store as 0.
    EXPECT_EQ(tooLong.Build({0x31, 0x00, &data}), kErrCommandNotSupported);
    EXPECT_EQ(tooLong.GetCommand(out), kErrNoCommand);
    // The long form takes it.
    CDeviceInfoCommand longForm;
    ASSERT_EQ(longForm.Build({0x32, 0x00, &data}), kCommandBuilt);
    ASSERT_EQ(longForm.GetCommand(out), kCommandBuilt);
    // The same 65536 fits in four bytes as 00 00 01 00. Comparing the first seven bytes covers the
    // prefix and the length.
    EXPECT_TRUE(ByteString(out.data(), 7) == Bytes({0x1D, 0x38, 0x49, 0x00, 0x00, 0x01, 0x00}));
}

TEST(CDeviceInfoCommand, SecondBuildAppendsASecondWholeCommand) {
    CDeviceInfoCommand command;
    const ByteString data = Bytes({0x01, 0x02});
    ASSERT_EQ(command.Build({0x31, kNoParameter, nullptr}), kCommandBuilt);
    ASSERT_EQ(command.Build({0x32, 0x00, &data}), kCommandBuilt);
    ByteString out;
    ASSERT_EQ(command.GetCommand(out), kCommandBuilt);
    // Each command keeps its own prefix and length, so the result is a plain concatenation in
    // Build order. Use a new object when a single command is wanted.
    EXPECT_TRUE(out == Bytes({0x1D, 0x28, 0x49, 0x01, 0x00, 0x31,  //
                              0x1D, 0x38, 0x49, 0x04, 0x00, 0x00, 0x00, 0x32, 0x00, 0x01, 0x02}));
}

TEST(CBaseCommand, BuildsNothing) {
    std::unique_ptr<ICommander> base = std::make_unique<CBaseCommand>();
    // CDeviceInfoCommand accepts function 0x32, so this error comes from the base class and not
    // from a range check.
    EXPECT_EQ(base->Build({0x32, 0x00, nullptr}), kErrNotImplemented);
    ByteString out(std::string_view("stale"));
    EXPECT_EQ(base->GetCommand(out), kErrNoCommand);
    EXPECT_TRUE(out.empty());
    // Through the same interface pointer, the derived class supplies a Build that works.
    std::unique_ptr<ICommander> device = std::make_unique<CDeviceInfoCommand>();
    EXPECT_EQ(device->Build({0x31, kNoParameter, nullptr}), kCommandBuilt);
}

}  // namespace
}  // namespace qnu::device
