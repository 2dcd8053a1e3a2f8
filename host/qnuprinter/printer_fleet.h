// Many simulated printers from one command (qnuprinter fleet): printer i sits
// at its own loopback address (127.0.0.2, 127.0.0.3, …) on a free port, with
// a state folder of its own, a model from the list given, a serial number of
// its own (which is also its administrator password, as the built-in models
// have it) and settings that vary from printer to printer. The printer list
// for qnuhost --fleet is written beside them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "printer_server.h"

namespace qnu::printer {

// Printer `index` (from 0) of a fleet: the built-in `model` with its own
// serial number and administrator password, print speed and density.
PrinterProfile VariedProfile(const std::string& model, int index);

// `profile` reporting `serial` as its serial number (its administrator
// password stays as it was); false when its settings are not a JSON object.
bool WithSerialNumber(PrinterProfile& profile, const std::string& serial);

// The index-th loopback address from `first` (127.0.0.2 + 3 → 127.0.0.5);
// empty when it would leave 127.0.0.0/8.
std::string NthAddress(const std::string& first, int index);

struct FleetOptions {
    std::string stateFolder;           // printer-001, printer-002 … and printers.txt below it
    int count = 4;
    std::string firstAddress = "127.0.0.2";
    std::vector<std::string> models = {"QN-P40VI"};
    std::uint32_t timeLimitMs = 0;
};

class PrinterFleet {
public:
    // Starts every printer, each serving on a thread of its own. False with why
    // (those already started are stopped).
    bool Start(const FleetOptions& options, std::string* error);
    // The printer list (qnuhost --fleet) of the running printers.
    std::string ListText() const;
    // Until every printer has stopped (RequestStop, each one's stop command or time limit).
    void Wait();
    void RequestStop();
    PrinterFleet();
    ~PrinterFleet();
    PrinterFleet(const PrinterFleet&) = delete;
    PrinterFleet& operator=(const PrinterFleet&) = delete;

private:
    struct Member;
    std::vector<std::unique_ptr<Member>> m_members;
};

}  // namespace qnu::printer
