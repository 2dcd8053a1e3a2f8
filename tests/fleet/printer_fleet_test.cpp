// qnuprinter fleet: printers at loopback addresses of their own, each a
// different printer (serial number, settings), listed so that qnuhost --fleet
// reads the list as it stands.
#include <gtest/gtest.h>

#include <set>

#include "fleet_list.h"
#include "platform/text.h"
#include "printer_fleet.h"
#include "support/temp_dir.h"
#include "tcp_engine.h"
#include "tcp_engine_identity.h"

namespace qnu::printer {
namespace {

// Checks which addresses a fleet's printers get, and that a started fleet answers as its list
// says. The first test tries NthAddress alone; the second starts three printers, parses the list
// they give, and asks each listed address for its identity over TCP. Start has to succeed before
// ListText is read, and the stop is requested before Wait.
TEST(PrinterFleet, AddressesFollowTheFirstAndStayInTheLoopbackNetwork) {
    struct Case {
        const char* first;
        int index;
        const char* address;
    };
    const Case cases[] = {
        {"127.0.0.2", 0, "127.0.0.2"},   {"127.0.0.2", 3, "127.0.0.5"},     {"127.0.0.255", 1, "127.0.1.0"},
        {"127.255.255.253", 1, "127.255.255.254"}, {"127.255.255.254", 1, ""},  {"10.0.0.1", 0, ""},
        {"127.0.0", 0, ""},              {"127.0.0.1x", 0, ""},             {"127.0.0.2", -1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NthAddress(c.first, c.index), c.address) << c.first << " + " << c.index;
}

TEST(PrinterFleet, EachPrinterIsAnotherAtItsOwnAddressAndTheListReadsBack) {
    // Declared before the fleet, so the state folder is removed only after the fleet is destroyed.
    qnu::test::TempDir temp;
    FleetOptions options;
    options.stateFolder = WideToUtf8(temp.Path());
    options.count = 3;
    options.firstAddress = "127.0.0.20";
    // Two models for three printers are dealt out in turn, so the third gets the first model
    // again.
    options.models = {"QN-P40VI", "QN-J4100"};
    options.timeLimitMs = 60000;
    PrinterFleet fleet;
    std::string error;
    ASSERT_TRUE(fleet.Start(options, &error)) << error;

    const auto printers = fleet::ParsePrinterList(fleet.ListText(), &error);
    ASSERT_TRUE(printers) << error << "\n" << fleet.ListText();
    ASSERT_EQ(printers->size(), 3u);
    std::set<std::string> serials;
    const char* models[] = {"QN-P40VI", "QN-J4100", "QN-P40VI"};
    for (std::size_t i = 0; i < 3; ++i) {
        const fleet::FleetPrinter& p = (*printers)[i];
        EXPECT_EQ(p.host, "127.0.0." + std::to_string(20 + i));
        EXPECT_EQ(p.expectedModel, models[i]);
        sim::TcpEngine engine(sim::TcpEngineConfig{p.host, p.port});
        const auto text = engine.Query(sim::wire::kQueryIdentity, 5000);
        ASSERT_TRUE(text) << p.Address();
        const auto identity = sim::IdentityFromJson(*text, &error);
        ASSERT_TRUE(identity) << error;
        EXPECT_EQ(identity->model, models[i]);
        const std::string& settings = identity->settingsJson;
        const std::size_t at = settings.find("\"SerialNo\":\"");
        ASSERT_NE(at, std::string::npos);
        // The searched key with its quotes and colon is 12 characters long, so the value starts at
        // at + 12 and ends before the next quote. The set drops duplicates, so its size shows
        // whether the serial numbers differ.
        serials.insert(settings.substr(at + 12, settings.find('"', at + 12) - at - 12));
    }
    EXPECT_EQ(serials.size(), 3u);
    fleet.RequestStop();
    fleet.Wait();
}

}  // namespace
}  // namespace qnu::printer
