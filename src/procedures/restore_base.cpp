/*
 * Carries out the timed exchanges with the communication engine that the restore procedures are
 * built from. SendBlock pushes one block out piece by piece, and ReceiveReply polls until an
 * answer, a failure or the time-out. Both return a result code and leave the kind of failure in
 * m_lastFault, which the next exchange overwrites, so a caller must read it before starting
 * another. Setup has to come first, because without an engine both refuse to work.
 */
#include "procedures/restore_base.h"

#include <algorithm>

#include "platform/clock.h"

namespace qnu::procedures {

using host::kEngineOk;
using host::kEngineReadPending;
using host::kEngineReadTimeout;
using host::kEngineWriteAborted;
using host::kEngineWriteBusy;

// The engine is kept as a plain pointer and never released here, so it must outlive the exchanges.
void BakFileRestore::Setup(host::ICommEngine* engine, RestoreProgress callback, std::intptr_t userValue,
                           int progressStart, int progressEnd) noexcept {
    m_engine = engine;
    m_callback = callback;
    m_userValue = userValue;
    m_progressStart = progressStart;
    m_progressEnd = progressEnd;
}

RestorePart PartOfKind(std::uint8_t kind, std::uint8_t subId) noexcept {
    switch (kind) {
        case bak::kKindLogo:
            return RestorePart::Logo;
        case bak::kKindSettingsData:
        case bak::kKindFurtherSettings:
        case bak::kKindSiblingData:
            return RestorePart::PrinterSettings;
        case bak::kKindPrinterSettings:
            return subId == 2 ? RestorePart::NetworkSettings : RestorePart::PrinterSettings;
        case bak::kKindCertificate:
            // Sub-id 3 is the host's further data, neither a certificate nor web
            // contents: named like the other settings data.
            if (subId == 1) return RestorePart::Certificates;
            return subId == 2 ? RestorePart::WebContents : RestorePart::PrinterSettings;
        default:
            return RestorePart::None;
    }
}

int BakFileRestore::SendBlock(const ByteString& data, std::uint32_t timeoutMs) noexcept {
    // Set in advance: each failing return below reports a lost connection unless it names another
    // fault first.
    m_lastFault = RestoreFault::ConnectionLost;
    if (!m_engine || data.empty()) return kRestoreBadArgument;
    m_engine->Clear();

    std::size_t sent = 0;
    std::uint32_t start = platform::NowMs();
    for (;;) {
        // If the engine takes every piece whole, 9 MiB go out as 4, 4 and 1 MiB.
        const auto piece = static_cast<std::uint32_t>(std::min(data.size() - sent, kSendPieceBytes));
        std::uint32_t written = 0;
        std::uint32_t status = m_engine->Write(data.data() + sent, piece, &written, kEngineWaitMs);
        // The count is the engine's word: never let it carry us past the data.
        written = std::min(written, piece);
        // Bytes are counted under a busy or aborted status too, so the next write goes on behind
        // them instead of sending them twice.
        sent += written;

        if (status == kEngineOk) {
            if (sent == data.size()) {
                m_lastFault = RestoreFault::None;
                return kRestoreOk;
            }
            // Only a successful write that took bytes restarts the wait; bytes taken under a busy
            // status do not.
            if (written != 0) {
                start = platform::NowMs();
                continue;
            }
            // A "success" that took nothing is no progress; waiting as for a
            // busy engine keeps the time-out in force instead of spinning.
            status = kEngineWriteBusy;
        }
        if (status == kEngineWriteBusy || status == kEngineWriteAborted) {
            if (platform::NowMs() - start > timeoutMs) {
                // The printer did not take the data within the wait.
                m_lastFault = RestoreFault::NoAnswer;
                return kRestoreCommFailed;
            }
            // An abort within the time-out ends the send at once as incomplete, without a retry;
            // after the time-out it counts as no answer, like a busy engine.
            if (status == kEngineWriteAborted) return kRestoreIncomplete;
            platform::SleepMs(kWriteRetryPauseMs);
            continue;
        }
        return kRestoreCommFailed;
    }
}

int BakFileRestore::ReceiveReply(ByteString& reply, std::uint32_t timeoutMs,
                                 std::uint32_t* lastStatus) noexcept {
    reply.clear();
    m_lastFault = RestoreFault::None;
    if (!m_engine) {
        m_lastFault = RestoreFault::ConnectionLost;
        if (lastStatus) *lastStatus = host::kEngineNoConnection;
        return kRestoreBadArgument;
    }

    const std::uint32_t start = platform::NowMs();
    std::uint32_t status = 0;
    bool haveResult = false;
    int result = kRestoreOk;
    // The loop reads again only while nothing has arrived, so the reply never
    // holds more than one read's worth of bytes.
    for (;;) {
        std::uint8_t buffer[kReplyReadBytes] = {};
        std::uint32_t placed = 0;
        status = m_engine->Read(buffer, sizeof buffer, &placed, kEngineWaitMs);
        // Time-out and pending both mean that the read is not finished, and bytes delivered with
        // them are still kept.
        const bool pending = status == kEngineReadTimeout || status == kEngineReadPending;
        if (status == kEngineOk || pending) {
            (void)reply.append(buffer, std::min<std::size_t>(placed, sizeof buffer));
        }
        if (status == kEngineOk) {
            haveResult = true;
            result = kRestoreOk;
            break;
        }
        if (pending) {
            // Bytes that came with a pending status are not added to: after one pause the loop
            // ends without a final status, and the caller gets kRestoreIncomplete.
            if (timeoutMs == 0 || platform::NowMs() - start > timeoutMs) break;
            platform::SleepMs(kReadRetryPauseMs);
            if (reply.empty()) continue;
            break;
        }
        haveResult = true;
        result = kRestoreCommFailed;
        break;
    }

    if (lastStatus) *lastStatus = status;
    // A final status of success with no bytes falls to the second branch: it counts as no answer,
    // and the result is kRestoreCommFailed.
    if (haveResult && result != kRestoreOk) {
        m_lastFault = RestoreFault::ConnectionLost;
    } else if (reply.empty() || !haveResult) {
        m_lastFault = RestoreFault::NoAnswer;
    }
    if (reply.empty()) return kRestoreCommFailed;
    return haveResult ? result : kRestoreIncomplete;
}

}  // namespace qnu::procedures
