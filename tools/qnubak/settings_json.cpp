/*
 * Recognises, unwraps and builds the device command that carries JSON settings, and turns JSON
 * text into picojson values and back. FramedAsSettingsCommand judges by the header and the block
 * length alone; SettingsCommandText runs it first and then cuts the header off, while
 * MakeSettingsCommand puts the same header in front of a text. ParseJson knows nothing of the
 * framing and takes the bare text.
 */
#include "settings_json.h"

#include "device/json_parse.h"
#include "platform/bytes.h"

namespace qnu::qnubak {

namespace {

constexpr unsigned char kPrefix[3] = {0x1D, 0x38, 0x49};
constexpr unsigned char kFunction = 0x32;
constexpr unsigned char kParameter = 0x00;

}  // namespace

// The size tests must stay first in the condition: `byte` indexes `head` unchecked, up to byte 8.
bool FramedAsSettingsCommand(std::string_view head, std::uint64_t blockLength, std::string* why) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (blockLength < device::kCommandHeaderLength || head.size() < device::kCommandHeaderLength ||
        byte(0) != kPrefix[0] || byte(1) != kPrefix[1] || byte(2) != kPrefix[2]) {
        *why = "it does not begin with a long-form device command (1D 38 49)";
        return false;
    }
    if (byte(7) != kFunction || byte(8) != kParameter) {
        *why = "it is a device command, but not the JSON settings command (function 32, parameter 00)";
        return false;
    }
    const std::uint64_t length = platform::LoadLe32(head.data() + 3);
    // The field counts what follows the 3 prefix and 4 length bytes, so a 109-byte block must say
    // 102. The header test above keeps the subtraction from wrapping.
    if (length != blockLength - 7) {
        *why = "its length field says " + std::to_string(length) + " bytes follow it, but " +
               std::to_string(blockLength - 7) + " do";
        return false;
    }
    return true;
}

// `*text` is a view into `block`, valid only as long as its bytes are, and is left alone on
// failure.
bool SettingsCommandText(std::string_view block, std::string_view* text, std::string* why) {
    if (!FramedAsSettingsCommand(block.substr(0, device::kCommandHeaderLength), block.size(), why))
        return false;
    *text = block.substr(device::kCommandHeaderLength);
    return true;
}

std::string MakeSettingsCommand(std::string_view text) {
    // The 2 are the function and parameter bytes: 100 bytes of text give 102.
    std::uint32_t length = static_cast<std::uint32_t>(text.size() + 2);
    std::string command(reinterpret_cast<const char*>(kPrefix), 3);
    char bytes[4];
    platform::StoreLe32(bytes, length);
    command.append(bytes, sizeof bytes);
    command.push_back(static_cast<char>(kFunction));
    command.push_back(static_cast<char>(kParameter));
    command.append(text);
    return command;
}

bool ParseJson(std::string_view text, picojson::value* out, std::string* why) {
    std::string error;
    std::size_t consumed = 0;
    if (device::ParseJsonValue(text, *out, &error, &consumed)) {
        // Parsing ends with the first value, so the rest is checked here: "{} x" is refused at
        // byte 3, and `*out` is emptied.
        for (std::size_t i = consumed; i < text.size(); ++i) {
            const char c = text[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') {
                *why = "not valid JSON: something follows the value at byte " + std::to_string(i);
                *out = picojson::value();
                return false;
            }
        }
        return true;
    }
    // picojson quotes the rest of the input after "near:"; keep the message short.
    if (auto near = error.find(" near:"); near != std::string::npos) error.resize(near);
    *why = "not valid JSON (" + error + ")";
    return false;
}

std::string PrettyJson(const picojson::value& value) {
    return value.serialize(true);
}

std::string CompactJson(const picojson::value& value) {
    return value.serialize(false);
}

}  // namespace qnu::qnubak
