/*
 * Builds the made-up printer profiles and the settings JSON derived from them. MakeProfile picks
 * one of three builders by model name, adjusts the names if the model is unknown, and serialises
 * the JSON last so that it reflects the final fields. The JSON is a snapshot: a caller that
 * changes a field afterwards has to run BuildSettingsJson again and store the result.
 */
#include "sim_profiles.h"

#include <picojson.h>

namespace qnu::sim {
namespace {

using picojson::object;
using picojson::value;

// picojson stores its own std::string, so the view is copied and need not outlive the call.
value Text(std::string_view text) {
    return value(std::string(text));
}

PrinterProfile P40VI() {
    PrinterProfile p;
    p.modelName = "QN-P40VI";
    p.productName = "QN-P40VI";
    p.typeName = "QN-P40VI Series";
    p.firmware = "20.06 QNP40VI";
    p.serialNo = "X4VF012345";
    p.language = "ANK";
    // The printer still uses its serial number as administrator password.
    p.adminPassword = "X4VF012345";
    // Nothing here computes this value from adminPassword, so the two have to be changed together.
    p.adminId = "071536bbbba43b675b0065720baa618159c7208d63c1fe133cd7e99ecca59995";
    p.passwordAuth = "Enable";
    p.autoCertUpdate = "Enable";
    p.capabilities = {
        {"Support/ExportCertificate", "3"},
        {"Support/RebootCheck", "1"},
        {"Logo/BitimageMode", "0"},
    };
    p.supplementary1 = ByteString(std::string_view("\x1b@QN-P40VI supplementary block 1"));
    p.supplementary2 = ByteString(std::string_view("\x1b@QN-P40VI supplementary block 2"));
    // The zero byte in the middle shows up code that treats the payload as a C string and stops
    // after four of the six bytes.
    p.furtherSettings = ByteString{0x10, 0x20, 0x30, 0x40, 0x00, 0xFF};
    return p;
}

// Covers the opposite cases to the first profile: a password unlike the serial number, automatic
// certificate updates disabled, no certificate export capability at all and an empty second
// supplementary block.
PrinterProfile J4100() {
    PrinterProfile p;
    p.modelName = "QN-J4100";
    p.productName = "QN-J4100";
    p.typeName = "QN-J4100";
    p.firmware = "1.04 QNJ4100";
    p.serialNo = "J41A998877";
    p.language = "Japanese";
    p.adminPassword = "J41-admin-7";
    p.adminId = "1f4a09c146824e25c495ede25d090e32b634e0a2111a04a45b13c2fd277d3338";
    p.passwordAuth = "Enable";
    p.autoCertUpdate = "Disable";
    p.capabilities = {
        {"Logo/BitimageMode", "1"},
    };
    p.supplementary1 = ByteString(std::string_view("J4100 block one"));
    p.supplementary2 = ByteString();
    p.furtherSettings = ByteString{0x01, 0x02, 0x03};
    return p;
}

// The profile with password authentication disabled. Its password equals its serial number, as in
// the first profile.
PrinterProfile R55III() {
    PrinterProfile p;
    p.modelName = "QN-r55III";
    p.productName = "QN-r55III";
    p.typeName = "QN-r55";
    p.firmware = "3.10 QNr55III";
    p.serialNo = "R55Z000777";
    p.language = "Simplified Chinese";
    p.adminPassword = "R55Z000777";
    p.adminId = "ef6a50cacedd0d978119c27a395476c8bb87560f3d08e0c9f49050e4599e04bc";
    p.passwordAuth = "Disable";
    p.autoCertUpdate = "Enable";
    p.capabilities = {
        {"Support/ExportCertificate", "1"},
        {"Support/NoPasswordCheck", "1"},
        {"Logo/BitimageMode", "0"},
    };
    p.supplementary1 = ByteString(std::string_view("r55III one"));
    p.supplementary2 = ByteString(std::string_view("r55III two"));
    p.furtherSettings = ByteString{0x55};
    return p;
}

}  // namespace

// Works from the inside out, because wrapping an object in a value copies it: a key added to
// `product` after printerSpec is built would not reach the output.
std::string BuildSettingsJson(const PrinterProfile& p) {
    object product{{"ProductName", Text(p.productName)},
                   {"TypeName", Text(p.typeName)},
                   {"PrinterFirmVersion", Text(p.firmware)},
                   {"SerialNo", Text(p.serialNo)}};
    // PaperWidth is a JSON number and Language a string, so readers meet both kinds.
    object spec{{"Language", Text(p.language)}, {"PaperWidth", value(80.0)}};
    object printerSpec{{"Product", value(product)}, {"Spec", value(spec)}};

    object nwDevInfo{
        {"AdminId", Text(p.adminId)}, {"PasswordAuth", Text(p.passwordAuth)}, {"OldPassword", Text("")},
        {"NewPassword", Text("")},    {"IpAddress", Text("192.168.10.20")},   {"DhcpEnable", value(false)}};
    // The common name joins model and serial number, for example "QN-P40VI-X4VF012345".
    object certCfg{
        {"SelfSignedCertUpdate", value(object{{"CommonName", Text(p.modelName + "-" + p.serialNo)}})},
        {"AutoCertUpdate", value(object{{"Validity_Select", Text(p.autoCertUpdate)}})}};
    object setting{
        {"Product", value(object{{"ModelName", Text(p.modelName)}})},
        {"NwDevInfo", value(nwDevInfo)},
        {"NwCSAuth", value(object{{"Password", Text("")}})},
        {"CertCfg", value(certCfg)},
        {"SslTlsCfg", value(object{{"ServerCertListIndex", Text("1")}, {"Protocol", Text("TLS1.2")}})},
        {"CertSts", value(object{{"ServerCertIndex_IntSpec", Text("0")}})},
        {"Print", value(object{{"Density", value(3.0)}, {"Speed", Text("High")}})}};
    return value(object{{"PrinterSpec", value(printerSpec)}, {"Setting", value(setting)}}).serialize();
}

// Kept by hand: a new model needs an entry here as well as a branch in MakeProfile, or it falls
// back to the first profile.
std::vector<std::string> ProfileNames() {
    return {"QN-P40VI", "QN-J4100", "QN-r55III"};
}

PrinterProfile MakeProfile(std::string_view modelName) {
    PrinterProfile p;
    if (modelName == "QN-J4100") {
        p = J4100();
    } else if (modelName == "QN-r55III") {
        p = R55III();
    } else {
        p = P40VI();
        if (!modelName.empty() && modelName != p.modelName) {
            // An unknown "QN-X" replaces model, product and type name, but keeps the first
            // profile's firmware, serial number, password and capabilities. An empty name leaves
            // that profile unchanged.
            p.modelName = p.productName = p.typeName = std::string(modelName);
        }
    }
    // Must follow the renaming above, or the JSON would still carry the old names.
    p.settingsJson = BuildSettingsJson(p);
    return p;
}

}  // namespace qnu::sim
