/*
 * Turns the values of the --reply and --restart-after options into rules for the printer model.
 * Each value is cut at its colons, its words are looked up in two constant tables and its numbers
 * are read strictly. The help text is built from the same tables, so a word added there is both
 * accepted and listed. Nothing is kept between calls; on a bad value the two option parsers return
 * nullopt and write a message through the error pointer, which must not be null.
 */
#include "printer_faults.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace qnu::printer {
namespace {

// The parts are views into text, so they are good only while the caller's string lives. There is
// at least one part, and empty ones are kept: busy::5 gives busy, an empty part and 5.
std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = text.find(':', from);
        parts.push_back(
            text.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (colon == std::string_view::npos) return parts;
        from = colon + 1;
    }
}

// The whole text has to be a decimal number that fits 32 bits: an empty text, a sign, 12x and
// 4294967296 all give nullopt.
std::optional<std::uint32_t> Number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}


// The words the options take, with what each means for --help.
struct ClassWord {
    std::string_view word;
    sim::BlockClass cls;
    std::string_view meaning;
};
constexpr ClassWord kClasses[] = {
    {"json-settings", sim::BlockClass::JsonSettings, "the network settings (a JSON settings command)"},
    {"settings-image", sim::BlockClass::SettingsImage, "the printer's own settings (the settings image)"},
    {"logo", sim::BlockClass::LogoData, "stored logo data"},
    {"opaque", sim::BlockClass::Opaque, "any other block: certificates, web contents, further data"},
};

struct AnswerWord {
    std::string_view word;
    sim::ReplyKind kind;
    std::string_view meaning;
};
constexpr AnswerWord kAnswers[] = {
    {"accept", sim::ReplyKind::Accept, "the acceptance reply; the block is applied"},
    {"accept-short", sim::ReplyKind::AcceptShort, "the short acceptance reply; applied"},
    {"busy", sim::ReplyKind::Busy, "the busy reply; not applied"},
    {"refuse", sim::ReplyKind::Refuse, "the refusal reply; not applied"},
    {"silent", sim::ReplyKind::Silent, "no answer at all; not applied"},
};

}  // namespace

std::optional<std::function<bool(const sim::ReceivedBlock&)>> ParseBlockClass(std::string_view name) {
    // An empty function stands for every block, so callers test the optional for an unknown name
    // and must not take an empty function as a failure.
    if (name == "any") return std::function<bool(const sim::ReceivedBlock&)>();
    for (const ClassWord& c : kClasses)
        if (name == c.word) return sim::OfClass(c.cls);
    return std::nullopt;
}

std::string FaultHelp() {
    auto line = [](std::string_view word, std::string_view meaning) {
        std::string text = "    " + std::string(word);
        // Pads to column 20 but keeps at least two spaces: settings-image, 4 + 14 characters,
        // reaches 18 and then exactly 20.
        text.resize(std::max<std::size_t>(text.size() + 2, 20), ' ');
        return text + std::string(meaning) + "\n";
    };
    std::string help =
        "--reply ANSWER:CLASS[:TIMES[:DELAY_MS]]: the next TIMES blocks of CLASS (default 1, 0 every one)\n"
        "get ANSWER, DELAY_MS after the block. --restart-after CLASS:DELAY_MS:DOWN_MS: DELAY_MS after\n"
        "the first applied block of CLASS the printer restarts and refuses connections for DOWN_MS.\n"
        "ANSWER is one of:\n";
    for (const AnswerWord& a : kAnswers) help += line(a.word, a.meaning);
    help += "CLASS is one of:\n";
    for (const ClassWord& c : kClasses) help += line(c.word, c.meaning);
    help += line("any", "every block");
    return help;
}

std::optional<sim::ReplyRule> ParseReplyRule(std::string_view spec, std::string* error) {
    const auto parts = Split(spec);
    if (parts.size() < 2 || parts.size() > 4) {
        *error = "a reply rule is ANSWER:CLASS[:TIMES[:DELAY_MS]]: " + std::string(spec);
        return std::nullopt;
    }
    sim::ReplyRule rule;
    // Needed because an unknown answer word would otherwise leave the rule with its default reply.
    bool known = false;
    for (const AnswerWord& a : kAnswers) {
        if (parts[0] == a.word) {
            rule.reply = a.kind;
            known = true;
        }
    }
    auto match = ParseBlockClass(parts[1]);
    if (!known || !match) {
        *error = "unknown answer or block class in " + std::string(spec);
        return std::nullopt;
    }
    rule.match = *match;
    // Parts left out keep the defaults of ReplyRule. DELAY_MS can only follow a TIMES:
    // busy:logo::500 fails here on the empty number.
    if (parts.size() > 2) {
        auto times = Number(parts[2]);
        if (!times) {
            *error = "TIMES is not a number in " + std::string(spec);
            return std::nullopt;
        }
        rule.times = static_cast<int>(*times);
    }
    if (parts.size() > 3) {
        auto delay = Number(parts[3]);
        if (!delay) {
            *error = "DELAY_MS is not a number in " + std::string(spec);
            return std::nullopt;
        }
        rule.delayMs = *delay;
    }
    return rule;
}

std::optional<RestartSpec> ParseRestart(std::string_view spec, std::string* error) {
    const auto parts = Split(spec);
    std::optional<std::function<bool(const sim::ReceivedBlock&)>> match;
    std::optional<std::uint32_t> delay, down;
    if (parts.size() == 3) {
        match = ParseBlockClass(parts[0]);
        delay = Number(parts[1]);
        down = Number(parts[2]);
    }
    // A wrong number of parts leaves all three empty, so one test and one message cover every
    // failure.
    if (!match || !delay || !down) {
        *error = "a restart is CLASS:DELAY_MS:DOWN_MS: " + std::string(spec);
        return std::nullopt;
    }
    return RestartSpec{*match, std::string(parts[0]), *delay, *down};
}

}  // namespace qnu::printer
