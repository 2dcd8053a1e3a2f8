#include "procedures/restore_v2.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "device/device_bytes.h"
#include "device/document_values.h"
#include "device/json_parser.h"
#include "diag/debug_log.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace qnu::procedures {
namespace {

constexpr std::size_t kLogoNetSmallBytes = 10240;
constexpr std::size_t kMiB = 1048576;
constexpr std::uint32_t kMinimumPauseMs = 1000;

std::span<const std::uint8_t> Span(const ByteString& b) {
    return {b.data(), b.size()};
}

// Without the cap, a product beyond 32 bits would wrap round to a short pause.
std::uint32_t ClampMs(std::uint64_t ms) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, UINT32_MAX));
}

// True when the accessor's text is empty or an object without members (the
// forms an emptied accessor gives).
bool HoldsNoMembers(host::IDocumentAccessor& work) {
    constexpr std::uint32_t kShortText = 16;
    std::uint32_t length = 0;
    (void)work.GetText(nullptr, 0, &length);
    // The first call passes no buffer and only asks for the length.
    if (length == 0) return true;
    // A text of 16 characters or more is taken to have members without being parsed, so the small
    // buffer is enough.
    if (length >= kShortText) return false;
    char text[kShortText] = {};
    (void)work.GetText(text, kShortText, &length);
    device::CJSONParser json;
    // A short text that does not parse counts as having no members.
    return json.Parse(UntilNul(std::string_view(text, kShortText))) != device::kJsonOk || json.Empty();
}

}  // namespace

bool CommonNameFlag(const ByteString& networkBlock) noexcept {
    const BlockDocument json = ParseBlockDocument(networkBlock);
    return json && CommonNameFlag(*json);
}

bool CommonNameFlag(const device::JsonTape& networkSettings) noexcept {
    return networkSettings.HasString(device::kPathCommonName);
}

// Gives null both for a block without JSON behind its command header and when memory runs out;
// callers treat the two alike, as a block without a document.
BlockDocument ParseBlockDocument(const ByteString& block) noexcept {
    try {
        auto json = std::make_unique<device::JsonTape>();
        if (!json->Parse(device::StripCommandHeader(block))) return nullptr;
        return json;
    } catch (...) {
        return nullptr;
    }
}

bool CBakFileV2Restore::CommonNameFlagOf(std::size_t index, const ByteString& networkBlock) noexcept {
    const device::JsonTape* json = DocumentOf(index, networkBlock);
    return json && CommonNameFlag(*json);
}

device::JsonTape* CBakFileV2Restore::DocumentOf(std::size_t i, const ByteString& block) noexcept {
    try {
        if (m_documents.size() <= i) m_documents.resize(i + 1);
        ParsedBlock& parsed = m_documents[i];
        // A slot is reused only for the same address and size. A failed parse is remembered too,
        // as a null document, so a block without JSON is not parsed again on each call.
        if (!parsed.parsed || parsed.bytes != block.data() || parsed.size != block.size()) {
            parsed.document = ParseBlockDocument(block);
            parsed.parsed = true;
            parsed.bytes = block.data();
            parsed.size = block.size();
        }
        return parsed.document.get();
    } catch (...) {
        return nullptr;
    }
}

// Without a host document the password step is skipped and printer settings go out as stored.
void CBakFileV2Restore::Configure(host::IHostDocument* document, std::string passwordText, bool commonName) {
    m_document = document;
    m_passwordText = std::move(passwordText);
    m_commonName = commonName;
}

int CBakFileV2Restore::Run(const std::vector<ContentEntry>& table,
                           const std::vector<ByteString>& blocks) noexcept {
    // The documents belong to these blocks: none outlives the Run.
    struct ForgetDocuments {
        std::vector<ParsedBlock>& documents;
        ~ForgetDocuments() { documents.clear(); }
    } forget{m_documents};
    const std::size_t n = table.size();
    if (n == 0 || blocks.empty()) return kRestoreBadArgument;
    const int step = (m_progressEnd - m_progressStart) / static_cast<int>(n);
    // An entry past the blocks read (a table with entries after an early end
    // marker) has no bytes: it is treated as an empty block.
    const ByteString none;

    m_result = RestoreResult{};
    for (const ContentEntry& entry : table)
        if (entry.m_kind != bak::kKindEndMarker) ++m_result.partsTotal;

    int result = kRestoreOk;
    for (std::size_t i = 0; i < n; ++i) {
        const ContentEntry& entry = table[i];
        const ByteString& block = i < blocks.size() ? blocks[i] : none;
        // Counts a part the printer took; notes the first part whose failure decides the result.
        auto taken = [&](int r) {
            if (r == kRestoreOk) {
                m_result.NoteTaken(PartOfKind(entry.m_kind, entry.m_subId));
            } else if (!m_result.HasFailedPart()) {
                NoteFailure(PartOfKind(entry.m_kind, entry.m_subId), static_cast<int>(i), m_lastFault);
            }
            return r;
        };
        switch (entry.m_kind) {
            case bak::kKindEndMarker:
                break;
            case bak::kKindLogo:
                result = taken(SendContentBlock(entry, block));
                break;
            case bak::kKindSettingsData: {
                const int r = taken(SendSettingsWithBusyRetry(block));
                if (r != kRestoreOk) return r;
                // Taken settings data carries the restore past an earlier failure.
                if (result != kRestoreOk) ClearFailure();
                result = kRestoreOk;
                break;
            }
            case bak::kKindFurtherSettings:
                if (SendContentBlock(entry, block) == kRestoreOk)
                    m_result.NoteTaken(PartOfKind(entry.m_kind, entry.m_subId));
                break;
            case bak::kKindPrinterSettings:
                if (result == kRestoreOk) {
                    ByteString withPassword;
                    const bool changed =
                        m_document && ApplyAdminPassword(block, DocumentOf(i, block), withPassword);
                    // Sent as stored, the block's data dump comes from its
                    // document; otherwise from the bytes the accessor made.
                    DumpSource dump;
                    if (changed) {
                        m_documents[i].document.reset();
                    } else if (entry.m_subId == bak::kSubIdNetworkSettings) {
                        dump = {true, DocumentOf(i, block)};
                    }
                    result = taken(SendContentBlock(entry, changed ? withPassword : block, dump));
                }
                if (i < m_documents.size()) m_documents[i].document.reset();
                break;
            case bak::kKindCertificate:
            case bak::kKindSiblingData:
                if (result == kRestoreOk) result = taken(SendContentBlock(entry, block));
                break;
            default:
                result = kRestoreUnsupported;
                break;
        }
        ReportProgress(m_progressStart + static_cast<int>(i) * step);
    }
    if (result != kRestoreOk) return result;

    const int last = m_progressStart + static_cast<int>(n - 1) * step;
    for (int k = 0; k < kSettleReports; ++k) {
        platform::SleepMs(kSettlePauseMs);
        ReportProgress(last + k);
    }
    return kRestoreOk;
}

int CBakFileV2Restore::SendSettingsWithBusyRetry(const ByteString& block) noexcept {
    const std::int64_t start = platform::GetClock().CalendarSeconds();
    // Each round sends the whole block again. The limit is tested only after a busy answer and its
    // pause, so the block is sent at least once.
    for (;;) {
        const int r = SendSettingsBlock(block);
        if (r != kRestoreBusy) return r;
        platform::SleepMs(kBusyRetryPauseMs);
        if (platform::GetClock().CalendarSeconds() - start >= kBusyLimitSeconds) return kRestoreBusy;
    }
}

int CBakFileV2Restore::SendSettingsBlock(const ByteString& block) noexcept {
    // The different send failures become one code here; m_lastFault still tells them apart.
    if (SendBlock(block, kSettingsSendTimeoutMs) != kRestoreOk) return kRestoreCommFailed;
    ByteString reply;
    int r = kRestoreCommFailed;
    // Only the reading is repeated, not the send. ReceiveReply clears the buffer each time, so
    // fragments from two attempts are never joined.
    for (int attempt = 0; attempt < kSettingsReplyAttempts; ++attempt) {
        r = ReceiveReply(reply, kReplyTimeoutMs, nullptr);
        if (r == kRestoreOk) break;
        platform::SleepMs(kSettingsReplyPauseMs);
    }
    if (r != kRestoreOk) return r;
    switch (device::ClassifySettingsAck(Span(reply))) {
        case device::SettingsAck::Accepted:
            return kRestoreOk;
        case device::SettingsAck::Busy:
            m_lastFault = RestoreFault::Busy;
            return kRestoreBusy;
        case device::SettingsAck::Refused:
            break;
    }
    m_lastFault = RestoreFault::Refused;
    return kRestoreCommFailed;
}

int CBakFileV2Restore::SendContentBlock(const ContentEntry& entry, const ByteString& block,
                                        DumpSource dump) noexcept {
    const std::uint32_t t0 = platform::NowMs();
    const int r = SendBlock(block, kContentSendTimeoutMs);
    const std::uint32_t t1 = platform::NowMs();
    if (r != kRestoreOk) return r;

    const std::size_t size = block.size();
    switch (entry.m_kind) {
        case bak::kKindLogo:
            platform::SleepMs(LogoPauseMs(size, t1 - t0));
            return kRestoreOk;
        case bak::kKindPrinterSettings:
            if (entry.m_subId == bak::kSubIdNetworkSettings) return AwaitVerdict(block, dump);
            return kRestoreOk;
        case bak::kKindCertificate: {
            platform::SleepMs(ContentPauseMs(size));
            ByteString reply;
            const int received = ReceiveReply(reply, kReplyTimeoutMs, nullptr);
            if (device::IsContentBlockReplyRefused(Span(reply))) {
                m_lastFault = RestoreFault::Refused;
                return kRestoreNoVerdict;
            }
            return received;
        }
        default:
            return kRestoreOk;
    }
}

std::uint32_t CBakFileV2Restore::LogoPauseMs(std::size_t size, std::uint32_t sendMs) noexcept {
    host::DeviceInfoBlock device{};
    if (m_engine->m_hasEntryPoints && m_engine->m_reconnectStep2) (void)m_engine->m_reconnectStep2(&device);
    device.m_connectionKind[std::size(device.m_connectionKind) - 1] = u'\0';
    return procedures::LogoPauseMs(size, UntilNul(std::u16string_view(device.m_connectionKind)), sendMs);
}

std::uint32_t LogoPauseMs(std::size_t size, std::u16string_view kind, std::uint32_t sendMs) noexcept {
    if (kind == u"NET") {
        return size > kLogoNetSmallBytes ? ClampMs(std::uint64_t{size / 1024 / 5} * 1000) : kMinimumPauseMs;
    }
    if (kind == u"BT") return std::max(sendMs / 2, kMinimumPauseMs);
    return size > kMiB ? ClampMs(std::uint64_t{size / kMiB} * 1000) : kMinimumPauseMs;
}

std::uint32_t ContentPauseMs(std::size_t size) noexcept {
    return size > kMiB ? ClampMs(std::uint64_t{size / kMiB} * 1500) : kMinimumPauseMs;
}

std::uint64_t PrescribedPausesMs(const std::vector<ContentEntry>& table, std::u16string_view kind) noexcept {
    std::uint64_t total = 0;
    for (const ContentEntry& entry : table) {
        if (entry.IsEndMarker()) break;
        if (entry.m_kind == bak::kKindLogo) total += LogoPauseMs(entry.m_length, kind, 0);
        if (entry.m_kind == bak::kKindCertificate) total += ContentPauseMs(entry.m_length);
        if (entry.m_kind == bak::kKindPrinterSettings && entry.m_subId == bak::kSubIdNetworkSettings)
            total += kVerdictFirstPauseMs;
    }
    return total + std::uint64_t{kSettleReports} * kSettlePauseMs;
}

int CBakFileV2Restore::AwaitVerdict(const ByteString& sent, DumpSource dump) noexcept {
    platform::SleepMs(kVerdictFirstPauseMs);
    std::uint32_t limit = kVerdictLimitMs;
    std::uint32_t statusWord = 0;
    std::uint32_t* status = nullptr;
    if (m_commonName) {
        limit = kVerdictLimitCommonNameMs;
        statusWord = host::kEngineStatusUnset;
        status = &statusWord;
    }

    int result = kRestoreNoVerdict;
    ByteString reply;
    for (int attempt = 0; attempt < kVerdictAttempts; ++attempt) {
        if (ReceiveReply(reply, limit, status) == kRestoreOk &&
            device::ClassifyJsonSettingsReply(Span(reply)) != device::JsonSettingsReply::NoValidReply) {
            if (!dump.asStored) {
                diag::CDebugLog::WriteDataDump(sent);
            } else if (dump.document) {
                diag::CDebugLog::WriteDataDump(*dump.document);
            } else {
                diag::CDebugLog::WriteDataDump(ByteString());  // no JSON in it: an empty dump
            }
            if (device::ClassifyJsonSettingsReply(Span(reply)) == device::JsonSettingsReply::Accepted) {
                result = kRestoreOk;
            } else {
                FetchErrorLog();
                m_lastFault = RestoreFault::Refused;
                result = kRestoreCommFailed;
            }
            break;
        }
        platform::SleepMs(kVerdictRetryPauseMs);
    }
    // Answers that were no verdict count as none.
    if (result == kRestoreNoVerdict && m_lastFault == RestoreFault::None)
        m_lastFault = RestoreFault::NoAnswer;
    if (status && statusWord != host::kEngineStatusUnset && statusWord != host::kEngineOk) {
        m_lastFault = RestoreFault::Refused;
        result = kRestoreStatusFailed;
    }
    return result;
}

void CBakFileV2Restore::FetchErrorLog() noexcept {
    std::uint32_t written = 0;
    const ByteString preamble = device::ErrorLogPreamble();
    (void)m_engine->Write(preamble.data(), static_cast<std::uint32_t>(preamble.size()), &written,
                          kEngineDefaultWait);
    const ByteString request = device::ErrorLogRequest();
    // Only the request decides whether to go on; the result of the preamble is ignored.
    if (m_engine->Write(request.data(), static_cast<std::uint32_t>(request.size()), &written,
                        kEngineDefaultWait) != host::kEngineOk) {
        return;
    }

    ByteString log;
    std::uint32_t placed = 0;
    std::uint32_t status = host::kEngineNoConnection;
    // If the buffer cannot be had, the read is skipped and the preset status keeps the dump from
    // being written.
    if (log.resize(kErrorLogReadBytes)) {
        status = m_engine->Read(log.data(), kErrorLogReadBytes, &placed, kErrorLogReadWaitMs);
    }
    // The acknowledgement is sent even when the read failed or was skipped.
    const ByteString ack = device::AcknowledgeByte();
    (void)m_engine->Write(ack.data(), static_cast<std::uint32_t>(ack.size()), &written, kEngineDefaultWait);
    if (status == host::kEngineOk) {
        (void)log.resize(std::min(placed, kErrorLogReadBytes));
        diag::CDebugLog::WriteErrorDump(log);
    }
}

bool CBakFileV2Restore::ApplyAdminPassword(const ByteString& block, ByteString& newBlock) noexcept {
    newBlock.clear();
    if (!m_document) return false;
    const BlockDocument parsed = ParseBlockDocument(block);
    return ApplyAdminPassword(block, parsed.get(), newBlock);
}

bool CBakFileV2Restore::ApplyAdminPassword(const ByteString& block, const device::JsonTape* parsed,
                                           ByteString& newBlock) noexcept {
    newBlock.clear();
    if (!m_document) return false;
    const std::string_view json = device::StripCommandHeader(block);
    // A kind-4 block that carries no JSON settings text (a sibling's own
    // settings data) would come out of the work accessor as a different
    // block, its own bytes lost: it goes unchanged.
    if (!parsed) return false;
    const bool hasMembers = !parsed->Empty();
    host::IDocumentAccessor* work = nullptr;
    if (m_document->GetAccessor(host::kAccessorWork, &work) != host::kDocOk || !work) return false;
    // The accessor is emptied first, so that a load it refuses (a block too
    // large for the host) cannot leave an earlier text to be sent in this
    // block's place. The load's own result is not defined: an accessor still
    // empty after it tells the refusal, and the block then goes unchanged.
    work->Clear();
    (void)work->Load(json.data(), static_cast<std::uint32_t>(json.size()));
    if (hasMembers && HoldsNoMembers(*work)) return false;

    char newPassword[kNewPasswordBufferBytes] = {};
    std::uint32_t needed = 0;
    const bool found = work->GetValue(device::kPathNewPassword.data(),
                                      static_cast<std::uint32_t>(device::kPathNewPassword.size()),
                                      newPassword, kNewPasswordBufferBytes, &needed) == host::kDocOk;
    newPassword[kNewPasswordBufferBytes - 1] = '\0';
    if (!found && m_passwordText.empty() && m_newPassword.empty()) return false;

    (void)device::WriteDocumentValue(m_document, host::kAccessorWork, device::kPathCsAuthPassword,
                                     m_passwordText);
    if (!m_newPassword.empty()) {
        (void)device::WriteDocumentValue(m_document, host::kAccessorWork, device::kPathNewPassword, m_newPassword);
        (void)device::WriteDocumentValue(m_document, host::kAccessorWork, device::kPathOldPassword,
                                         m_passwordText);
        m_resultText = m_newPassword;
    } else if (found) {
        (void)device::WriteDocumentValue(m_document, host::kAccessorWork, device::kPathOldPassword,
                                         m_passwordText);
        m_resultText.assign(UntilNul(std::string_view(newPassword, kNewPasswordBufferBytes)));
    }

    std::uint32_t length = 0;
    (void)work->GetText(nullptr, 0, &length);
    ByteString text;
    if (length && !text.resize(length)) return false;
    (void)work->GetText(reinterpret_cast<char*>(text.data()), length, &length);
    (void)text.resize(std::min<std::size_t>(length, text.size()));
    const std::string_view jsonText = UntilNul(text.view());

    std::uint32_t size = 0;
    const auto textLength = static_cast<std::uint32_t>(jsonText.size());
    (void)m_document->MakeCommand(host::kMakeJsonCommand, 0, jsonText.data(), textLength, nullptr, &size);
    if (!newBlock.resize(size)) return false;
    (void)m_document->MakeCommand(host::kMakeJsonCommand, 0, jsonText.data(), textLength, newBlock.data(),
                                  &size);
    (void)newBlock.resize(std::min<std::size_t>(size, newBlock.size()));
    return true;
}

}  // namespace qnu::procedures
