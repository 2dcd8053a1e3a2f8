#include "procedures/backup.h"

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "device/device_bytes.h"
#include "device/device_command.h"
#include "device/document_values.h"
#include "device/json_parser.h"
#include "platform/clock.h"
#include "platform/file.h"

namespace qnu {
namespace {

using host::kAnswerNoMoreData;
using host::kAnswerNotSupported;

// Calls the progress callback with mark `n` of the file's range and pauses;
// without a callback neither happens.
void ProgressMark(const CBakFileV2& file, int n) noexcept {
    if (!file.ProgressCallback()) return;
    const int start = file.ProgressStart();
    file.ReportProgress(start + (file.ProgressEnd() - start) * n / 100);
    platform::SleepMs(kProgressPauseMs);
}

// One text of the printer-settings document for the header; nullopt when
// the document lacks it.
std::optional<std::string> DocumentText(host::IHostDocument* document, std::string_view path) {
    std::string text;
    if (device::ReadDocumentValue(document, path, text) != device::kJsonOk) return std::nullopt;
    return text;
}

// How a step treats the answers of its source: `stored` adds the block, the
// two skipped answers add nothing, any other answer ends the backup with the
// source's own code or with kErrBackupSource.
struct Rule {
    int stored;
    int skipped;
    int skippedToo;
    bool ownCode;
};
constexpr int kNoAnswer = std::numeric_limits<int>::min();
constexpr Rule kSiblingRule{kContentOk, kAnswerNotSupported, kAnswerNotSupported, false};
constexpr Rule kHostRule{kContentOk, kAnswerNoMoreData, kAnswerNotSupported, false};
constexpr Rule kDocumentRule{kContentDocumentOk, kErrContentNotSupported, kErrContentNotSupported, true};
constexpr Rule kRequiredDocumentRule{kContentDocumentOk, kNoAnswer, kNoAnswer, true};

class Backup {
public:
    explicit Backup(CBakFileV2& file) : m_file(file), m_contents(file.Contents()) {}

    int Run() {
        m_file.ClearImage();
        m_contents.SetSource(kSourcePrinterSettings,
                             reinterpret_cast<std::intptr_t>(m_file.PrinterSettings()));
        m_contents.SetSource(kSourceSupplementary, reinterpret_cast<std::intptr_t>(m_file.Supplementary()));
        m_contents.SetSource(kSourcePluginTable, reinterpret_cast<std::intptr_t>(m_file.PluginTable()));

        if (int r = LogoStep(); r != kBackupOk) return r;
        ProgressMark(m_file, 10);
        if (m_file.Supplementary()) {
            if (int r = SettingsSteps(); r != kBackupOk) return r;
        }
        ProgressMark(m_file, 70);
        return Complete();
    }

private:
    bool Add(std::uint8_t kind, std::uint8_t subId, const ByteString& bytes) {
        return m_file.AddBlock(kind, subId, bytes);
    }

    // Asks for (type, kind) and stores or skips the answer by `rule`.
    int Gather(int type, int kind, std::uint8_t blockKind, std::uint8_t subId, const Rule& rule) {
        ByteString bytes;
        const int r = m_contents.GetContent(type, kind, bytes);
        if (r == rule.stored) return Add(blockKind, subId, bytes) ? kBackupOk : kErrBackupSource;
        if (r == rule.skipped || r == rule.skippedToo) return kBackupOk;
        return rule.ownCode ? r : kErrBackupSource;
    }

    int LogoStep() {
        const std::u16string& path = m_file.LogoPath();
        if (path.empty()) return kBackupOk;
        ByteString block;
        std::uint8_t kind = 0;
        if (int r = ReadLogoBlock(path, block, kind); r != kBackupOk) return r;
        return Add(bak::kKindLogo, kind, block) ? kBackupOk : kErrBackupSource;
    }

    int SettingsSteps() {
        const bool settings = m_file.IncludePrinterSettings();
        int r = kBackupOk;
        if (settings) {
            r = Gather(kContentSiblingData, 1, bak::kKindSiblingData, 1, kSiblingRule);
            if (r != kBackupOk) return r;
        }
        r = Gather(kContentSettingsData, 2, bak::kKindSettingsData, 2, kDocumentRule);
        if (r != kBackupOk) return r;
        ProgressMark(m_file, 20);
        r = Gather(kContentSettingsData, 1, bak::kKindSettingsData, 1, kDocumentRule);
        if (r != kBackupOk) return r;
        ProgressMark(m_file, 30);
        for (int kind : {2, 3}) {
            if (kind == 2 && !m_file.IncludeWebContents()) continue;
            r = Gather(kContentHostData, kind, bak::kKindCertificate, static_cast<std::uint8_t>(kind),
                       kHostRule);
            if (r != kBackupOk) return r;
        }
        ProgressMark(m_file, 50);
        if (r = CertificateStep(); r != kBackupOk) return r;
        if (settings) {
            if (r = NetworkSettingsStep(); r != kBackupOk) return r;
            ProgressMark(m_file, 60);
            r = Gather(kContentPrinterSettings, 1, bak::kKindPrinterSettings, 1, kSiblingRule);
            if (r != kBackupOk) return r;
            ProgressMark(m_file, 65);
        }
        return Gather(kContentFurtherSettings, 1, bak::kKindFurtherSettings, 1, kRequiredDocumentRule);
    }

    int CertificateStep() {
        (void)m_contents.PrepareCertificates();
        const int selection = m_file.CertificateSelection();
        if (selection == 0) return kBackupOk;
        if (selection == -1) {
            // The host ends the sequence; a host that never does fills the
            // table, whose end (AddBlock refusing) ends the backup.
            for (;;) {
                ByteString bytes;
                const int r = m_contents.GetContent(kContentHostData, 1, bytes);
                if (r == kAnswerNoMoreData || r == kAnswerNotSupported) return kBackupOk;
                if (r != kContentOk) return kErrBackupSource;
                if (!Add(bak::kKindCertificate, 1, bytes)) return kErrBackupSource;
            }
        }
        std::vector<ByteString> list;
        const int r = m_contents.CollectCertificates(selection, list);
        if (r == kAnswerNoMoreData || r == kAnswerNotSupported) return kBackupOk;
        if (r != kContentOk) return r;
        for (const auto& certificate : list) {
            if (!Add(bak::kKindCertificate, 1, certificate)) return kErrBackupSource;
        }
        return kBackupOk;
    }

    int NetworkSettingsStep() {
        ByteString received;
        const int r = m_contents.GetContent(kContentPrinterSettings, 2, received);
        if (r == kAnswerNotSupported) return kBackupOk;
        if (r != kContentOk) return kErrBackupSource;
        return Add(bak::kKindPrinterSettings, 2, ReframeNetworkSettings(received)) ? kBackupOk
                                                                                   : kErrBackupSource;
    }

    int Complete() {
        host::IHostDocument* document = m_file.PrinterSettings();
        std::optional<std::string> model;
        std::string name;
        if (device::ReadDocumentModelName(document, name) == device::kJsonOk) model = std::move(name);
        const auto firmware = DocumentText(document, device::kPathFirmwareVersion);
        const auto language = DocumentText(document, device::kPathLanguage);
        auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
            if (!text) return std::nullopt;
            return std::string_view(*text);
        };
        return m_file.CompleteImage(view(model), view(firmware), view(language)) ? kBackupOk
                                                                                 : kErrBackupSource;
    }

    CBakFileV2& m_file;
    CBakFileV2Backup& m_contents;
};

}  // namespace

int ReadLogoBlock(std::u16string_view path, ByteString& block, std::uint8_t& kind) noexcept {
    block.clear();
    kind = kLogoNotALogo;
    auto file = platform::File::OpenRead(path);
    if (!file) return kErrLogoFile;
    if (!DetectLogoFileKind(file, kind)) return kErrLogoFile;
    std::uint64_t size = 0;
    if (!file.Seek(0) || !file.Size(&size)) return kErrLogoRead;
    const std::size_t prefix = kind == kLogoNvGraphics ? sizeof device::kLogoClearCommand : 0;
    if (size > SIZE_MAX - prefix || !block.resize(prefix + static_cast<std::size_t>(size)))
        return kErrLogoRead;
    if (prefix) std::memcpy(block.data(), device::kLogoClearCommand, prefix);
    std::size_t got = 0;
    if (!file.ReadFull(block.data() + prefix, static_cast<std::size_t>(size), &got) || got != size) {
        block.clear();
        return kErrLogoRead;
    }
    return kBackupOk;
}

ByteString ReframeNetworkSettings(const ByteString& received) noexcept {
    device::CJSONParser json;
    std::string select;
    if (json.Parse(device::StripCommandHeader(received)) != device::kJsonOk ||
        json.GetString(device::kPathAutoCertUpdate, select) != device::kJsonOk || select != "Enable") {
        return received;
    }
    (void)json.Remove(device::kPathServerCertListIndex);
    ByteString text;
    if (json.Serialize(text) != device::kJsonOk) return received;
    device::CDeviceInfoCommand command;
    ByteString framed;
    if (command.Build({0x32, 0x00, &text}) != device::kCommandBuilt ||
        command.GetCommand(framed) != device::kCommandBuilt) {
        return received;
    }
    return framed;
}

int BackupV2(CBakFileV2& file) noexcept {
    try {
        return Backup(file).Run();
    } catch (...) {
        return kErrBackupSource;
    }
}

}  // namespace qnu
