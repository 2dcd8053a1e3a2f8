// The fault scripts of the printer process, written as command-line values,
// turned into the printer model's reply rules and restart plans.
//
//   --reply ANSWER:CLASS[:TIMES[:DELAY_MS]]
//       the next TIMES blocks of CLASS that the host asks about get ANSWER
//       (TIMES 0: every one; default 1), arriving DELAY_MS after the block.
//       ANSWER: accept | accept-short | busy | refuse | silent
//       CLASS:  json-settings | settings-image | logo | opaque | any
//   --restart-after CLASS:DELAY_MS:DOWN_MS
//       DELAY_MS after the first applied block of CLASS the printer restarts:
//       it closes its connections and refuses new ones for DOWN_MS.
//   --drop-at-block N
//       when the N-th block of a connection begins, the printer closes that
//       connection (once), as a printer that loses its link does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "printer_model.h"

namespace qnu::printer {

struct RestartSpec {
    std::function<bool(const sim::ReceivedBlock&)> match;
    std::string className;
    std::uint32_t delayMs = 0;
    std::uint32_t downMs = 0;
};

std::optional<sim::ReplyRule> ParseReplyRule(std::string_view spec, std::string* error);
std::optional<RestartSpec> ParseRestart(std::string_view spec, std::string* error);
// Null for "any".
std::optional<std::function<bool(const sim::ReceivedBlock&)>> ParseBlockClass(std::string_view name);
// The answers and block classes the two options take, for --help.
std::string FaultHelp();

}  // namespace qnu::printer
