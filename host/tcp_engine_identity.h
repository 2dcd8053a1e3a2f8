// What the printer tells the host about itself when the host asks its
// "identity" query (tcp_engine_protocol.h): its model name, its current
// settings document, its capabilities, its stored logos, and the contents the
// host hands a backup through message 1524 (certificates, web contents,
// further host data). The printer process writes it, the host reads it; the
// text is one JSON object, binary items in hex:
//
//   {"model":"QN-P40VI","settings":{…},"capabilities":{"Support/RebootCheck":"1"},
//    "logos":["1d284c…"],"certificates":[],"webContents":["…"],"hostData":["…"]}
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qnu/byte_string.h"

namespace qnu::sim {

struct PrinterIdentity {
    std::string model;
    std::string settingsJson;  // a JSON object with "PrinterSpec" and "Setting"
    std::map<std::string, std::string> capabilities;
    std::vector<ByteString> logos;
    std::vector<ByteString> certificates;
    std::vector<ByteString> webContents;
    std::vector<ByteString> hostData;
};

std::string IdentityToJson(const PrinterIdentity& identity);
// Nullopt (and why) when the text is not such an object: the model must be a
// non-empty string, the settings an object, every list item hex.
std::optional<PrinterIdentity> IdentityFromJson(std::string_view text, std::string* error = nullptr);

}  // namespace qnu::sim
