// CBakFileV2Backup: the content supplier of a version-2 file. It knows where
// each kind of backup content comes from — the host's printer-settings and
// supplementary documents, the host itself (message 1524), the sibling
// modules listed in the host's plug-in table — and hands one content at a
// time to the backup procedure; it never touches the BAK file. Every
// CBakFileV2 owns one and hands it out with GetContents.
//
// Sources (SetSource): 0-3 progress (kept, unused), 7 printer-settings
// document, 8 supplementary document, 11 plug-in table, 16 host window. None
// is owned; the host keeps them alive during the backup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host_interface/host_interface.h"
#include "qnu/bak_file.h"
#include "qnu/byte_string.h"

namespace qnu {

// Source numbers of SetSource.
inline constexpr int kSourceProgressCallback = 0;
inline constexpr int kSourceUserValue = 1;
inline constexpr int kSourceProgressStart = 2;
inline constexpr int kSourceProgressEnd = 3;
inline constexpr int kSourcePrinterSettings = 7;
inline constexpr int kSourceSupplementary = 8;
inline constexpr int kSourcePluginTable = 11;
inline constexpr int kSourceHostWindow = 16;

// Content types of GetContent, and the kinds each has.
inline constexpr int kContentSettingsData = 2;  // 1 supplementary data 1; 2 current settings as device bytes
inline constexpr int kContentFurtherSettings =
    3;  // 1 supplementary data 2; 2 further settings as device bytes
inline constexpr int kContentPrinterSettings =
    4;                                      // 1 sibling settings blocks; 2 sibling settings as a JSON command
inline constexpr int kContentHostData = 5;  // 1 certificates, 2 web contents, 3 further host data
inline constexpr int kContentSiblingData = 6;  // sibling further data blocks (any kind)

// Results of GetContent and the collections (besides 0/1 and the answers of
// the host and the siblings, which are passed on).
inline constexpr int kContentDocumentOk = 0;    // types 2 and 3
inline constexpr int kContentOk = 1;            // types 4, 5, 6 and the collections
inline constexpr int kErrDocumentMissing = -1;  // the document a content of type 2 or 3 comes from
inline constexpr int kErrContentNotSupported = -5;
inline constexpr int kErrUnknownSettingsKind = 2147483647;  // type 4, other kinds
inline constexpr int kErrUnknownHostKind = -5000;           // type 5, other kinds
// The content is larger than memory allows (a size a source announced).
inline constexpr int kErrContentTooLarge = -5000;
// More certificates than a backup file can hold entries: the collection ends
// with kErrContentTooLarge rather than gathering without end.
inline constexpr std::size_t kMaxCertificates = 10900;
// The answer of a host or sibling source that could not reach the printer
// (communication failed or timed out).
inline constexpr int kAnswerPrinterUnreachable = -7;
// Certificate mode 2: the printer-settings document refused the exchange.
inline constexpr int kErrExchangeFailed = -7;
// A sibling kept announcing certificates of size 0: after this many such
// answers in a row the collection ends with kErrCertificateNeverDelivered
// (the sibling is treated as having timed out) instead of asking for ever.
inline constexpr int kMaxEmptyCertificateAnswers = 1000;
inline constexpr int kErrCertificateNeverDelivered = -7;

// Why the last GetContent or collection gave a failing result: whose answer
// it was, or what the supplier itself could not do. Set on every failing
// path, so it is read only right after a result the caller treats as failed.
struct ContentFailure {
    enum class Cause : std::uint8_t {
        None,
        HostAnswer,      // the host (message 1524) answered `answer`
        SiblingAnswer,   // the sibling `sibling` answered `answer`
        TooLarge,        // a size that cannot be had
        NeverDelivered,  // the sibling `sibling` kept announcing empty certificates
        ExchangeFailed,  // the printer-settings document refused the exchange
    };
    Cause cause = Cause::None;
    int answer = 0;
    std::u16string sibling;  // the sibling's name as the plug-in table lists it (may be empty)
};

// The longest sibling name a failure keeps (longer names are cut).
inline constexpr std::size_t kMaxSiblingNameChars = 64;

class CBakFileV2Backup final : public IBackupContens {
public:
    CBakFileV2Backup() noexcept = default;
    ~CBakFileV2Backup() = default;

    // Slot 0: the owning file destroys its supplier through this.
    void Destroy() noexcept override { delete this; }
    void SetSource(int number, std::intptr_t value) noexcept override;
    // Clears `out`, then fills it with content (type, kind) from its source.
    int GetContent(int type, int kind, ByteString& out) noexcept override;

    // The certificates of the sibling modules, in table order: mode 2 with
    // codes 27, 26 and 18 (each size query inside an exchange of the
    // printer-settings document), any other mode with codes 25 and 18.
    // 1 once a sibling ended with -9995 or -6000; -9995 without active
    // siblings; otherwise a sibling's answer, -7 or kErrContentTooLarge.
    [[nodiscard]] int CollectCertificates(int mode, std::vector<ByteString>& list) noexcept;
    // Tells every active sibling that the certificate step begins (code 19).
    int PrepareCertificates() noexcept;
    // Why the last GetContent or CollectCertificates failed.
    const ContentFailure& LastFailure() const noexcept { return m_failure; }

    host::IHostDocument* PrinterSettings() const noexcept { return m_printerSettings; }
    host::IHostDocument* Supplementary() const noexcept { return m_supplementary; }
    host::PluginTable* PluginTable() const noexcept { return m_pluginTable; }
    host::WindowHandle HostWindow() const noexcept { return m_hostWindow; }

private:
    int DocumentData(int which, ByteString& out) noexcept;
    int DocumentCommand(int code, ByteString& out) noexcept;
    int HostData(int kind, ByteString& out) noexcept;
    int SiblingBlocks(int sizeCode, int dataCode, ByteString& out) noexcept;
    int SiblingJsonSettings(ByteString& out) noexcept;
    // Entry `index` of the plug-in table when it is an active plug-in, else null.
    host::ModuleFunction ActiveEntryPoint(std::int32_t index) const noexcept;
    std::int32_t EntryCount() const noexcept;
    // Notes the failure and returns `code`.
    int Failed(ContentFailure::Cause cause, int code, std::int32_t entry = -1) noexcept;

    std::intptr_t m_progress[4] = {};
    host::IHostDocument* m_printerSettings = nullptr;
    host::IHostDocument* m_supplementary = nullptr;
    host::PluginTable* m_pluginTable = nullptr;
    host::WindowHandle m_hostWindow = nullptr;
    ContentFailure m_failure;
};

}  // namespace qnu
