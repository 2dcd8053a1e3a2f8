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
#include "procedures/file_procedures.h"

namespace qnu {

using procedures::BackupFault;
using procedures::BackupPart;
using procedures::BackupResult;
using procedures::BackupSource;

namespace {

using host::kAnswerNoMoreData;
using host::kAnswerNotSupported;

// Calls the progress callback with mark `n` of the file's range and, paced,
// pauses; without a callback neither happens.
void ProgressMark(const CBakFileV2& file, BackupPace pace, int n) noexcept {
    if (!file.ProgressCallback()) return;
    const int start = file.ProgressStart();
    file.ReportProgress(start + (file.ProgressEnd() - start) * n / 100);
    if (pace == BackupPace::Paced) platform::SleepMs(kProgressPauseMs);
}

// One text of the printer-settings document for the header; nullopt when
// the document lacks it.
std::optional<std::string> DocumentText(host::IHostDocument* document, std::string_view path) {
    std::string text;
    // A text that was read but is empty stays a value, so CompleteImage can tell it from a missing
    // one.
    if (device::ReadDocumentValue(document, path, text) != device::kJsonOk) return std::nullopt;
    return text;
}

// How a step treats the answers of its source: `stored` adds the block, the
// two skipped answers add nothing, any other answer ends the backup with the
// source's own code or with kErrBackupSource.
struct Rule {
    int stored;
    int skipped;
    // A rule with a single skipped answer repeats it here, so Gather can test both fields without
    // a special case.
    int skippedToo;
    bool ownCode;
};
// Fills the skipped fields of a rule that skips nothing; it would match only a source that answers
// INT_MIN itself.
constexpr int kNoAnswer = std::numeric_limits<int>::min();
constexpr Rule kSiblingRule{kContentOk, kAnswerNotSupported, kAnswerNotSupported, false};
constexpr Rule kHostRule{kContentOk, kAnswerNoMoreData, kAnswerNotSupported, false};
constexpr Rule kDocumentRule{kContentDocumentOk, kErrContentNotSupported, kErrContentNotSupported, true};
constexpr Rule kRequiredDocumentRule{kContentDocumentOk, kNoAnswer, kNoAnswer, true};

class Backup {
public:
    Backup(CBakFileV2& file, BackupPace pace) : m_file(file), m_contents(file.Contents()), m_pace(pace) {}

    int Run() {
        const int r = Steps();
        // Success stores an empty record, whatever the steps noted. The record is then moved out,
        // so nothing may read m_result after this.
        if (r == kBackupOk) m_result = {};
        m_file.SetBackupResult(std::move(m_result));
        return r;
    }

private:
    int Steps() {
        m_file.ClearImage();
        m_contents.SetSource(kSourcePrinterSettings,
                             reinterpret_cast<std::intptr_t>(m_file.PrinterSettings()));
        m_contents.SetSource(kSourceSupplementary, reinterpret_cast<std::intptr_t>(m_file.Supplementary()));
        m_contents.SetSource(kSourcePluginTable, reinterpret_cast<std::intptr_t>(m_file.PluginTable()));

        if (int r = LogoStep(); r != kBackupOk) return r;
        Mark(10);
        if (m_file.Supplementary()) {
            if (int r = SettingsSteps(); r != kBackupOk) return r;
        }
        Mark(70);
        return Complete();
    }

    void Mark(int n) const { ProgressMark(m_file, m_pace, n); }

    // Notes that `part` failed with `fault` and returns `code`.
    int Failed(BackupPart part, BackupFault fault, int code) {
        // Only the part and the fault are written here; an answer, source, sibling or path that
        // the caller noted before stays in the record.
        m_result.failedPart = part;
        m_result.fault = fault;
        return code;
    }

    // Notes why the supplier's content for `part` failed, from its own record,
    // and returns `code`.
    int SourceFailed(BackupPart part, int answer, int code) {
        using Cause = ContentFailure::Cause;
        const ContentFailure& why = m_contents.LastFailure();
        // With cause None the supplier recorded nothing, so the code that GetContent returned is
        // kept; otherwise the recorded answer takes its place.
        m_result.answer = why.cause == Cause::None ? answer : why.answer;
        m_result.source = BackupSource::Host;
        // First guess from the answer alone. HostAnswer, SiblingAnswer and None keep it;
        // NeverDelivered, TooLarge and ExchangeFailed replace it below, whatever the answer was.
        BackupFault fault =
            m_result.answer == kAnswerPrinterUnreachable ? BackupFault::Unreachable : BackupFault::Answered;
        switch (why.cause) {
            case Cause::SiblingAnswer:
                m_result.source = BackupSource::Sibling;
                m_result.sibling = why.sibling;
                break;
            case Cause::NeverDelivered:
                m_result.source = BackupSource::Sibling;
                m_result.sibling = why.sibling;
                fault = BackupFault::NeverDelivered;
                break;
            case Cause::TooLarge:
                m_result.source = BackupSource::None;
                fault = BackupFault::TooLarge;
                break;
            case Cause::ExchangeFailed:
                fault = BackupFault::Unreachable;
                break;
            case Cause::HostAnswer:
            case Cause::None:
                break;
        }
        return Failed(part, fault, code);
    }

    // Adds a block; a table or memory that takes no more ends the backup.
    int Add(BackupPart part, std::uint8_t kind, std::uint8_t subId, const ByteString& bytes) {
        // Never a file the restore would refuse.
        if (!procedures::BlockSizeRestorable(kind, bytes.size())) return Failed(part, BackupFault::TooLarge, kErrBackupSource);
        if (m_file.AddBlock(kind, subId, bytes)) return kBackupOk;
        return Failed(part, BackupFault::TooLarge, kErrBackupSource);
    }

    // Asks for (type, kind) and stores or skips the answer by `rule`.
    int Gather(BackupPart part, int type, int kind, std::uint8_t blockKind, std::uint8_t subId,
               const Rule& rule) {
        // The supplier's type and kind are separate from the block's kind and sub-id: host data of
        // kind 3 is stored as kKindCertificate with sub-id 3. As an example of the rules,
        // kErrContentNotSupported adds no block under kDocumentRule and the next step runs, but
        // under kRequiredDocumentRule it ends the backup with that same code.
        ByteString bytes;
        const int r = m_contents.GetContent(type, kind, bytes);
        if (r == rule.stored) return Add(part, blockKind, subId, bytes);
        if (r == rule.skipped || r == rule.skippedToo) return kBackupOk;
        return SourceFailed(part, r, rule.ownCode ? r : kErrBackupSource);
    }

    int LogoStep() {
        const std::u16string& path = m_file.LogoPath();
        if (path.empty()) return kBackupOk;
        ByteString block;
        std::uint8_t kind = 0;
        BackupFault fault = BackupFault::None;
        if (int r = ReadLogoBlock(path, block, kind, &fault); r != kBackupOk) {
            // The path is noted only on failure; the code from ReadLogoBlock is returned
            // unchanged.
            m_result.path = path;
            return Failed(BackupPart::Logo, fault, r);
        }
        // The logo kind that was detected in the file becomes the sub-id of the block.
        return Add(BackupPart::Logo, bak::kKindLogo, kind, block);
    }

    int SettingsSteps() {
        const bool settings = m_file.IncludePrinterSettings();
        int r = kBackupOk;
        if (settings) {
            r = Gather(BackupPart::SiblingData, kContentSiblingData, 1, bak::kKindSiblingData, 1,
                       kSiblingRule);
            if (r != kBackupOk) return r;
        }
        r = Gather(BackupPart::PrinterSettings, kContentSettingsData, 2, bak::kKindSettingsData, 2,
                   kDocumentRule);
        if (r != kBackupOk) return r;
        Mark(20);
        r = Gather(BackupPart::PrinterSettings, kContentSettingsData, 1, bak::kKindSettingsData, 1,
                   kDocumentRule);
        if (r != kBackupOk) return r;
        Mark(30);
        for (int kind : {2, 3}) {
            if (kind == 2 && !m_file.IncludeWebContents()) continue;
            r = Gather(kind == 2 ? BackupPart::WebContents : BackupPart::HostData, kContentHostData, kind,
                       bak::kKindCertificate, static_cast<std::uint8_t>(kind), kHostRule);
            if (r != kBackupOk) return r;
        }
        Mark(50);
        if (r = CertificateStep(); r != kBackupOk) return r;
        if (settings) {
            if (r = NetworkSettingsStep(); r != kBackupOk) return r;
            Mark(60);
            r = Gather(BackupPart::SiblingSettings, kContentPrinterSettings, 1, bak::kKindPrinterSettings, 1,
                       kSiblingRule);
            if (r != kBackupOk) return r;
            Mark(65);
        }
        return Gather(BackupPart::FurtherSettings, kContentFurtherSettings, 1, bak::kKindFurtherSettings, 1,
                      kRequiredDocumentRule);
    }

    int CertificateStep() {
        (void)m_contents.PrepareCertificates();
        // Selection 0 stores no certificates, -1 stores what the host hands out one by one, and
        // any other value goes to CollectCertificates as it is. PrepareCertificates has run by now
        // in all three cases.
        const int selection = m_file.CertificateSelection();
        if (selection == 0) return kBackupOk;
        if (selection == -1) {
            // The host ends the sequence; a host that never does fills the
            // table, whose end (AddBlock refusing) ends the backup.
            for (;;) {
                ByteString bytes;
                // The request is the same in each round, so the loop relies on the source to move
                // on to the next certificate.
                const int r = m_contents.GetContent(kContentHostData, 1, bytes);
                if (r == kAnswerNoMoreData || r == kAnswerNotSupported) return kBackupOk;
                if (r != kContentOk) return SourceFailed(BackupPart::Certificates, r, kErrBackupSource);
                if (int added = Add(BackupPart::Certificates, bak::kKindCertificate, 1, bytes);
                    added != kBackupOk)
                    return added;
            }
        }
        // The list is collected in full before the first Add, so a failed collection leaves no
        // certificate block in the image. The loop above may already have stored some when it
        // fails.
        std::vector<ByteString> list;
        const int r = m_contents.CollectCertificates(selection, list);
        if (r == kAnswerNoMoreData || r == kAnswerNotSupported) return kBackupOk;
        // The supplier's own code is returned here, where the loop above returns kErrBackupSource.
        if (r != kContentOk) return SourceFailed(BackupPart::Certificates, r, r);
        for (const auto& certificate : list) {
            if (int added = Add(BackupPart::Certificates, bak::kKindCertificate, 1, certificate);
                added != kBackupOk)
                return added;
        }
        return kBackupOk;
    }

    int NetworkSettingsStep() {
        // Gather does not fit this step, because the bytes are reframed between receiving and
        // storing them. As under kSiblingRule, kAnswerNotSupported is the one answer that is
        // skipped.
        ByteString received;
        const int r = m_contents.GetContent(kContentPrinterSettings, 2, received);
        if (r == kAnswerNotSupported) return kBackupOk;
        if (r != kContentOk) return SourceFailed(BackupPart::NetworkSettings, r, kErrBackupSource);
        return Add(BackupPart::NetworkSettings, bak::kKindPrinterSettings, 2,
                   ReframeNetworkSettings(received));
    }

    int Complete() {
        host::IHostDocument* document = m_file.PrinterSettings();
        // The three header texts are optional: one that cannot be read is passed as nullopt and
        // does not fail the backup.
        std::optional<std::string> model;
        std::string name;
        if (device::ReadDocumentModelName(document, name) == device::kJsonOk) model = std::move(name);
        const auto firmware = DocumentText(document, device::kPathFirmwareVersion);
        const auto language = DocumentText(document, device::kPathLanguage);
        // The views point into model, firmware and language, which must live until CompleteImage
        // returns. The argument is taken by reference because a view into a copy would dangle.
        auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
            if (!text) return std::nullopt;
            return std::string_view(*text);
        };
        if (m_file.CompleteImage(view(model), view(firmware), view(language))) return kBackupOk;
        return Failed(BackupPart::File, BackupFault::TooLarge, kErrBackupSource);
    }

    CBakFileV2& m_file;
    CBakFileV2Backup& m_contents;
    BackupPace m_pace;
    BackupResult m_result;
};

}  // namespace

int ReadLogoBlock(std::u16string_view path, ByteString& block, std::uint8_t& kind,
                  procedures::BackupFault* fault) noexcept {
    // All failures return through this lambda, so the null check for `fault` is needed only once.
    auto failed = [fault](BackupFault why, int code) {
        if (fault) *fault = why;
        return code;
    };
    // Both outputs are reset first, so a file that cannot be opened leaves an empty block and
    // kLogoNotALogo.
    block.clear();
    kind = kLogoNotALogo;
    auto file = platform::File::OpenRead(path);
    if (!file) return failed(BackupFault::CannotOpen, kErrLogoFile);
    if (!DetectLogoFileKind(file, kind)) return failed(BackupFault::NotALogo, kErrLogoFile);
    std::uint64_t size = 0;
    // Detection works on the same open file and may have moved its position, so reading starts
    // again at 0.
    if (!file.Seek(0) || !file.Size(&size)) return failed(BackupFault::ReadFailed, kErrLogoRead);
    const std::size_t prefix = kind == kLogoNvGraphics ? sizeof device::kLogoClearCommand : 0;
    // Subtracting from SIZE_MAX keeps the test from overflowing, as prefix + size could, and it
    // also makes the cast to size_t lossless where size_t has 32 bits.
    if (size > SIZE_MAX - prefix || !block.resize(prefix + static_cast<std::size_t>(size)))
        return failed(BackupFault::TooLarge, kErrLogoRead);
    if (prefix) std::memcpy(block.data(), device::kLogoClearCommand, prefix);
    std::size_t got = 0;
    // A file that became shorter after Size was asked gives fewer bytes than expected; the block
    // is then emptied so that no half-filled buffer is left.
    if (!file.ReadFull(block.data() + prefix, static_cast<std::size_t>(size), &got) || got != size) {
        block.clear();
        return failed(BackupFault::ReadFailed, kErrLogoRead);
    }
    return kBackupOk;
}

ByteString ReframeNetworkSettings(const ByteString& received) noexcept {
    device::CJSONParser json;
    std::string select;
    // The order matters: the value is looked up only in JSON that parsed, and compared only once
    // it was read. The comparison is exact, so "enable" leaves the command unchanged.
    if (json.Parse(device::StripCommandHeader(received)) != device::kJsonOk ||
        json.GetString(device::kPathAutoCertUpdate, select) != device::kJsonOk || select != "Enable") {
        return received;
    }
    (void)json.Remove(device::kPathServerCertListIndex);
    ByteString text;
    if (json.Serialize(text) != device::kJsonOk) return received;
    // The JSON text is no longer the received one, so a whole command is built around it. If that
    // fails, the received bytes are used instead.
    device::CDeviceInfoCommand command;
    ByteString framed;
    if (command.Build({0x32, 0x00, &text}) != device::kCommandBuilt ||
        command.GetCommand(framed) != device::kCommandBuilt) {
        return received;
    }
    return framed;
}

int BackupV2(CBakFileV2& file) noexcept {
    return BackupV2(file, BackupPace::Paced);
}

int BackupV2(CBakFileV2& file, BackupPace pace) noexcept {
    file.SetBackupResult({});
    try {
        return Backup(file, pace).Run();
    } catch (...) {
        BackupResult result;
        result.failedPart = BackupPart::File;
        result.fault = BackupFault::TooLarge;
        file.SetBackupResult(result);
        return kErrBackupSource;
    }
}

}  // namespace qnu
