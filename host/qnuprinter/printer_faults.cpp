/*
 * Turns colon-separated fault specs from the command line into reply rules and restart plans. Both
 * parsers cut the text with Split, resolve the block class through ParseBlockClass and read the
 * figures with Number; a spec that fails at any step yields nullopt and an error that quotes it.
 */
#include "printer_faults.h"

#include <charconv>
#include <vector>

namespace qnu::printer {
namespace {

// Keeps empty fields, so "busy::2" gives three parts and an empty text gives one. The parts are
// views into the argument, which must outlive them.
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

// The whole text must be decimal digits that fit 32 bits: "12x" stops early at x, and "", "-1" and
// 4294967296 are errors.
std::optional<std::uint32_t> Number(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::function<bool(const sim::ReceivedBlock&)>> ParseBlockClass(std::string_view name) {
    using sim::BlockClass;
    // An empty function inside a filled optional. Callers must test the optional and not the
    // function, or "any" would look like an unknown class.
    if (name == "any") return std::function<bool(const sim::ReceivedBlock&)>();
    const std::pair<std::string_view, BlockClass> classes[] = {
        {"json-settings", BlockClass::JsonSettings},
        {"settings-image", BlockClass::SettingsImage},
        {"logo", BlockClass::LogoData},
        {"opaque", BlockClass::Opaque},
    };
    for (const auto& [text, cls] : classes)
        if (name == text) return sim::OfClass(cls);
    return std::nullopt;
}

std::optional<sim::ReplyRule> ParseReplyRule(std::string_view spec, std::string* error) {
    const auto parts = Split(spec);
    if (parts.size() < 2 || parts.size() > 4) {
        *error = "a reply rule is ANSWER:CLASS[:TIMES[:DELAY_MS]]: " + std::string(spec);
        return std::nullopt;
    }
    sim::ReplyRule rule;
    const std::pair<std::string_view, sim::ReplyKind> answers[] = {
        {"accept", sim::ReplyKind::Accept}, {"accept-short", sim::ReplyKind::AcceptShort},
        {"busy", sim::ReplyKind::Busy},     {"refuse", sim::ReplyKind::Refuse},
        {"silent", sim::ReplyKind::Silent},
    };
    bool known = false;
    for (const auto& [text, kind] : answers) {
        if (parts[0] == text) {
            rule.reply = kind;
            known = true;
        }
    }
    auto match = ParseBlockClass(parts[1]);
    if (!known || !match) {
        *error = "unknown answer or block class in " + std::string(spec);
        return std::nullopt;
    }
    rule.match = *match;
    // Left-out fields keep the defaults of ReplyRule. DELAY_MS can be given only after TIMES, as
    // the fields are told apart by position.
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
    // With a wrong number of parts all three stay empty, so the single test below covers both a
    // bad shape and a bad field.
    if (parts.size() == 3) {
        match = ParseBlockClass(parts[0]);
        delay = Number(parts[1]);
        down = Number(parts[2]);
    }
    if (!match || !delay || !down) {
        *error = "a restart is CLASS:DELAY_MS:DOWN_MS: " + std::string(spec);
        return std::nullopt;
    }
    // The class name is copied as text, since parts only views the spec.
    return RestartSpec{*match, std::string(parts[0]), *delay, *down};
}

}  // namespace qnu::printer
