// Printer profiles of the simulated host: what the host knows about one
// (made-up) printer model — its model name and capabilities, its
// printer-settings JSON (which holds every path the module reads), the
// supplementary document's data blocks and the "further settings" bytes.
//
// Profiles are plain values: a test takes one, changes what it needs and
// hands it to SimHost. New models are added in sim_profiles.cpp (MakeProfile).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "qnu/byte_string.h"

namespace qnu::sim {

struct PrinterProfile {
    std::string modelName;      // the capability reader's model name
    std::string productName;    // PrinterSpec/Product/ProductName
    std::string typeName;       // PrinterSpec/Product/TypeName
    std::string firmware;       // PrinterSpec/Product/PrinterFirmVersion
    std::string serialNo;       // PrinterSpec/Product/SerialNo
    std::string language;       // PrinterSpec/Spec/Language
    std::string adminPassword;  // the text whose SHA-256 (hex) is Setting/NwDevInfo/AdminId
    std::string adminId;
    std::string passwordAuth;    // Setting/NwDevInfo/PasswordAuth: "Enable" or "Disable"
    std::string autoCertUpdate;  // Setting/CertCfg/AutoCertUpdate/Validity_Select
    // Capability reader: path → text ("Support/ExportCertificate", "Logo/BitimageMode", …).
    std::map<std::string, std::string> capabilities;
    // The printer's current settings (accessor 0 of the printer-settings document).
    std::string settingsJson;
    // Supplementary document, data blocks 1 and 2.
    ByteString supplementary1;
    ByteString supplementary2;
    // Payload of MakeCommand code 1 (further settings).
    ByteString furtherSettings;
};

// The built-in profiles: "QN-P40VI", "QN-J4100", "QN-r55III".
std::vector<std::string> ProfileNames();
// A copy of the built-in profile of that model name; an unknown name gives
// the first profile with its model and product names replaced.
PrinterProfile MakeProfile(std::string_view modelName);

// The settings JSON of a profile, built from its fields (every path of the
// printer-settings document that the module uses, and some that it does not).
std::string BuildSettingsJson(const PrinterProfile& profile);

}  // namespace qnu::sim
