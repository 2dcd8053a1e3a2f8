// qnuprinter: the simulated receipt printer as a process of its own, on a
// loopback TCP port, for the host program qnuhost.exe (and the tests).
//
//   qnuprinter serve --state DIR [--port N] [--model NAME | --profile FILE] [faults…]
//                    [--ignore PATH] [--clamp PATH=VALUE]   settings accepted, not applied as sent
//   qnuprinter get PATH --state DIR          a setting of the running printer
//   qnuprinter set PATH VALUE --state DIR    change one (a string value)
//   qnuprinter settings|status|stop --state DIR
//   qnuprinter restart MS --state DIR        restart now, refusing connections for MS
//   qnuprinter check FILE.BAK --state DIR    confirm the last restore block by block
//   qnuprinter fleet --state DIR --count N   N printers at 127.0.0.2, .3, … (DIR/printers.txt lists them)
//
// The control commands find the running printer through DIR/control.port.
#include <CLI/CLI.hpp>

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "printer_fleet.h"
#include "printer_server.h"
#include "platform/file.h"
#include "platform/text.h"
#include "restore_check.h"
#include "tcp_engine_socket.h"

namespace {

using namespace qnu::printer;

// Neither pointer owns its object. Each is set once its server or fleet has started and cleared
// when the wait for it returns, because the object is a local of main.
PrinterServer* g_server = nullptr;
PrinterFleet* g_fleet = nullptr;

// Only asks for a stop; the cleanup happens in main after Run or Wait returns. A pointer that is
// null is skipped, so one handler serves both modes.
void OnSignal(int) {
    if (g_server) g_server->RequestStop();
    if (g_fleet) g_fleet->RequestStop();
}

// ADDRESS:PORT of --listen, on 127.0.0.0/8 only.
bool SplitListen(const std::string& text, ServerOptions* options, std::string* error) {
    const std::size_t colon = text.rfind(':');
    const std::string port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    options->host = text.substr(0, colon);
    // The checks run left to right, so std::stoul sees only one to five digits and cannot throw.
    // "70000" gets past the length check and is stopped by the comparison with 65535.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(port) > 65535) {
        *error = "--listen takes 127.0.0.N:PORT (PORT 0: a free one)";
        return false;
    }
    // The name localhost is refused by itself, whatever IsLoopbackHost says of it: this option
    // takes an address in digits.
    if (options->host == "localhost" || !qnu::sim::net::IsLoopbackHost(options->host)) {
        *error = "--listen: " + options->host + " is not an address of 127.0.0.0/8";
        return false;
    }
    options->port = static_cast<std::uint16_t>(std::stoul(port));
    return true;
}

// The exit code tells the two kinds of failure apart: 2 when no printer could be reached, 1 when
// it answered with a refusal. Error texts go to standard error, so standard output carries only
// the answer.
int Control(const std::string& state, const std::string& request) {
    // The port comes from a file in the state folder, so the folder given must be the one the
    // running printer was started with.
    const auto port = PrinterState::ReadPort(state, "control.port");
    if (!port) {
        std::fprintf(stderr, "qnuprinter: no printer runs with the state folder %s\n", state.c_str());
        return 2;
    }
    const auto answer = qnu::sim::wire::SendControl(*port, request);
    if (!answer) {
        std::fprintf(stderr, "qnuprinter: the printer's maintenance port %u does not answer\n",
                     static_cast<unsigned>(*port));
        return 2;
    }
    if (!answer->ok) {
        std::fprintf(stderr, "qnuprinter: %s\n", answer->text.c_str());
        return 1;
    }
    if (!answer->text.empty()) std::printf("%s\n", answer->text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The simulated receipt printer on a loopback TCP port.", "qnuprinter"};
    // Exactly one subcommand is required. The code after the parse relies on this: when no other
    // subcommand was chosen, what is left is serve.
    app.require_subcommand(1);
    // One variable takes --state for serve and for the control commands. That works because a
    // single run parses just one of them; fleet stores its folder in its own options.
    std::string state;

    ServerOptions options;
    std::string model = "QN-P40VI";
    std::string profileFile;
    std::string serial;
    std::vector<std::string> replies;
    std::vector<std::string> restarts;
    std::vector<std::string> clamps;
    // Shared by serve and fleet, so both stop after 15 minutes unless told otherwise.
    double timeLimit = 900;
    auto* serve = app.add_subcommand("serve", "Run the printer");
    serve->add_option("--state", state, "The state folder (created when missing)")->required();
    serve->add_option("--host", options.host, "The loopback address to listen on")->capture_default_str();
    std::string listen;
    serve->add_option("--listen", listen, "127.0.0.N:PORT to listen on (in place of --host and --port)");
    serve->add_option("--port", options.port,
                      "The printer's port (0: a free one, written to DIR/printer.port)");
    serve->add_option("--control-port", options.controlPort, "The maintenance port (0: a free one)");
    serve->add_option("--model", model, "A built-in model: QN-P40VI, QN-J4100, QN-r55III")
        ->capture_default_str();
    serve->add_option("--profile", profileFile, "A profile file (JSON) instead of a built-in model");
    serve->add_option("--serial", serial,
                      "The serial number it reports (PrinterSpec/Product/SerialNo) in place of its model's");
    serve->add_option("--reply", replies, "ANSWER:CLASS[:TIMES[:DELAY_MS]] scripted answers, in order");
    serve->add_option("--restart-after", restarts, "CLASS:DELAY_MS:DOWN_MS restart after an applied block");
    serve->add_option("--ignore", options.ignored, "PATH: accept settings but keep the value at PATH");
    serve->add_option("--clamp", clamps, "PATH=VALUE: where settings set PATH, take VALUE instead");
    serve->add_option("--drop-at-block", options.dropAtBlock,
                      "Close the connection as its N-th block begins (once)");
    serve->add_option("--down-at-start", options.downAtStartMs, "Refuse connections for MS after the start");
    serve->add_option("--time-limit", timeLimit, "Stop after this many seconds (0: never)")
        ->capture_default_str();
    serve->add_flag("--echo", options.echo, "Also write the log to standard output");
    serve->footer(FaultHelp());

    std::string path, value, bakFile;
    std::uint32_t restartMs = 0;
    auto* get = app.add_subcommand("get", "Print a setting of the running printer");
    get->add_option("PATH", path, "A path such as Setting/Print/Speed")->required();
    get->add_option("--state", state, "The printer's state folder")->required();
    auto* set = app.add_subcommand("set", "Change a setting of the running printer (as a string)");
    set->add_option("PATH", path, "A path such as Setting/Print/Speed")->required();
    set->add_option("VALUE", value, "The new text")->required();
    set->add_option("--state", state, "The printer's state folder")->required();
    auto* settings = app.add_subcommand("settings", "Print the running printer's settings document");
    settings->add_option("--state", state, "The printer's state folder")->required();
    auto* status = app.add_subcommand("status", "Print whether the printer is up, and its counts");
    status->add_option("--state", state, "The printer's state folder")->required();
    auto* restart = app.add_subcommand("restart", "Restart the running printer now");
    restart->add_option("MS", restartMs, "How long it refuses connections")->required();
    restart->add_option("--state", state, "The printer's state folder")->required();
    auto* stop = app.add_subcommand("stop", "Stop the running printer");
    stop->add_option("--state", state, "The printer's state folder")->required();
    auto* check = app.add_subcommand("check", "Confirm the last restore of a BAK file block by block");
    check->add_option("FILE", bakFile, "The BAK file that was restored")->required();
    check->add_option("--state", state, "The printer's state folder")->required();

    FleetOptions fleetOptions;
    std::string fleetModels;
    auto* fleet = app.add_subcommand("fleet", "Run many printers, each at a loopback address of its own");
    fleet->add_option("--state", fleetOptions.stateFolder, "The folder of their state folders and printers.txt")
        ->required();
    fleet->add_option("--count", fleetOptions.count, "How many")->capture_default_str();
    fleet->add_option("--first", fleetOptions.firstAddress, "The first one's address (the next ones follow it)")
        ->capture_default_str();
    fleet->add_option("--models", fleetModels, "Their models, in turn, comma-separated (default QN-P40VI)");
    fleet->add_option("--time-limit", timeLimit, "Stop after this many seconds (0: never)")->capture_default_str();

    try {
        // CLI11 reports a request for help as an exception too, with exit code 0. Real parse
        // errors have various codes, and they all become 2 here, the code for a command that could
        // not be run.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        // A subcommand converts to true when it was given on the command line. The control
        // commands return here, before any server option is looked at.
        if (*get) return Control(state, "get " + path);
        if (*set) {
            // The request is one line of text with the value at its end, so a line break is
            // refused before anything is sent. Spaces in the value go through as they are.
            if (value.find_first_of("\r\n") != std::string::npos) {
                std::fprintf(stderr, "qnuprinter: a value is one line\n");
                return 2;
            }
            return Control(state, "set " + path + " " + value);
        }
        if (*settings) return Control(state, "settings");
        if (*status) return Control(state, "status");
        if (*restart) return Control(state, "restart " + std::to_string(restartMs));
        if (*stop) return Control(state, "stop");
        // Works from the BAK file and the state folder and sends no control request from here. The
        // lines are printed whether or not the check passed; the exit code carries the verdict, 0
        // or 1.
        if (*check) {
            const CheckReport report = CheckRestore(bakFile, state);
            for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
            return report.ok ? 0 : 1;
        }

        std::string error;
        // The upper bound is one day. In milliseconds that is 86400000, well inside 32 bits, so
        // the casts further down cannot overflow; 1.5 seconds becomes 1500.
        if (timeLimit < 0 || timeLimit > 86400) {
            std::fprintf(stderr, "qnuprinter: --time-limit is 0 to 86400 seconds\n");
            return 2;
        }
        if (*fleet) {
            if (!fleetModels.empty()) {
                // A given list replaces the models the options start with instead of adding to
                // them.
                fleetOptions.models.clear();
                // Each piece is taken as it stands, without trimming. For "A,B" the commas are
                // found at 1 and then at the size, 3; from becomes 4 and the loop ends.
                for (std::size_t from = 0; from <= fleetModels.size();) {
                    const std::size_t comma = std::min(fleetModels.find(',', from), fleetModels.size());
                    fleetOptions.models.push_back(fleetModels.substr(from, comma - from));
                    from = comma + 1;
                }
            }
            fleetOptions.timeLimitMs = static_cast<std::uint32_t>(timeLimit * 1000);
            std::error_code failed;
            // A folder that already exists is no error, so a fleet can be started again on the
            // same one.
            std::filesystem::create_directories(fleetOptions.stateFolder, failed);
            if (failed) {
                std::fprintf(stderr, "qnuprinter: cannot create %s\n", fleetOptions.stateFolder.c_str());
                return 2;
            }
            PrinterFleet printers;
            if (!printers.Start(fleetOptions, &error)) {
                std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
                return 2;
            }
            // Asked for only after Start has succeeded, so printers.txt is not written for a fleet
            // that did not come up.
            const std::string list = printers.ListText();
            const std::string listFile = fleetOptions.stateFolder + "/printers.txt";
            if (!qnu::platform::WriteWholeFile(qnu::Utf8ToWide(listFile), list)) {
                std::fprintf(stderr, "qnuprinter: cannot write %s\n", listFile.c_str());
                return 2;
            }
            // Set before the handlers are installed, so that a signal caught by them finds the
            // fleet to stop.
            g_fleet = &printers;
            std::signal(SIGINT, OnSignal);
            std::signal(SIGTERM, OnSignal);
            std::printf("qnuprinter: %d printers, listed in %s\n%s", fleetOptions.count, listFile.c_str(),
                        list.c_str());
            // Standard output is usually buffered in full when it goes to a pipe or a file.
            // Without the flush, a program waiting for this line could see it only after the fleet
            // had ended.
            std::fflush(stdout);
            printers.Wait();
            // The fleet is destroyed on leaving this block, so the handler must lose its pointer
            // first.
            g_fleet = nullptr;
            return 0;
        }
        // Runs after the parse and overwrites both host and port, so --listen wins over --host and
        // --port wherever it stands on the command line.
        if (!listen.empty() && !SplitListen(listen, &options, &error)) {
            std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
            return 2;
        }
        // A profile file takes precedence, and --model is then not looked at, even when it was
        // given.
        if (!profileFile.empty()) {
            auto profile = LoadProfileFile(profileFile, &error);
            if (!profile) {
                std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
                return 2;
            }
            options.profile = std::move(*profile);
        } else {
            options.profile = BuiltInProfile(model);
        }
        // Has to come after the profile is chosen, since it changes the settings inside that
        // profile.
        if (!serial.empty() && !WithSerialNumber(options.profile, serial)) {
            std::fprintf(stderr, "qnuprinter: the profile's settings cannot take a serial number\n");
            return 2;
        }
        // Rules are added in command-line order, which is the order --reply promises. The first
        // one that does not parse ends the run before a port is opened.
        for (const std::string& spec : replies) {
            auto rule = ParseReplyRule(spec, &error);
            if (!rule) {
                std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
                return 2;
            }
            options.replyRules.push_back(std::move(*rule));
        }
        for (const std::string& spec : restarts) {
            auto r = ParseRestart(spec, &error);
            if (!r) {
                std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
                return 2;
            }
            options.restarts.push_back(std::move(*r));
        }
        for (const std::string& spec : clamps) {
            // Splits at the first equals sign, so the value may hold more of them: "A/B=x=y" sets
            // A/B to "x=y". An empty value is accepted, an empty path is not.
            const std::size_t equals = spec.find('=');
            if (equals == 0 || equals == std::string::npos) {
                std::fprintf(stderr, "qnuprinter: --clamp takes PATH=VALUE, not %s\n", spec.c_str());
                return 2;
            }
            options.clamped.emplace_back(spec.substr(0, equals), spec.substr(equals + 1));
        }
        options.timeLimitMs = static_cast<std::uint32_t>(timeLimit * 1000);
        options.stateFolder = state;

        // Copied now because the next line moves the options into the server, and the host is
        // still needed for the message below.
        const std::string host = options.host;
        PrinterServer server(std::move(options));
        if (!server.Start(&error)) {
            std::fprintf(stderr, "qnuprinter: %s\n", error.c_str());
            return 2;
        }
        g_server = &server;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // The ports are asked of the server, not taken from the options, because port 0 asks for a
        // free one that is known only after Start.
        std::printf("qnuprinter: listening on %s:%u, maintenance port %u, state %s\n", host.c_str(),
                    static_cast<unsigned>(server.Port()), static_cast<unsigned>(server.ControlPort()),
                    state.c_str());
        std::fflush(stdout);
        server.Run();
        g_server = nullptr;
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qnuprinter: %s\n", e.what());
        return 2;
    }
}
