// BakFileRestore: the common base of the restore procedures, with the two timed
// exchanges every restore is made of: SendBlock writes one block to the
// printer through the host's communication engine, ReceiveReply collects the
// printer's answer. CBakFileV1Restore and CBakFileV2Restore build on it.
//
// A restore object lives for one Restore call on the command's worker thread;
// every pause goes through the platform clock.
#pragma once

#include <cstdint>
#include <string>

#include "bakfile/restore_result.h"
#include "host_interface/host_interface.h"
#include "qnu/bak_file.h"
#include "qnu/byte_string.h"

namespace qnu::procedures {

// The part a version-2 content-table entry holds.
[[nodiscard]] RestorePart PartOfKind(std::uint8_t kind, std::uint8_t subId) noexcept;

// Progress report to the host's progress window: (percent, user value), the
// file objects' progress setting.
using RestoreProgress = BakProgressCallback;

// Results of the restore procedures (the file codes of the BAK file classes
// pass through unchanged).
inline constexpr int kRestoreOk = 0;
inline constexpr int kRestoreBadArgument = -1;    // no engine, empty data, nothing to restore
inline constexpr int kRestoreUnsupported = -5;    // a content kind above 6
inline constexpr int kRestoreCommFailed = -7;     // not taken or answered in time, refused, failed
inline constexpr int kRestoreNoVerdict = -8;      // no valid reply to the network settings; kind 5 refused
inline constexpr int kRestoreBusy = -9;           // settings still busy after 20 s
inline constexpr int kRestoreStatusFailed = -10;  // network-settings reply ended with a failing status
inline constexpr int kRestoreIncomplete = 0x7FFFFFFF;  // write aborted, or a reply without a final status

// Engine parameters of the two exchanges.
inline constexpr std::size_t kSendPieceBytes = 0x400000;  // 4 MiB per write
inline constexpr std::int32_t kEngineWaitMs = 100;        // wait passed to each write and read
inline constexpr std::uint32_t kWriteRetryPauseMs = 100;
inline constexpr std::uint32_t kReadRetryPauseMs = 500;
inline constexpr std::size_t kReplyReadBytes = 512;

class BakFileRestore {
public:
    BakFileRestore() = default;
    virtual ~BakFileRestore() = default;
    BakFileRestore(const BakFileRestore&) = delete;
    BakFileRestore& operator=(const BakFileRestore&) = delete;

    virtual void Setup(host::ICommEngine* engine, RestoreProgress callback, std::intptr_t userValue,
                       int progressStart, int progressEnd) noexcept;

    // Writes `data` in pieces of at most 4 MiB. `timeoutMs` bounds the time
    // without a successful write, not the whole send. 0; -1 no engine or no
    // data; -7 timed out or failed; kRestoreIncomplete when the engine aborted
    // the write within the time-out.
    [[nodiscard]] int SendBlock(const ByteString& data, std::uint32_t timeoutMs) noexcept;

    // Collects the printer's answer into `reply` (cleared first). A time-out
    // of 0 reads once. Succeeds only when a read reports status 0 and at least
    // one byte arrived: 0; -1 no engine; -7 nothing arrived or the read failed;
    // kRestoreIncomplete when bytes arrived without a final status.
    // `lastStatus`, when given, receives the status of the last read.
    [[nodiscard]] int ReceiveReply(ByteString& reply, std::uint32_t timeoutMs,
                                   std::uint32_t* lastStatus) noexcept;

    // The NewPassword text a version-2 restore recorded (empty otherwise).
    const std::string& ResultText() const noexcept { return m_resultText; }
    // What the last Run took and, when it failed in sending a part, which and how.
    const RestoreResult& Result() const noexcept { return m_result; }
    // How the last SendBlock or ReceiveReply that did not succeed went wrong.
    RestoreFault LastFault() const noexcept { return m_lastFault; }

protected:
    void ReportProgress(int percent) const noexcept {
        if (m_callback) m_callback(percent, m_userValue);
    }
    // Records that `part` (table index `index`) was not taken, the way `fault` says.
    void NoteFailure(RestorePart part, int index, RestoreFault fault) noexcept {
        m_result.failedPart = part;
        m_result.failedIndex = index;
        m_result.fault = fault;
    }
    void ClearFailure() noexcept { NoteFailure(RestorePart::None, -1, RestoreFault::None); }

    host::ICommEngine* m_engine = nullptr;
    RestoreProgress m_callback = nullptr;
    std::intptr_t m_userValue = 0;
    int m_progressStart = 0;
    int m_progressEnd = 0;
    std::string m_passwordText;  // the administrator password container handed in (version 2)
    std::string m_resultText;    // the NewPassword value the restore put in force (version 2)
    RestoreResult m_result;
    RestoreFault m_lastFault = RestoreFault::None;
};

}  // namespace qnu::procedures
