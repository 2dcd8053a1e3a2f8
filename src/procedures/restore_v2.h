// CBakFileV2Restore: writes the blocks of a version-2 BAK file back to the
// printer in table order, each as its content kind needs: logo data with a
// pause that depends on the connection, settings data with an acknowledgement
// and a busy retry, network settings with the administrator password put in
// and a long wait for the printer's verdict (dumped for diagnosis),
// certificates and web contents with a reply check; then a settle phase of
// 45 s while the printer applies what it got. Blocks sent stay applied when a
// later one fails; there is no rollback.
//
//   CBakFileV2Restore restore;
//   restore.Setup(engine, callback, user, start, end);
//   restore.Configure(document, password, CommonNameFlag(networkBlock));
//   int r = restore.Run(table, blocks);   // then restore.ResultText()
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bakfile/content_entry.h"
#include "device/json_tape.h"
#include "host_interface/host_interface.h"
#include "procedures/restore_base.h"

namespace qnu::procedures {

// Timing of the exchanges.
inline constexpr std::uint32_t kSettingsSendTimeoutMs = 1000;
inline constexpr std::uint32_t kContentSendTimeoutMs = 5000;
inline constexpr std::uint32_t kReplyTimeoutMs = 15000;
inline constexpr int kSettingsReplyAttempts = 5;
inline constexpr std::uint32_t kSettingsReplyPauseMs = 100;
inline constexpr std::uint32_t kBusyRetryPauseMs = 1000;
inline constexpr std::int64_t kBusyLimitSeconds = 20;
inline constexpr std::uint32_t kVerdictFirstPauseMs = 1000;
inline constexpr std::uint32_t kVerdictLimitMs = 50000;
inline constexpr std::uint32_t kVerdictLimitCommonNameMs = 200000;
inline constexpr int kVerdictAttempts = 3;
inline constexpr std::uint32_t kVerdictRetryPauseMs = 100;
inline constexpr std::uint32_t kErrorLogReadBytes = 65536;
inline constexpr std::int32_t kErrorLogReadWaitMs = 10000;
inline constexpr std::int32_t kEngineDefaultWait = -1;  // the engine's own wait
inline constexpr int kSettleReports = 50;
inline constexpr std::uint32_t kSettlePauseMs = 900;
inline constexpr std::uint32_t kNewPasswordBufferBytes = 128;

// The pauses the restore keeps, as the printer is given time: after a logo
// block of `size` bytes on a connection of `connectionKind` ("NET", "BT",
// another; `sendMs` how long sending it took), after a certificate or web
// contents block; and all a file with `table` prescribes (its logo and
// kind-5 pauses, the pause before each network-settings verdict, the settle
// phase), taking a "BT" send as instant. Waits for an answer are not pauses.
std::uint32_t LogoPauseMs(std::size_t size, std::u16string_view connectionKind, std::uint32_t sendMs) noexcept;
std::uint32_t ContentPauseMs(std::size_t size) noexcept;
std::uint64_t PrescribedPausesMs(const std::vector<ContentEntry>& table, std::u16string_view connectionKind) noexcept;

// True when the network-settings block's JSON text has a string at
// Setting/CertCfg/SelfSignedCertUpdate/CommonName (the printer then takes
// much longer over its verdict).
bool CommonNameFlag(const ByteString& networkBlock) noexcept;
bool CommonNameFlag(const device::JsonTape& networkSettings) noexcept;

// The JSON document of a kind-4 block (the text after its command header),
// parsed once and used by every step that looks into it; nullptr when the
// block carries no JSON object.
using BlockDocument = std::unique_ptr<device::JsonTape>;
BlockDocument ParseBlockDocument(const ByteString& block) noexcept;

// What the data dump of a network-settings block is written from: the bytes
// sent, or (`asStored`) the document of the block as the file holds it,
// nullptr when it carries no JSON.
struct DumpSource {
    bool asStored = false;
    device::JsonTape* document = nullptr;
};

class CBakFileV2Restore : public BakFileRestore {
public:
    // The printer-settings document (its work accessor builds the network
    // settings with the password), the administrator password container
    // (empty: the printer has no password check) and the common-name flag.
    void Configure(host::IHostDocument* document, std::string passwordText, bool commonName);
    // CommonNameFlag of block `index`, from its document, which Run then
    // uses too. Run parses each kind-4 block's document once, when a step
    // first needs it (common-name check, password step, data dump), and lets
    // it go after the block's last step.
    bool CommonNameFlagOf(std::size_t index, const ByteString& networkBlock) noexcept;
    // The administrator password the printer is to hold afterwards, put into
    // the network settings whatever they carry (a put-back's: the password
    // the printer had before the restore it undoes); empty: the block's own.
    void SetNewPassword(std::string password) { m_newPassword = std::move(password); }

    // Sends block i in the way entry i's kind needs, reports progress after
    // every entry, then settles. 0; -1 no table or no blocks; -5 a kind above
    // 6; -7, -8, -9, -10 or a send result (see the kinds' rules).
    [[nodiscard]] virtual int Run(const std::vector<ContentEntry>& table,
                                  const std::vector<ByteString>& blocks) noexcept;

    // A settings-data block (kind 2): 0 accepted, -9 busy, -7 refused or not
    // sent, or the reply's failure after five attempts.
    [[nodiscard]] int SendSettingsBlock(const ByteString& block) noexcept;
    // A block of kind 1, 3, 4, 5 or 6.
    [[nodiscard]] int SendContentBlock(const ContentEntry& entry, const ByteString& block,
                                       DumpSource dump = {}) noexcept;
    // Puts the administrator password into a kind-4 block's JSON through the
    // document's work accessor. True with the new block; false when the
    // block goes unchanged. Records the NewPassword value as the result text.
    bool ApplyAdminPassword(const ByteString& block, ByteString& newBlock) noexcept;

private:
    // Block i's document, parsed at its first use.
    device::JsonTape* DocumentOf(std::size_t i, const ByteString& block) noexcept;
    bool ApplyAdminPassword(const ByteString& block, const device::JsonTape* json,
                            ByteString& newBlock) noexcept;
    int SendSettingsWithBusyRetry(const ByteString& block) noexcept;
    int AwaitVerdict(const ByteString& sent, DumpSource dump) noexcept;
    void FetchErrorLog() noexcept;
    std::uint32_t LogoPauseMs(std::size_t size, std::uint32_t sendMs) noexcept;

    host::IHostDocument* m_document = nullptr;
    bool m_commonName = false;
    std::string m_newPassword;
    // Block i's document, with the bytes it was parsed from.
    struct ParsedBlock {
        bool parsed = false;
        const std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        BlockDocument document;
    };
    std::vector<ParsedBlock> m_documents;
};

}  // namespace qnu::procedures
