// The printer list of a fleet run: one printer a line, `address[:port]` and
// then optional `key=value` fields (a value in double quotes may hold blanks):
//
//   # shop 12, Leeds
//   127.0.0.2:9100  label="Leeds 12"  model=QN-P40VI
//   127.0.0.3
//
// `label` names the printer for people (the shop, the till); `model` is the
// model the printer is expected to be. The whole list is read before anything
// runs, so a bad line stops the run with its line number and no printer is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qnu::fleet {

inline constexpr std::uint16_t kDefaultPrinterPort = 9100;

struct FleetPrinter {
    int line = 0;  // in the list, from 1
    std::string host;
    std::uint16_t port = kDefaultPrinterPort;
    std::string label;
    std::string expectedModel;

    std::string Address() const { return host + ":" + std::to_string(port); }
};

// The printers of `text`, or nullopt with `error` naming the line and what is
// wrong. An address is an IPv4 address or a host name; a printer listed twice is refused.
std::optional<std::vector<FleetPrinter>> ParsePrinterList(const std::string& text, std::string* error);

}  // namespace qnu::fleet
