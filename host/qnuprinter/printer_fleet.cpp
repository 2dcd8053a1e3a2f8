/*
 * Runs many printer servers in one process, one thread each, and builds the profiles that tell
 * them apart. Start works out an address and a varied profile for each index, starts the server
 * and only then hands its Run to a new thread. Members join the list as they come up, so stopping
 * and joining act on just those that started. The destructor asks them to stop and joins their
 * threads before the servers are destroyed. The profile helpers edit the settings as a JSON tree
 * and write it back as text.
 */
#include "printer_fleet.h"

#include <picojson.h>

#include <cstdio>
#include <thread>

#include "crypto/crypto_functions.h"
#include "device/json_parse.h"
#include "json_path.h"
#include "sim_profiles.h"
#include "tcp_engine_protocol.h"

namespace qnu::printer {

// The thread works through a raw pointer to server, so it has to be joined before the member is
// destroyed.
struct PrinterFleet::Member {
    std::unique_ptr<PrinterServer> server;
    std::thread thread;
    std::string address, model, serial;
};

namespace {

std::string Hex(const ByteString& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += digits[bytes.data()[i] >> 4];
        out += digits[bytes.data()[i] & 15];
    }
    return out;
}

// A missing name is added as null and then turned into an object; any other value in the way is
// replaced by an object too, so existing data there is lost.
void SetPath(picojson::value& root, std::initializer_list<const char*> path, picojson::value value) {
    picojson::value* v = &root;
    for (const char* name : path) {
        if (!v->is<picojson::object>()) *v = picojson::value(picojson::object());
        v = &v->get<picojson::object>()[name];
    }
    *v = std::move(value);
}

// What the settings hold of an administrator password: its SHA-256, in hex.
std::string PasswordId(const std::string& password) {
    ByteString digest;
    return crypto::Sha256Bytes(ByteString(std::string_view(password)), digest) ? Hex(digest) : std::string();
}

}  // namespace

PrinterProfile VariedProfile(const std::string& model, int index) {
    sim::PrinterProfile base = sim::MakeProfile(model);
    char serial[32];
    // At most three characters after the dash go into the serial number: a type name QN-P40VI at
    // index 0 gives FLP4000001. Without a dash, npos + 1 is 0 and the start of the name is used.
    std::snprintf(serial, sizeof serial, "FL%.3s%05d", base.typeName.substr(base.typeName.find('-') + 1).c_str(),
                  index + 1);
    base.serialNo = serial;
    base.adminPassword = serial;
    base.adminId = PasswordId(base.adminPassword);
    picojson::value settings;
    if (device::ParseJsonValue(sim::BuildSettingsJson(base), settings)) {
        static const char* const kSpeeds[] = {"High", "Low", "Middle"};
        SetPath(settings, {"Setting", "Print", "Speed"}, picojson::value(kSpeeds[index % 3]));
        SetPath(settings, {"Setting", "Print", "Density"}, picojson::value(static_cast<double>(1 + index % 5)));
        SetPath(settings, {"Setting", "NwDevInfo", "IpAddress"},
                picojson::value("192.168." + std::to_string(10 + index / 200) + "." + std::to_string(20 + index % 200)));
    }
    PrinterProfile profile = BuiltInProfile(model);
    profile.identity.settingsJson = settings.serialize();
    return profile;
}

bool WithSerialNumber(PrinterProfile& profile, const std::string& serial) {
    picojson::value settings;
    if (!device::ParseJsonValue(profile.identity.settingsJson, settings) || !settings.is<picojson::object>())
        return false;
    // A printer whose administrator password is still its serial number (as
    // it leaves the factory) has the new one as its password.
    const picojson::object& root = settings.get<picojson::object>();
    // Both are read before anything is written, since the old serial number is needed to tell
    // whether the password still follows it.
    const picojson::value* old = sim::FindJsonPath(root, "PrinterSpec/Product/SerialNo");
    const picojson::value* id = sim::FindJsonPath(root, "Setting/NwDevInfo/AdminId");
    if (old && old->is<std::string>() && id && id->is<std::string>() &&
        id->get<std::string>() == PasswordId(old->get<std::string>()))
        SetPath(settings, {"Setting", "NwDevInfo", "AdminId"}, picojson::value(PasswordId(serial)));
    SetPath(settings, {"PrinterSpec", "Product", "SerialNo"}, picojson::value(serial));
    profile.identity.settingsJson = settings.serialize();
    return true;
}

std::string NthAddress(const std::string& first, int index) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char rest = 0;
    if (std::sscanf(first.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4 || a != 127 || b > 255 || c > 255 ||
        d > 255)
        return {};
    const unsigned long n = (b << 16 | c << 8 | d) + static_cast<unsigned long>(index);
    if (index < 0 || n > 0xFFFFFE) return {};  // 127.255.255.255 is the broadcast address
    return "127." + std::to_string(n >> 16 & 255) + "." + std::to_string(n >> 8 & 255) + "." + std::to_string(n & 255);
}

bool PrinterFleet::Start(const FleetOptions& options, std::string* error) {
    if (options.count < 1 || options.count > 1000) {
        *error = "--count is 1 to 1000";
        return false;
    }
    if (options.models.empty()) {
        *error = "no model";
        return false;
    }
    for (int i = 0; i < options.count; ++i) {
        auto member = std::make_unique<Member>();
        member->address = NthAddress(options.firstAddress, i);
        if (member->address.empty()) {
            *error = "printer " + std::to_string(i + 1) + " would not be on a loopback address (127.0.0.0/8)";
            RequestStop();
            return false;
        }
        ServerOptions server;
        server.host = member->address;
        // Models are dealt out in turn: with two models, printers 1 and 3 get the first.
        member->model = options.models[static_cast<std::size_t>(i) % options.models.size()];
        server.profile = VariedProfile(member->model, i);
        char folder[32];
        std::snprintf(folder, sizeof folder, "/printer-%03d", i + 1);
        server.stateFolder = options.stateFolder + folder;
        server.timeLimitMs = options.timeLimitMs;
        member->server = std::make_unique<PrinterServer>(std::move(server));
        if (!member->server->Start(error)) {
            *error = "printer " + std::to_string(i + 1) + ": " + *error;
            // This member is not in the list yet, so the stop reaches only the earlier ones; their
            // threads are joined by Wait or the destructor.
            RequestStop();
            return false;
        }
        PrinterServer* s = member->server.get();
        member->thread = std::thread([s] { s->Run(); });
        m_members.push_back(std::move(member));
    }
    return true;
}

std::string PrinterFleet::ListText() const {
    std::string text = "# printers of qnuprinter fleet: address:port, label, model\n";
    int n = 0;
    for (const auto& m : m_members)
        text += m->address + ":" + std::to_string(m->server->Port()) + "  label=\"printer " +
                std::to_string(++n) + "\"  model=" + m->model + "\n";
    return text;
}

void PrinterFleet::Wait() {
    // The joinable test lets Wait run again, as the destructor does after an explicit call.
    for (auto& m : m_members)
        if (m->thread.joinable()) m->thread.join();
}

void PrinterFleet::RequestStop() {
    for (auto& m : m_members) m->server->RequestStop();
}

PrinterFleet::PrinterFleet() = default;

PrinterFleet::~PrinterFleet() {
    RequestStop();
    Wait();
}

}  // namespace qnu::printer
