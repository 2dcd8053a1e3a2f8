/*
 * Turns a printer's identity into one JSON object and back, with binary items as hex strings.
 * Writing replaces unusable settings with an empty object, so the reader's demand for an object is
 * met. Reading stops at the first problem and returns nothing, so a caller never sees a
 * half-filled identity; model and settings are required, while capabilities and the lists may be
 * absent.
 */
#include "tcp_engine_identity.h"

#include <picojson.h>

#include "device/json_parse.h"
#include "tcp_engine_protocol.h"

namespace qnu::sim {
namespace {

picojson::value HexList(const std::vector<ByteString>& items) {
    picojson::array list;
    for (const ByteString& item : items) list.emplace_back(wire::ToHex(item));
    return picojson::value(list);
}

// An absent list is accepted and leaves out as it was. On a bad item the earlier ones stay in out,
// so the caller has to discard the result, as IdentityFromJson does.
bool ReadHexList(const picojson::object& root, const char* name, std::vector<ByteString>& out,
                 std::string* error) {
    auto it = root.find(name);
    if (it == root.end()) return true;
    if (!it->second.is<picojson::array>()) {
        if (error) *error = std::string(name) + " is not a list";
        return false;
    }
    for (const picojson::value& item : it->second.get<picojson::array>()) {
        // An item of another JSON type ends as nullopt, just like a string that is not hex, so
        // both give the same error.
        std::optional<ByteString> bytes =
            item.is<std::string>() ? wire::FromHex(item.get<std::string>()) : std::nullopt;
        if (!bytes) {
            if (error) *error = std::string(name) + " holds an item that is not hex";
            return false;
        }
        out.push_back(std::move(*bytes));
    }
    return true;
}

}  // namespace

std::string IdentityToJson(const PrinterIdentity& identity) {
    // The settings text is parsed so that it goes in as a nested object; added as a string it
    // would be quoted and IdentityFromJson would refuse it.
    picojson::value settings;
    if (!device::ParseJsonValue(identity.settingsJson, settings) || !settings.is<picojson::object>())
        settings = picojson::value(picojson::object());
    picojson::object capabilities;
    for (const auto& [path, text] : identity.capabilities) capabilities[path] = picojson::value(text);
    picojson::object root{
        {"model", picojson::value(identity.model)},       {"settings", settings},
        {"capabilities", picojson::value(capabilities)},  {"logos", HexList(identity.logos)},
        {"certificates", HexList(identity.certificates)}, {"webContents", HexList(identity.webContents)},
        {"hostData", HexList(identity.hostData)},
    };
    return picojson::value(root).serialize();
}

std::optional<PrinterIdentity> IdentityFromJson(std::string_view text, std::string* error) {
    picojson::value parsed;
    if (!device::ParseJsonValue(text, parsed) || !parsed.is<picojson::object>()) {
        if (error) *error = "the identity is not a JSON object";
        return std::nullopt;
    }
    // Refers into parsed, which has to outlive every lookup below.
    const picojson::object& root = parsed.get<picojson::object>();
    PrinterIdentity identity;
    auto model = root.find("model");
    if (model == root.end() || !model->second.is<std::string>() || model->second.get<std::string>().empty()) {
        if (error) *error = "the identity has no model name";
        return std::nullopt;
    }
    identity.model = model->second.get<std::string>();
    auto settings = root.find("settings");
    if (settings == root.end() || !settings->second.is<picojson::object>()) {
        if (error) *error = "the identity has no settings object";
        return std::nullopt;
    }
    // Written out anew from the parsed value, so spacing and key order can differ from the
    // received text.
    identity.settingsJson = settings->second.serialize();
    if (auto caps = root.find("capabilities"); caps != root.end()) {
        if (!caps->second.is<picojson::object>()) {
            if (error) *error = "capabilities is not an object";
            return std::nullopt;
        }
        // A string is taken as it is, because serialize would add quotes. Other values become
        // their JSON text: true gives "true", and a later IdentityToJson writes that back as a
        // string.
        for (const auto& [path, value] : caps->second.get<picojson::object>())
            identity.capabilities[path] =
                value.is<std::string>() ? value.get<std::string>() : value.serialize();
    }
    if (!ReadHexList(root, "logos", identity.logos, error) ||
        !ReadHexList(root, "certificates", identity.certificates, error) ||
        !ReadHexList(root, "webContents", identity.webContents, error) ||
        !ReadHexList(root, "hostData", identity.hostData, error)) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace qnu::sim
