#include "settings_json.h"

#include "device/json_parse.h"

namespace qnu::qnubak {

namespace {

constexpr unsigned char kPrefix[3] = {0x1D, 0x38, 0x49};
constexpr unsigned char kFunction = 0x32;
constexpr unsigned char kParameter = 0x00;

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

void Diff(const std::string& path, const picojson::value& a, const picojson::value& b,
          std::vector<JsonChange>* out) {
    using Kind = JsonChange::Kind;
    if (a.is<picojson::object>() && b.is<picojson::object>()) {
        const auto& oa = a.get<picojson::object>();
        const auto& ob = b.get<picojson::object>();
        auto ia = oa.begin();
        auto ib = ob.begin();
        while (ia != oa.end() || ib != ob.end()) {
            if (ib == ob.end() || (ia != oa.end() && ia->first < ib->first)) {
                out->push_back({Kind::Removed, ChildPath(path, ia->first), ia->second, {}});
                ++ia;
            } else if (ia == oa.end() || ib->first < ia->first) {
                out->push_back({Kind::Added, ChildPath(path, ib->first), {}, ib->second});
                ++ib;
            } else {
                Diff(ChildPath(path, ia->first), ia->second, ib->second, out);
                ++ia;
                ++ib;
            }
        }
        return;
    }
    if (a.is<picojson::array>() && b.is<picojson::array>()) {
        const auto& aa = a.get<picojson::array>();
        const auto& ab = b.get<picojson::array>();
        for (std::size_t i = 0; i < aa.size() || i < ab.size(); ++i) {
            std::string element = path + "[" + std::to_string(i) + "]";
            if (i >= ab.size()) {
                out->push_back({Kind::Removed, element, aa[i], {}});
            } else if (i >= aa.size()) {
                out->push_back({Kind::Added, element, {}, ab[i]});
            } else {
                Diff(element, aa[i], ab[i], out);
            }
        }
        return;
    }
    if (!(a == b)) out->push_back({Kind::Changed, path, a, b});
}

}  // namespace

bool FramedAsSettingsCommand(std::string_view head, std::uint64_t blockLength, std::string* why) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(head[i]); };
    if (blockLength < kSettingsCommandHeader || head.size() < kSettingsCommandHeader ||
        byte(0) != kPrefix[0] || byte(1) != kPrefix[1] || byte(2) != kPrefix[2]) {
        *why = "it does not begin with a long-form device command (1D 38 49)";
        return false;
    }
    if (byte(7) != kFunction || byte(8) != kParameter) {
        *why = "it is a device command, but not the JSON settings command (function 32, parameter 00)";
        return false;
    }
    std::uint64_t length = byte(3) | (byte(4) << 8) | (byte(5) << 16) | (std::uint64_t{byte(6)} << 24);
    if (length != blockLength - 7) {
        *why = "its length field says " + std::to_string(length) + " bytes follow it, but " +
               std::to_string(blockLength - 7) + " do";
        return false;
    }
    return true;
}

bool SettingsCommandText(std::string_view block, std::string_view* text, std::string* why) {
    if (!FramedAsSettingsCommand(block.substr(0, kSettingsCommandHeader), block.size(), why)) return false;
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
    std::size_t consumed = 0;
    if (device::ParseJsonValue(text, *out, &error, &consumed)) {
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

std::vector<JsonChange> DiffJson(const picojson::value& a, const picojson::value& b) {
    std::vector<JsonChange> changes;
    Diff("", a, b, &changes);
    return changes;
}

}  // namespace qnu::qnubak
