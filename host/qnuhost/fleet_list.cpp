/*
 * Turns the text of a printer list into FleetPrinter entries, or into a single error message.
 * ParsePrinterList cuts the text into lines, skips the blank ones and those starting with #, and
 * hands the others to ParseLine, which takes the first field as the address and the rest as
 * key=value. The helpers return false at the first fault and leave its words in why;
 * ParsePrinterList puts the line number in front. One bad line therefore discards the printers
 * already read.
 */
#include "fleet_list.h"

#include <set>

namespace qnu::fleet {
namespace {

constexpr std::size_t kMaxField = 200;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool ValidHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-';
        if (!ok) return false;
    }
    return host.front() != '-' && host.front() != '.';
}

// Splits a line into fields at blanks; a double-quoted stretch keeps its blanks.
bool SplitFields(const std::string& line, std::vector<std::string>* fields, std::string* why) {
    std::string field;
    // inField is kept apart from the text in field, so that a lone pair of quotes still counts as
    // a field, an empty one.
    bool inField = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                field += c;
            continue;
        }
        if (IsBlank(c)) {
            if (inField) fields->push_back(std::move(field));
            // The string was just moved from, so clear() brings it back to a known empty state.
            field.clear();
            inField = false;
            continue;
        }
        inField = true;
        if (c == '"')
            quoted = true;
        else
            field += c;
    }
    if (quoted) {
        *why = "a quoted value does not end";
        return false;
    }
    if (inField) fields->push_back(std::move(field));
    return true;
}

bool ParseAddress(const std::string& text, FleetPrinter* printer, std::string* why) {
    // Without a colon, find gives npos and substr takes the whole text; the port then keeps its
    // default. With ::1 the host before the first colon is empty and is refused.
    const std::size_t colon = text.find(':');
    printer->host = text.substr(0, colon);
    if (!ValidHost(printer->host)) {
        *why = "\"" + text + "\" is not an address (address[:port])";
        return false;
    }
    if (colon == std::string::npos) return true;
    const std::string digits = text.substr(colon + 1);
    // The order matters: stoul runs only on one to five digits, so it can neither throw nor
    // overflow. 99999 gets that far and fails on the range.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) == 0 || std::stoul(digits) > 65535) {
        *why = "the port of \"" + text + "\" is not 1 to 65535";
        return false;
    }
    printer->port = static_cast<std::uint16_t>(std::stoul(digits));
    return true;
}

bool ParseLine(const std::string& line, FleetPrinter* printer, std::string* why) {
    std::vector<std::string> fields;
    if (!SplitFields(line, &fields, why)) return false;
    // fields[0] exists because the caller strips leading blanks and passes no empty line, so a
    // successful split yields at least one field.
    if (!ParseAddress(fields[0], printer, why)) return false;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::string& f = fields[i];
        const std::size_t eq = f.find('=');
        if (eq == std::string::npos) {
            *why = "\"" + f + "\" is not key=value (label=..., model=...)";
            return false;
        }
        const std::string key = f.substr(0, eq);
        std::string value = f.substr(eq + 1);
        // An empty model would run the printer unchecked, which the line did not ask for.
        if (value.empty()) {
            *why = key + " has no value";
            return false;
        }
        if (value.size() > kMaxField) {
            *why = key + " is longer than " + std::to_string(kMaxField) + " characters";
            return false;
        }
        // unsigned char keeps the bytes of UTF-8 text above 0x7F; a signed char would make them
        // negative and so below 0x20.
        for (unsigned char c : value)
            if (c < 0x20 || c == 0x7F) {
                *why = key + " holds a control character";
                return false;
            }
        std::string* target = key == "label" ? &printer->label : key == "model" ? &printer->expectedModel : nullptr;
        if (!target) {
            *why = "unknown field \"" + key + "\" (label, model)";
            return false;
        }
        // A filled target means the key came before, which holds because empty values were refused
        // above.
        if (!target->empty()) {
            *why = key + " is given twice";
            return false;
        }
        *target = std::move(value);
    }
    return true;
}

}  // namespace

std::optional<std::vector<FleetPrinter>> ParsePrinterList(const std::string& text, std::string* error) {
    std::vector<FleetPrinter> printers;
    std::set<std::string> seen;
    std::size_t start = 0;
    int number = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A UTF-8 byte order mark would otherwise become part of the first address, or hide a
        // leading #.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        std::size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        // A # opens a comment only at the start of a line; after an address it is read as a field
        // and refused for lacking an =.
        if (first == line.size() || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        FleetPrinter printer;
        printer.line = number;
        std::string why;
        if (!ParseLine(line.substr(first), &printer, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        if (!seen.insert(printer.Address()).second) {
            *error = "line " + std::to_string(number) + ": " + printer.Address() + " is listed twice";
            return std::nullopt;
        }
        printers.push_back(std::move(printer));
        if (end == text.size()) break;
    }
    if (printers.empty()) {
        *error = "the list names no printer";
        return std::nullopt;
    }
    return printers;
}

}  // namespace qnu::fleet
