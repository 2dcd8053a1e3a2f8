/*
 * Builds the identity a simulated printer starts with, either from a built-in model or from a JSON
 * file laid over one. LoadProfileFile takes the built-in profile of the model the file names, then
 * replaces whole sections for the keys that are present; ReadItems handles the four lists of
 * binary items. A failure returns nullopt, so a half-filled profile never reaches the caller.
 */
#include "printer_profile.h"

#include <picojson.h>

#include "device/json_parse.h"
#include "platform/file.h"
#include "platform/text.h"
#include "sim_profiles.h"
#include "tcp_engine_protocol.h"

namespace qnu::printer {
namespace {

// Gives "a/b" for "a/b/p.json" and "." for a bare file name. For "/p.json" it is empty, which
// still works because the caller adds the slash.
std::string Folder(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Replaces out with the items listed under name. On failure out may hold the items read so far, so
// the caller has to discard it.
bool ReadItems(const picojson::object& root, const char* name, const std::string& folder,
               std::vector<ByteString>& out, std::string* error) {
    auto it = root.find(name);
    // A missing key is no error and leaves the built-in items alone, whereas an empty list removes
    // them.
    if (it == root.end()) return true;
    if (!it->second.is<picojson::array>()) {
        *error = std::string(name) + ": not a list";
        return false;
    }
    out.clear();
    for (const picojson::value& item : it->second.get<picojson::array>()) {
        if (!item.is<picojson::object>()) {
            *error = std::string(name) + ": an item is not an object";
            return false;
        }
        const picojson::object& o = item.get<picojson::object>();
        auto hex = o.find("hex");
        auto file = o.find("file");
        // When an item has both keys, a "hex" string wins and "file" is not read.
        if (hex != o.end() && hex->second.is<std::string>()) {
            // Spaces are dropped first, so bytes may be written in groups, such as "1B 40".
            std::string digits;
            for (char c : hex->second.get<std::string>())
                if (c != ' ') digits += c;
            auto bytes = sim::wire::FromHex(digits);
            if (!bytes) {
                *error = std::string(name) + ": bad hex";
                return false;
            }
            out.push_back(std::move(*bytes));
        } else if (file != o.end() && file->second.is<std::string>()) {
            std::string path = file->second.get<std::string>();
            // Relative names count from the profile's own folder and not from the working
            // directory, so a profile can be moved together with its files.
            if (path.empty() || path.front() != '/') path = folder + "/" + path;
            std::string bytes;
            if (!platform::ReadWholeFile(Utf8ToWide(path), &bytes)) {
                *error = std::string(name) + ": cannot read " + path;
                return false;
            }
            out.emplace_back(std::string_view(bytes));
        } else {
            *error = std::string(name) + ": an item needs \"hex\" or \"file\"";
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds a complete ESC/POS GS ( L command that defines a raster graphic under the key code QN.
// Two-byte numbers go low byte first. For 16 by 8 dots a row takes 2 bytes, the data 16, and the
// length field holds 11 + 16 = 27, which leaves out the five bytes up to and including itself.
ByteString SampleLogo(int width, int height) {
    // Rounded up to whole bytes: a width of 10 needs 2 bytes per row.
    const int rowBytes = (width + 7) / 8;
    const std::size_t dataLength = static_cast<std::size_t>(rowBytes) * height;
    const std::size_t length = 11 + dataLength;  // m fn a kc1 kc2 b xL xH yL yH c, then the dots
    ByteString logo{0x1D,
                    0x28,
                    0x4C,
                    static_cast<std::uint8_t>(length),
                    static_cast<std::uint8_t>(length >> 8),
                    0x30,
                    0x43,
                    0x30,
                    'Q',
                    'N',
                    0x01,
                    static_cast<std::uint8_t>(width),
                    static_cast<std::uint8_t>(width >> 8),
                    static_cast<std::uint8_t>(height),
                    static_cast<std::uint8_t>(height >> 8),
                    0x31};
    // A frame with a diagonal: easy to recognise in a dump.
    for (int y = 0; y < height; ++y) {
        for (int bx = 0; bx < rowBytes; ++bx) {
            std::uint8_t b = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = bx * 8 + bit;
                // The test x < width keeps the padding bits of a row's last byte at 0. The
                // diagonal scales x to the height: at 16 by 8, x = 6 gives 6 * 8 / 16 = 3, so that
                // dot lies in row 3.
                const bool on = x < width && (y == 0 || y == height - 1 || x == 0 || x == width - 1 ||
                                              x * height / width == y);
                // The leftmost dot is the highest bit of its byte.
                if (on) b |= static_cast<std::uint8_t>(0x80 >> bit);
            }
            (void)logo.push_back(b);
        }
    }
    return logo;
}

// Takes name, settings and capabilities from the simulator's profile and adds one sample logo, web
// page and host registration, so that these kinds of data are not empty. Certificates are not
// filled in here.
PrinterProfile BuiltInProfile(std::string_view model) {
    const sim::PrinterProfile base = sim::MakeProfile(model);
    PrinterProfile p;
    p.identity.model = base.modelName;
    p.identity.settingsJson = base.settingsJson;
    p.identity.capabilities = base.capabilities;
    p.identity.logos.push_back(SampleLogo());
    p.identity.webContents.push_back(
        ByteString(std::string_view("<html><body>QN printer web page</body></html>")));
    p.identity.hostData.push_back(
        ByteString(std::string_view("\x1b\x40host registration of " + base.modelName)));
    return p;
}

std::optional<PrinterProfile> LoadProfileFile(const std::string& path, std::string* error) {
    std::string text;
    if (!platform::ReadWholeFile(Utf8ToWide(path), &text)) {
        *error = "cannot read the profile " + path;
        return std::nullopt;
    }
    picojson::value parsed;
    if (!device::ParseJsonValue(text, parsed) || !parsed.is<picojson::object>()) {
        *error = path + ": not a JSON object";
        return std::nullopt;
    }
    const picojson::object& root = parsed.get<picojson::object>();
    auto model = root.find("model");
    if (model == root.end() || !model->second.is<std::string>() || model->second.get<std::string>().empty()) {
        *error = path + ": \"model\" is missing";
        return std::nullopt;
    }
    // The starting point for the keys the file leaves out. The model name is then set as the file
    // writes it, whatever name the base carries.
    PrinterProfile p = BuiltInProfile(model->second.get<std::string>());
    p.identity.model = model->second.get<std::string>();
    if (auto it = root.find("settings"); it != root.end()) {
        if (!it->second.is<picojson::object>()) {
            *error = path + ": \"settings\" is not an object";
            return std::nullopt;
        }
        // The settings replace the built-in document as a whole; nothing is merged, so the file
        // must give them in full.
        p.identity.settingsJson = it->second.serialize();
    }
    if (auto it = root.find("capabilities"); it != root.end()) {
        if (!it->second.is<picojson::object>()) {
            *error = path + ": \"capabilities\" is not an object";
            return std::nullopt;
        }
        // Cleared first, so built-in capabilities that the file does not list are gone.
        p.identity.capabilities.clear();
        // Strings are stored without their JSON quotes; other values as their JSON text, so true
        // becomes "true".
        for (const auto& [name, value] : it->second.get<picojson::object>())
            p.identity.capabilities[name] =
                value.is<std::string>() ? value.get<std::string>() : value.serialize();
    }
    if (auto it = root.find("errorLog"); it != root.end() && it->second.is<std::string>())
        p.errorLog = it->second.get<std::string>();
    const std::string folder = Folder(path);
    std::string why;
    // Stops at the first list that fails, so why describes that one.
    if (!ReadItems(root, "logos", folder, p.identity.logos, &why) ||
        !ReadItems(root, "certificates", folder, p.identity.certificates, &why) ||
        !ReadItems(root, "webContents", folder, p.identity.webContents, &why) ||
        !ReadItems(root, "hostData", folder, p.identity.hostData, &why)) {
        *error = path + ": " + why;
        return std::nullopt;
    }
    return p;
}

}  // namespace qnu::printer
