/*
 * Converts passwords to Base64 containers and back, searches a backup file for such containers,
 * and converts text between UTF-16 and the system code page. The functions keep no state between
 * calls. Failure comes back as false or as an empty or shortened string, so a caller cannot tell
 * it from a genuine result of that kind.
 */
#include "ui/command_support.h"

#include <windows.h>

#include "bakfile/bak_file_v2.h"
#include "crypto/crypto_functions.h"
#include "device/device_bytes.h"
#include "device/document_values.h"
#include "device/json_parser.h"

namespace qnu::ui {

std::string SealPassword(std::string_view text) {
    ByteString container;
    std::string base64;
    // Encoding runs only after encryption succeeded; clearing makes a failure of either step
    // return an empty string.
    if (!crypto::EncryptText(text, container) || !crypto::Base64Encode(container, base64)) base64.clear();
    return base64;
}

std::string OpenPassword(std::string_view base64) {
    ByteString container;
    std::string text;
    if (!crypto::Base64Decode(base64, container) || !crypto::DecryptToText(container, text)) text.clear();
    return text;
}

// True at the first non-empty password value. False also covers a file that does not open and
// blocks that cannot be read or parsed, since those are skipped.
bool HoldsPasswordContainers(std::u16string_view path) {
    // Version 1 keeps its settings as device bytes: no containers.
    CBakFileV2 file;
    if (file.Open(path) != bak::kOk) return false;
    const std::vector<ContentEntry>& table = file.Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const ContentEntry& entry = table[i];
        if (entry.IsEndMarker()) break;
        // A larger block is refused before anything is asked.
        if (entry.m_kind != bak::kKindPrinterSettings || entry.m_length > device::kMaxSettingsBlockBytes)
            continue;
        ByteString block;
        if (file.ReadContentAt(static_cast<int>(i), block) != bak::kOk) continue;
        device::CJSONParser json;
        if (json.Parse(device::StripCommandHeader(block)) != 1) continue;
        for (std::string_view p : {device::kPathNewPassword, device::kPathOldPassword}) {
            std::string value;
            // The value is not decrypted here, so any non-empty string counts as a container.
            if (json.GetString(p, value) == 1 && !value.empty()) return true;
        }
    }
    return false;
}

std::u16string SystemCodePageToWide(std::string_view text) {
    // The API takes its length as an int, so longer text is refused before the cast.
    if (text.empty() || text.size() > 0x7FFFFFFF) return {};
    const int length = static_cast<int>(text.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    const int got = MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), needed);
    wide.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::u16string out(wide.begin(), wide.end());
    // With an explicit length, embedded NULs are converted too; the bytes "AB\0\0" give four
    // characters, cut here to "AB".
    const std::size_t nul = out.find(u'\0');
    if (nul != std::u16string::npos) out.resize(nul);
    return out;
}

std::string WideToSystemCodePage(std::u16string_view text, std::size_t maxBytes) {
    std::string out;
    // Character by character (a surrogate pair as one), so that a cut never
    // splits a character's bytes.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t units = 1;
        // An unpaired surrogate fails this test and is converted alone as one unit.
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            units = 2;
        }
        char bytes[8] = {};
        const int got = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text.data() + i),
                                            static_cast<int>(units), bytes, sizeof bytes, nullptr, nullptr);
        if (got <= 0) break;
        // With maxBytes 5 and three two-byte characters, the third would make 6, so 4 bytes are
        // returned. No terminator is counted or added.
        if (out.size() + static_cast<std::size_t>(got) > maxBytes) break;
        out.append(bytes, static_cast<std::size_t>(got));
        i += units;
    }
    return out;
}

std::string DocumentText(host::IHostDocument* document, std::string_view path) {
    std::string text;
    if (device::ReadDocumentValue(document, path, text) != host::kDocOk) text.clear();
    return text;
}

}  // namespace qnu::ui
