#include "settings_json.h"

#include <exception>

namespace qnu::qnubak {

namespace {

constexpr unsigned char kPrefix[3] = {0x1D, 0x38, 0x49};
constexpr unsigned char kFunction = 0x32;
constexpr unsigned char kParameter = 0x00;

}  // namespace

bool SettingsCommandText(std::string_view block, std::string_view* text, std::string* why) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(block[i]); };
    if (block.size() < kSettingsCommandHeader || byte(0) != kPrefix[0] || byte(1) != kPrefix[1] ||
        byte(2) != kPrefix[2]) {
        *why = "it does not begin with a long-form device command (1D 38 49)";
        return false;
    }
    if (byte(7) != kFunction || byte(8) != kParameter) {
        *why = "it is a device command, but not the JSON settings command (function 32, parameter 00)";
        return false;
    }
    std::uint64_t length = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (std::uint64_t{byte(6)} << 24);
    if (length != block.size() - 7) {
        *why = "its length field says " + std::to_string(length) + " bytes follow it, but " +
               std::to_string(block.size() - 7) + " do";
        return false;
    }
    *text = block.substr(kSettingsCommandHeader);
    return true;
}

std::string MakeSettingsCommand(std::string_view text) {
    std::uint32_t length = static_cast<std::uint32_t>(text.size() + 2);
    std::string command(reinterpret_cast<const char*>(kPrefix), 3);
    for (int i = 0; i < 4; ++i) command.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    command.push_back(static_cast<char>(kFunction));
    command.push_back(static_cast<char>(kParameter));
    command.append(text);
    return command;
}

bool ParseJson(std::string_view text, picojson::value* out, std::string* why) {
    std::string error;
    const char* end = text.data() + text.size();
    const char* stop = nullptr;
    try {
        stop = picojson::parse(*out, text.data(), end, &error);
    } catch (const std::exception&) {
        // picojson refuses numbers outside the range of a double by throwing.
        error = "a number is out of range";
    }
    if (error.empty()) {
        for (; stop != end; ++stop) {
            if (*stop != ' ' && *stop != '\t' && *stop != '\r' && *stop != '\n' && *stop != '\0') {
                *why = "not valid JSON: something follows the value at byte " +
                       std::to_string(stop - text.data());
                return false;
            }
        }
        return true;
    }
    // picojson quotes the rest of the input after "near:"; keep the message short.
    if (auto near = error.find(" near:"); near != std::string::npos) error.resize(near);
    *why = "not valid JSON (" + error + ")";
    *out = picojson::value();
    return false;
}

std::string PrettyJson(const picojson::value& value) {
    return value.serialize(true);
}

std::string CompactJson(const picojson::value& value) {
    return value.serialize(false);
}

}  // namespace qnu::qnubak
