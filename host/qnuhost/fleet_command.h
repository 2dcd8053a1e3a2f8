// qnuhost --fleet: one command on every printer of a list, each printer in a
// qnuhost process of its own (so a printer that hangs or a module that
// crashes stops no other), with live progress on the console, one question
// before a restore, and fleet-report.{json,csv,html} at the end.
#pragma once

#include <functional>
#include <string>

namespace qnu::fleet {

struct FleetCommandOptions {
    std::string list;          // the printer list file
    std::string backupFolder;  // one of the three commands
    std::string restoreFile;
    std::string checkFile;
    std::string reportFolder = ".";
    unsigned parallel = 0;     // 0: the smaller of 8 and the cores
    bool yes = false;          // restore without asking
    std::string answer = "yes";  // the module's questions, in every printer's run
    std::string password;        // handed to each run through its environment, never its command line
    double timeLimit = 0;        // per printer, seconds (0: the single run's default)
    std::string module, languageFolder;
    std::function<void(const std::string&)> out;
};

// 0 when every printer ended as asked; 1 otherwise (the report says which);
// 2 for a usage error (a bad list line, a missing file) before anything ran.
int RunFleetCommand(const FleetCommandOptions& options);

}  // namespace qnu::fleet
