// The printer list: what a line may hold, and that a bad line stops the run
// with its number before any printer is touched.
#include <gtest/gtest.h>

#include "fleet_list.h"

namespace qnu::fleet {
namespace {

// The text mixes what such a list may hold: a UTF-8 byte order mark, CRLF and LF endings, a tab as
// indent and a last line with no ending.
TEST(FleetList, ReadsAddressesPortsLabelsAndModelsAndSkipsCommentsAndBlankLines) {
    const std::string text =
        "\xEF\xBB\xBF# the chain's printers\r\n"
        "127.0.0.2:9101  label=\"Leeds 12, till 2\" model=QN-P40VI\r\n"
        "\n"
        "   # indented comment\n"
        "\t127.0.0.3\n"
        "printer-7.shop.local:9100 label=York";
    std::string error;
    const auto printers = ParsePrinterList(text, &error);
    ASSERT_TRUE(printers) << error;
    ASSERT_EQ(printers->size(), 3u);
    EXPECT_EQ((*printers)[0].line, 2);
    EXPECT_EQ((*printers)[0].Address(), "127.0.0.2:9101");
    EXPECT_EQ((*printers)[0].label, "Leeds 12, till 2");
    EXPECT_EQ((*printers)[0].expectedModel, "QN-P40VI");
    EXPECT_EQ((*printers)[1].line, 5);
    // A line without a port gets 9100.
    EXPECT_EQ((*printers)[1].Address(), "127.0.0.3:9100");
    EXPECT_EQ((*printers)[1].label, "");
    EXPECT_EQ((*printers)[2].Address(), "printer-7.shop.local:9100");
    EXPECT_EQ((*printers)[2].label, "York");
}

TEST(FleetList, ABadLineIsRefusedWithItsNumberAndWhy) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"127.0.0.2\n127.0.0.3:0\n", "line 2: the port of \"127.0.0.3:0\" is not 1 to 65535"},
        {"127.0.0.2:65536", "line 1: the port of \"127.0.0.2:65536\" is not 1 to 65535"},
        {"127.0.0.2:91x0", "line 1: the port of \"127.0.0.2:91x0\" is not 1 to 65535"},
        {"# a\n127.0.0.2:9100 shop12", "line 2: \"shop12\" is not key=value (label=..., model=...)"},
        {"127.0.0.2 colour=red", "line 1: unknown field \"colour\" (label, model)"},
        {"127.0.0.2 label=a label=b", "line 1: label is given twice"},
        {"127.0.0.2 model=", "line 1: model has no value"},
        {"127.0.0.2 model=\"\" model=QN-J4100", "line 1: model has no value"},
        {"127.0.0.2 label=\"Leeds", "line 1: a quoted value does not end"},
        {"127.0.0.2 label=\"a\tb\"", "line 1: label holds a control character"},
        {"../etc/passwd:9100", "line 1: \"../etc/passwd:9100\" is not an address (address[:port])"},
        {"127.0.0.2\n\n127.0.0.2:9100", "line 3: 127.0.0.2:9100 is listed twice"},
        {"# nothing\n\n", "the list names no printer"},
        {"", "the list names no printer"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParsePrinterList(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    // 201 characters is one more than the limit.
    EXPECT_FALSE(ParsePrinterList("127.0.0.2 label=" + std::string(201, 'x'), &error));
    EXPECT_EQ(error, "line 1: label is longer than 200 characters");
}

}  // namespace
}  // namespace qnu::fleet
