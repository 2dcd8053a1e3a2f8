/*
 * Checks Base64Encode and Base64Decode with fixed pairs, a 300-byte round trip and a list of
 * malformed texts. Both report success as a bool and write to an output argument, so the tests
 * check the two together. Outputs often hold old content beforehand, which shows that a call
 * replaces or clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto_functions.h"

namespace qnu::crypto {
namespace {

TEST(Base64, EncodesOnOneLine) {
    struct Row {
        std::string_view data, text;
    };
    // The last row gives its length because a literal that starts with NUL would otherwise make an
    // empty view. Bytes 00 FF FE split into the 6-bit values 0, 15, 63 and 62, hence A, P, / and
    // +.
    const Row rows[] = {{"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {std::string_view("\0\xff\xfe", 3), "AP/+"}};
    for (const Row& row : rows) {
        std::string text;
        ASSERT_TRUE(Base64Encode(ByteString(row.data), text)) << row.text;
        EXPECT_EQ(text, row.text);
        ByteString back;
        ASSERT_TRUE(Base64Decode(row.text, back)) << row.text;
        EXPECT_EQ(back.view(), row.data);
    }
    // Long enough that a line-breaking codec would wrap it (at 64 or 76 characters).
    ByteString big;
    for (int i = 0; i < 300; ++i) big.push_back(static_cast<std::uint8_t>(i));
    std::string text = "stale";
    ASSERT_TRUE(Base64Encode(big, text));
    // 300 bytes are 100 groups of three, each giving four characters, with no padding.
    EXPECT_EQ(text.size(), 400u);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    ByteString back;
    ASSERT_TRUE(Base64Decode(text, back));
    EXPECT_TRUE(back == big);

    // Empty input counts as a failure, yet the 400 characters left in text are cleared.
    EXPECT_FALSE(Base64Encode(ByteString(), text));
    EXPECT_EQ(text, "");
}

TEST(Base64, DecodeRefusesWhatIsNotBase64) {
    const char* invalid[] = {"",     "\r\n", "Zg",       "Zg=",   "Z",    "Zm9vY", "====",
                             "Z===", "Zg=a", "Zg==Zg==", "Zm9v!", "Zm9-", "Zm9_",  "Zm9v\x80"};
    for (const char* text : invalid) {
        ByteString data(std::string_view("stale"));
        EXPECT_FALSE(Base64Decode(text, data)) << text;
        EXPECT_TRUE(data.empty()) << text;
    }
    // Line breaks and blanks between the characters are skipped, as the
    // Windows codec does for wrapped text.
    ByteString data;
    ASSERT_TRUE(Base64Decode("Zm9v\r\nYmFy\n", data));
    EXPECT_EQ(data.view(), "foobar");
    ASSERT_TRUE(Base64Decode(" Zm 8= ", data));
    EXPECT_EQ(data.view(), "fo");
}

}  // namespace
}  // namespace qnu::crypto
