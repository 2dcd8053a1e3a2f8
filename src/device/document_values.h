// Value functions on the host's printer-settings document: read, write and
// test one narrow (UTF-8) value by path, through the document's accessors;
// and the paths of that document which the module uses.
#pragma once

#include <string>
#include <string_view>

#include "host_interface/host_interface.h"

namespace qnu::device {

// No printer-settings document (the codes 1, -2 … of the document's accessor
// operations are passed through; see json_parser.h for the shared ones).
inline constexpr int kErrNoDocument = -5000;

// Paths of the printer-settings document.
inline constexpr std::string_view kPathProductName = "PrinterSpec/Product/ProductName";
inline constexpr std::string_view kPathTypeName = "PrinterSpec/Product/TypeName";
inline constexpr std::string_view kPathFirmwareVersion = "PrinterSpec/Product/PrinterFirmVersion";
inline constexpr std::string_view kPathSerialNo = "PrinterSpec/Product/SerialNo";
inline constexpr std::string_view kPathLanguage = "PrinterSpec/Spec/Language";
inline constexpr std::string_view kPathModelName = "Setting/Product/ModelName";
inline constexpr std::string_view kPathAdminId = "Setting/NwDevInfo/AdminId";
inline constexpr std::string_view kPathPasswordAuth = "Setting/NwDevInfo/PasswordAuth";
inline constexpr std::string_view kPathOldPassword = "Setting/NwDevInfo/OldPassword";
inline constexpr std::string_view kPathNewPassword = "Setting/NwDevInfo/NewPassword";
inline constexpr std::string_view kPathCsAuthPassword = "Setting/NwCSAuth/Password";
inline constexpr std::string_view kPathCommonName = "Setting/CertCfg/SelfSignedCertUpdate/CommonName";
inline constexpr std::string_view kPathAutoCertUpdate = "Setting/CertCfg/AutoCertUpdate/Validity_Select";
inline constexpr std::string_view kPathServerCertListIndex = "Setting/SslTlsCfg/ServerCertListIndex";
inline constexpr std::string_view kPathServerCertIndexIntSpec = "Setting/CertSts/ServerCertIndex_IntSpec";

// The value at `path` of accessor 0 (the printer's current settings). Clears
// `text`; 1 with the value, -5000 without a document, otherwise the result of
// the accessor or of its value operation.
[[nodiscard]] int ReadDocumentValue(host::IHostDocument* document, std::string_view path,
                                    std::string& text) noexcept;

// Replaces the value at `path` of accessor `index`, or adds it when it cannot
// be replaced: 1, -5000 without a document, otherwise the accessor's result.
[[nodiscard]] int WriteDocumentValue(host::IHostDocument* document, int index, std::string_view path,
                                     std::string_view value) noexcept;

// True when ReadDocumentValue gives 1.
bool HasDocumentValue(host::IHostDocument* document, std::string_view path) noexcept;

// The printer's model name as the backup header and the default file name
// take it: TypeName when Setting/Product/ModelName exists, else ProductName.
// 1 with the name, otherwise ReadDocumentValue's result (the caller falls back).
[[nodiscard]] int ReadDocumentModelName(host::IHostDocument* document, std::string& name) noexcept;

}  // namespace qnu::device
