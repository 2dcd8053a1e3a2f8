// The simulated receipt printer behind the simulated communication engine
// (sim_engine.h): it takes blocks, answers them with the printer's replies,
// keeps a record of every block it received, serves its JSON error log, and
// applies what it took, so that a later backup of it shows the restored
// settings. It runs on the platform clock: with a VirtualClock installed,
// "busy for 20 s" and a 30 s restart cost no real time.
//
// How bytes become blocks: the engine's clear operation begins a block (every
// send of the module starts with one), and the bytes written after it belong
// to that block until the next clear, or until the module reads (it reads only
// once a block is complete). A write with no clear before it (the error-log
// exchange) is a block of its own. The printer answers a block only when the
// module reads after it; a clear throws away answers nobody read.
//
// Replies: by default a block is accepted (0x37 0x5C 0x30 0x00), except a JSON
// settings command whose text does not parse or lacks the required
// administrator password, which is refused. Tests script other answers with
// reply rules, consumed in order (see ReplyRule).
//
// Settings: the printer's "current settings", a JSON object with the members
// "PrinterSpec" and "Setting". A JSON settings command (0x1D 0x38 0x49,
// length, 0x32 0x00, JSON) is merged into it member by member (Setting/
// NwCSAuth, the authentication, is never kept); a settings image (the host's
// MakeCommand code 0 bytes: short frames 0x1D 0x28 0x49, length, 0x34 0x00,
// each with a piece of the JSON) replaces its "Setting" member. Other blocks
// are kept as they came (logo data in the logo store, which the logo clear
// command empties).
//
// A printer may accept settings and not apply all of them (a value out of its
// range, a setting its firmware lacks): IgnoreSetting keeps the value it had
// at a path, ClampSetting applies another value where a block sets the path.
//
// The current settings live in an accessor: the printer's own, or, after
// UseSettingsOf, accessor 0 of the simulated host's printer-settings document,
// so that the host reads (and a backup stores) what the printer holds now and
// a change made through the host is the printer's change. ConnectPrinter
// (sim_engine.h) does this when it plugs the engine into a SimHost.
//
// Thread-safe: the engine calls it from a worker thread while a test reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qnu/byte_string.h"
#include "sim_documents.h"

namespace qnu::sim {

// The printer's answers (device bytes).
ByteString ReplyAccepted();       // 0x37 0x5C 0x30 0x00
ByteString ReplyAcceptedShort();  // 0x37 0x20 0x00 (settings only)
ByteString ReplyBusy();           // 0x37 0x5C 0x31 0x00: settings busy; for a JSON or kind-5 block a refusal
ByteString ReplyRefused();        // 0x37 0x5C 0x32 0x00: refused for every kind of block

// What the printer recognises a block as.
enum class BlockClass {
    JsonSettings,   // 0x1D 0x38 0x49, length, 0x32 0x00, JSON text
    SettingsImage,  // short frames 0x1D 0x28 0x49, length, 0x34 0x00, pieces of the settings JSON
    LogoData,       // begins 0x1D 0x28 0x4C, 0x1D 0x38 0x4C or 0x1C 0x71
    ErrorLogPreamble,
    ErrorLogRequest,
    Acknowledge,  // the single byte 0x06
    Opaque,       // anything else, kept as it came
};
const char* BlockClassName(BlockClass c) noexcept;

struct ReceivedBlock {
    std::size_t index = 0;  // position in the record
    ByteString bytes;
    BlockClass cls = BlockClass::Opaque;
    bool framed = false;           // began with the engine's clear (else a bare write)
    bool complete = false;         // false only for the block still being received
    std::uint32_t lastByteMs = 0;  // when its last byte arrived (answers are timed from here)
    std::uint32_t completedMs = 0;
    bool answered = false;  // the module read after it and the printer produced an answer
    ByteString reply;       // the answer (empty when silent)
    bool applied = false;   // the printer took it into its state
};

enum class ReplyKind {
    Accept,       // 0x37 0x5C 0x30 0x00, applied
    AcceptShort,  // 0x37 0x20 0x00, applied
    Busy,         // 0x37 0x5C 0x31 0x00, not applied
    Refuse,       // 0x37 0x5C 0x32 0x00, not applied
    Silent,       // no answer at all, not applied
    Custom,       // `bytes`, applied only when `apply` says so
};

// One scripted answer. A rule answers blocks that `match` accepts (every
// block when null), `times` times (0 or less: without end); the first rule in the
// list that matches answers. Blocks that nobody asks about consume no rule.
struct ReplyRule {
    std::function<bool(const ReceivedBlock&)> match;
    int times = 1;
    ReplyKind reply = ReplyKind::Accept;
    ByteString bytes;           // for Custom
    std::optional<bool> apply;  // default: applied for Accept and AcceptShort
    std::uint32_t delayMs = 0;  // slow acceptance: the answer arrives this long after the block
};

// Matchers for ReplyRule::match.
std::function<bool(const ReceivedBlock&)> OfClass(BlockClass c);
std::function<bool(const ReceivedBlock&)> NotOfClass(BlockClass c);

// The printer's default profile: a small settings document holding the
// paths the module reads and writes.
std::string DefaultSettingsJson();
// A JSON error log of the kind the printer serves.
std::string DefaultErrorLog();

class PrinterModel {
public:
    PrinterModel();
    PrinterModel(const PrinterModel&) = delete;
    PrinterModel& operator=(const PrinterModel&) = delete;

    // --- state ---------------------------------------------------------
    // From now on the current settings are those of `current` (not owned; it
    // must outlive the printer's use of it).
    void UseSettingsOf(SimAccessor& current);
    // The whole current settings document ("PrinterSpec", "Setting"). Set
    // refuses (false) a text that is not a JSON object.
    std::string SettingsJson() const;
    bool SetSettingsJson(const std::string& json);
    // A narrow value at a "/" path of the current settings, when it is a string.
    std::optional<std::string> SettingValue(const std::string& path) const;
    bool SetSettingValue(const std::string& path, const std::string& value);
    // The current settings as device bytes, as the host's MakeCommand code 0
    // frames them: what the printer takes back to replace its settings.
    ByteString SettingsImage() const;
    // The printer's answer to the error-log request.
    void SetErrorLog(std::string log);
    // When set, a JSON settings command must carry this at
    // Setting/NwCSAuth/Password or it is refused.
    void RequireAdminPassword(std::optional<std::string> password);
    // Settings blocks (JSON settings and settings images) are still accepted,
    // but the value at `path` ("Setting/Print/Density") stays what it was;
    // ClampSetting: where such a block carries `path`, the printer takes
    // `value` instead (JSON text, or a string when it is not JSON).
    void IgnoreSetting(std::string path);
    void ClampSetting(std::string path, std::string value);
    // When on, a JSON settings command it applied with a non-empty
    // Setting/NwDevInfo/NewPassword makes that the password it requires, as a
    // printer with password checking does.
    void TakeNewPasswords(bool take);
    // Logo data it took (after the last logo clear command), other blocks it
    // kept as they came (settings data, certificates, web contents …).
    std::vector<ByteString> StoredLogos() const;
    std::vector<ByteString> StoredBlocks() const;
    // The same three as they are now, without closing the block being
    // received: for a transport that must not move block boundaries (the
    // printer process reads its state while the host is mid-block).
    std::string PeekSettingsJson() const;
    std::vector<ByteString> PeekStoredLogos() const;
    std::vector<ByteString> PeekStoredBlocks() const;

    // --- script --------------------------------------------------------
    void AddReplyRule(ReplyRule rule);
    // Shorthands: the next `times` blocks of class `c` that are asked get `reply`.
    void ReplyTo(BlockClass c, ReplyKind reply, int times = 1, std::uint32_t delayMs = 0);
    void ClearReplyRules();
    // The printer is down (restarting) from `atMs` (platform clock) for `durationMs`.
    void ScheduleRestart(std::uint32_t atMs, std::uint32_t durationMs);
    void RestartNow(std::uint32_t durationMs);
    // A restart that begins `delayMs` after the first applied block that
    // `match` accepts, for `durationMs`. One-shot.
    void RestartAfterBlock(std::function<bool(const ReceivedBlock&)> match, std::uint32_t delayMs,
                           std::uint32_t durationMs);
    bool IsUp() const;
    std::size_t Restarts() const;

    // --- record --------------------------------------------------------
    // Every block in the order received; the block still being received last.
    std::vector<ReceivedBlock> Received() const;
    // The blocks that began with a clear, i.e. the module's sends, in order.
    std::vector<ByteString> SentBlocks() const;
    // Closes the block being received (as if the module had cleared). The
    // state getters above do this first.
    void Flush();
    // Forgets the record (not the state).
    void ClearRecord();

    // --- transport (the engines) ----------------------------------------
    // The engine's clear: ends the current block, throws away unread
    // answers, begins a new block.
    void BeginBlock();
    // Bytes the printer takes.
    void Take(const void* data, std::size_t count);
    // The module is about to read: the block being received is complete and
    // is answered now.
    void Ask();
    // Unread answer bytes, and when they arrive (platform clock).
    std::size_t AnswerPending(std::uint32_t* readyAtMs) const;
    // Takes up to `capacity` arrived answer bytes.
    std::size_t TakeAnswer(void* buffer, std::size_t capacity);

private:
    struct RestartPlan {
        std::function<bool(const ReceivedBlock&)> match;
        std::uint32_t delayMs;
        std::uint32_t durationMs;
    };

    void FlushLocked();
    void CompleteLocked(ReceivedBlock& block, bool asked);
    ByteString DefaultAnswerLocked(const ReceivedBlock& block, bool* apply) const;
    bool ApplyLocked(const ReceivedBlock& block);
    // What of `incoming` (a block's settings) the printer takes, given its
    // `current` settings: the ignored paths keep their value, the clamped ones
    // take theirs.
    void HoldBackLocked(picojson::object& incoming, const picojson::object& current) const;
    bool IsUpLocked() const;

    mutable std::mutex m_mutex;
    SimAccessor m_ownSettings;
    SimAccessor* m_settings = &m_ownSettings;
    std::string m_errorLog;
    std::optional<std::string> m_adminPassword;
    std::vector<std::string> m_ignored;
    std::vector<std::pair<std::string, std::string>> m_clamped;
    bool m_takesNewPasswords = false;
    std::vector<ByteString> m_logos;
    std::vector<ByteString> m_stored;
    std::vector<ReplyRule> m_rules;
    std::vector<RestartPlan> m_restartPlans;
    std::vector<ReceivedBlock> m_record;
    bool m_open = false;  // m_record.back() is being received
    ByteString m_answer;
    std::uint32_t m_answerReadyMs = 0;
    bool m_downScheduled = false;
    std::uint32_t m_downFromMs = 0;
    std::uint32_t m_downForMs = 0;
    std::size_t m_restarts = 0;
};

}  // namespace qnu::sim
