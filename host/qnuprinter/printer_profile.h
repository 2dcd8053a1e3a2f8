// The printer process's profile: who the printer is when its state folder is
// still empty — model, settings document, capabilities, stored logos,
// certificates, web contents, further host data and the JSON error log it
// serves. Built in for the models of the simulated host (sim_profiles.h), or
// read from a JSON file:
//
//   {"model":"QN-P40VI",                         (required; a built-in model is the base)
//    "settings":{…},                             (replaces the built-in settings)
//    "capabilities":{"Support/RebootCheck":"1"}, (replaces the built-in capabilities)
//    "logos":[{"hex":"1d284c…"},{"file":"logo.zkf"}],
//    "certificates":[…], "webContents":[…], "hostData":[…]  (items as for logos)
//    "errorLog":"…"}
// A "file" item is read relative to the profile's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tcp_engine_identity.h"

namespace qnu::printer {

struct PrinterProfile {
    sim::PrinterIdentity identity;
    std::string errorLog;  // empty: the printer model's own
};

// The built-in profile of a model of the simulated host (an unknown name:
// the first model renamed), with one stored logo, web contents and further
// host data.
PrinterProfile BuiltInProfile(std::string_view model);

std::optional<PrinterProfile> LoadProfileFile(const std::string& path, std::string* error);

// A small raster logo as the printer stores it: the NV graphics definition
// command (0x1D 0x28 0x4C, function 67) of a `width` × `height` dot image
// with key code "QN".
ByteString SampleLogo(int width = 96, int height = 32);

}  // namespace qnu::printer
