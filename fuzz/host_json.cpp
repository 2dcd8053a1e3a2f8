// The JSON the host side reads from the printer: the printer's identity (model,
// settings, capabilities, logos and the host's contents, as the TCP engine
// hands it to the host) and its settings document, as the host's
// printer-settings document and the printer model take it. Besides not
// crashing: an identity that reads writes back to one that reads the same;
// a settings text the document takes hands out every value in the two-call
// size protocol, zero-terminated, with the size it announced.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/document_values.h"
#include "device/json_parse.h"
#include "printer_model.h"
#include "sim_documents.h"
#include "tcp_engine_identity.h"

namespace {

using namespace qnu;

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::string_view kPaths[] = {
    device::kPathProductName,
    device::kPathTypeName,
    device::kPathFirmwareVersion,
    device::kPathSerialNo,
    device::kPathLanguage,
    device::kPathModelName,
    device::kPathAdminId,
    device::kPathPasswordAuth,
    device::kPathOldPassword,
    device::kPathNewPassword,
    device::kPathCsAuthPassword,
    device::kPathCommonName,
    device::kPathAutoCertUpdate,
    device::kPathServerCertListIndex,
    device::kPathServerCertIndexIntSpec,
    "Setting",
    "PrinterSpec/Product",
    "Setting//x",
};

void ReadEveryPath(sim::SimAccessor& accessor) {
    for (std::string_view path : kPaths) {
        std::uint32_t needed = 0;
        const auto pathLength = static_cast<std::uint32_t>(path.size());
        const int first = accessor.GetValue(path.data(), pathLength, nullptr, 0, &needed);
        if (first != sim::host::kDocBufferTooSmall) continue;
        Check(needed >= 1);
        std::string value(needed, '\x7F');
        std::uint32_t again = 0;
        Check(accessor.GetValue(path.data(), pathLength, value.data(), needed, &again) == sim::host::kDocOk);
        Check(again == needed && value[needed - 1] == '\0');
    }
    std::uint32_t length = 0;
    (void)accessor.GetText(nullptr, 0, &length);
    std::string text(length, '\0');
    std::uint32_t got = length;
    (void)accessor.GetText(text.data(), length, &got);
    Check(got == length);
    // What the document writes out it reads back.
    picojson::value v;
    Check(device::ParseJsonValue(text, v) && v.is<picojson::object>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string why;
    if (const auto identity = sim::IdentityFromJson(text, &why)) {
        Check(why.empty());
        const auto back = sim::IdentityFromJson(sim::IdentityToJson(*identity));
        Check(back && back->model == identity->model && back->capabilities == identity->capabilities &&
              back->logos == identity->logos && back->certificates == identity->certificates &&
              back->webContents == identity->webContents && back->hostData == identity->hostData);
        sim::SimAccessor settings;
        Check(settings.Replace(identity->settingsJson));
        ReadEveryPath(settings);
    } else {
        Check(!why.empty());
    }

    // The text as the printer's settings document itself.
    sim::SimAccessor accessor;
    if (accessor.Replace(text)) {
        ReadEveryPath(accessor);
        (void)accessor.Merge(text);
        accessor.Put("Setting/NwDevInfo/NewPassword", "x");
        ReadEveryPath(accessor);
    }
    sim::PrinterModel printer;
    if (printer.SetSettingsJson(std::string(text))) {
        for (std::string_view path : kPaths) (void)printer.SettingValue(std::string(path));
    }
    return 0;
}
