// Little-endian loads and stores keep the byte order of the formats on any
// machine; the cursor never reads past the end and, once a read failed,
// fails every later read, even one that would fit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/bytes.h"

namespace qnu::platform {
namespace {

TEST(Bytes, LoadsAndStoresLittleEndian) {
    std::array<std::uint8_t, 6> buffer{};
    StoreLe32(buffer.data(), 0x80C0FF01u);  // top bit set: no sign spreads into the value
    StoreLe16(buffer.data() + 4, 0xFE02);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 6>{0x01, 0xFF, 0xC0, 0x80, 0x02, 0xFE}));
    EXPECT_EQ(LoadLe32(buffer.data()), 0x80C0FF01u);
    EXPECT_EQ(LoadLe16(buffer.data() + 4), 0xFE02);
    const char text[] = "\x10\x20\x30\xF0";
    EXPECT_EQ(LoadLe32(text), 0xF0302010u);
}

TEST(ByteCursor, ReadsARecordAndChecksOnce) {
    // A table entry: kind, sub-id, 32-bit length.
    const std::uint8_t entry[] = {0x05, 0x02, 0x10, 0x00, 0x00, 0x01};
    ByteCursor cursor(entry);
    EXPECT_EQ(cursor.U8(), 5);
    EXPECT_EQ(cursor.U8(), 2);
    EXPECT_EQ(cursor.U32(), 0x01000010u);
    EXPECT_TRUE(cursor.Ok());
    EXPECT_EQ(cursor.Remaining(), 0u);
}

TEST(ByteCursor, AReadPastTheEndFailsForGood) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
    struct Case {
        const char* name;
        std::size_t skip;
    };
    for (const Case& c : {Case{"nothing read yet", 0}, Case{"one byte left", 2}, Case{"skip too far", 4}}) {
        SCOPED_TRACE(c.name);
        ByteCursor cursor(bytes);
        cursor.Skip(c.skip);
        EXPECT_EQ(cursor.U32(), 0u);
        EXPECT_FALSE(cursor.Ok());
        EXPECT_EQ(cursor.U8(), 0);  // would fit when nothing was skipped, but the cursor has failed
        EXPECT_TRUE(cursor.Bytes(1).empty());
        EXPECT_LE(cursor.Offset(), sizeof bytes);
    }
    ByteCursor huge(bytes);
    EXPECT_TRUE(huge.Bytes(SIZE_MAX).empty());  // no wrap-around in the check
    EXPECT_FALSE(huge.Ok());
}

}  // namespace
}  // namespace qnu::platform
