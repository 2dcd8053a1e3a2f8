/*
 * Pairs the entries of a version-2 BAK file with the blocks the printer recorded, by position. The
 * last framed record decides which run and connection count as the restore, and that connection's
 * records are then looked up by their index. An entry passes when its bytes, or its settings
 * without authentication, match, no answer was a refusal, and the printer applied the block. The
 * report gets a line per entry and a summary, and is ok only if all entries pass and both sides
 * hold equally many blocks.
 */
#include "restore_check.h"

#include <picojson.h>

#include <cstdio>
#include <map>

#include "bakfile/bak_file_v2.h"
#include "crypto/crypto_functions.h"
#include "device/device_bytes.h"
#include "device/json_parse.h"
#include "platform/file.h"
#include "platform/text.h"
#include "printer_model.h"
#include "printer_state.h"
#include "tcp_engine_protocol.h"

namespace qnu::printer {
namespace {

// Returns an empty string when the digest cannot be computed, which no record holding a digest
// equals.
std::string Sha256Hex(const ByteString& bytes) {
    ByteString digest;
    if (!crypto::Sha256Bytes(bytes, digest)) return {};
    return sim::wire::ToHex(digest);
}

// The settings of a JSON settings command without the authentication that a
// restore adds; nullopt when the bytes are not such a command.
std::optional<std::string> SettingsWithoutAuthentication(const ByteString& block) {
    // The size test comes first because the tests after it index as far as byte 8. Bytes 3 to 6
    // hold the text length and are not compared, since added authentication changes it.
    if (block.size() < device::kCommandHeaderLength || block[0] != 0x1D || block[1] != 0x38 ||
        block[2] != 0x49 || block[7] != 0x32 || block[8] != 0x00) {
        return std::nullopt;
    }
    const std::string_view text = block.view().substr(device::kCommandHeaderLength);
    picojson::value v;
    if (!device::ParseJsonValue(text, v) || !v.is<picojson::object>()) return std::nullopt;
    picojson::object& root = v.get<picojson::object>();
    if (auto s = root.find("Setting"); s != root.end() && s->second.is<picojson::object>()) {
        picojson::object& setting = s->second.get<picojson::object>();
        setting.erase("NwCSAuth");
        // Objects emptied here are removed as well, so one that existed just to carry the password
        // leaves no trace: {"Setting":{"NwDevInfo":{"OldPassword":"x"}}} ends as {}.
        if (auto d = setting.find("NwDevInfo"); d != setting.end() && d->second.is<picojson::object>()) {
            d->second.get<picojson::object>().erase("OldPassword");
            if (d->second.get<picojson::object>().empty()) setting.erase(d);
        }
        if (setting.empty()) root.erase(s);
    }
    // Serializing again evens out spacing and key order, so two commands with the same settings
    // compare equal as text.
    return v.serialize();
}

// Compares the whole reply as lowercase hex, so a longer reply that merely starts with one of
// these is no acceptance.
bool IsAcceptance(const std::string& replyHex) {
    return replyHex == "375c3000" || replyHex == "372000";
}

std::string Pad(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

CheckReport CheckRestore(const std::string& bakPath, const std::string& stateFolder) {
    CheckReport report;
    CBakFileV2 file;
    if (file.Open(Utf8ToWide(bakPath)) != bak::kOk) {
        report.lines.push_back(bakPath + ": not a version-2 BAK file that opens");
        return report;
    }
    std::vector<ContentEntry> entries;
    // Copying stops at the end marker and skips nothing, so i below is also the table position for
    // ReadContentAt.
    for (const ContentEntry& e : file.Table()) {
        if (e.IsEndMarker()) break;
        entries.push_back(e);
    }

    const std::vector<BlockRecord> records = PrinterState::ReadRecords(stateFolder);
    // The last connection that sent blocks, in the last run of the printer that had one.
    std::uint64_t connection = 0;
    std::string run;
    // The last framed record wins. The run is kept with the connection so that the same connection
    // number in another run is not mixed in.
    for (const BlockRecord& r : records) {
        if (!r.framed) continue;
        connection = r.connection;
        run = r.run;
    }
    std::map<std::uint64_t, const BlockRecord*> session;  // by index within the connection
    // A repeated index keeps the later record. The map points into records, which must stay
    // unchanged while session is in use.
    for (const BlockRecord& r : records)
        if (r.framed && r.connection == connection && r.run == run) session[r.index] = &r;
    if (connection == 0) {
        report.lines.push_back("the printer's log in " + stateFolder + " records no blocks");
        return report;
    }
    report.lines.push_back("restore of " + bakPath + ": " + std::to_string(entries.size()) +
                           " blocks in the file; the printer received " + std::to_string(session.size()) +
                           " on connection " + std::to_string(connection));

    std::size_t confirmed = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ContentEntry& e = entries[i];
        ByteString bytes;
        (void)file.ReadContentAt(static_cast<int>(i), bytes);
        char head[96];
        std::snprintf(head, sizeof head, "  %2zu. kind %u/%-3u %s bytes", i + 1,
                      static_cast<unsigned>(e.m_kind), static_cast<unsigned>(e.m_subId),
                      Pad(std::to_string(bytes.size()), 7).c_str());
        std::string line = head;
        // Record indexes start at 1, so the first entry (i = 0) looks up 1.
        auto it = session.find(i + 1);
        if (it == session.end()) {
            report.lines.push_back(line + "  -> not received");
            continue;
        }
        const BlockRecord& r = *it->second;
        line += "  -> printer block #" + std::to_string(r.number) + ", ";
        bool same = r.sha256 == Sha256Hex(bytes) && r.length == bytes.size();
        if (same) {
            line += "same bytes";
        } else if (e.m_kind == bak::kKindPrinterSettings && !r.file.empty()) {
            // Authentication added by the restore changes the digest, so the kept bytes are
            // compared as settings instead. Without a kept file the block counts as different.
            std::string sent;
            (void)platform::ReadWholeFile(Utf8ToWide(stateFolder + "/" + r.file), &sent);
            const auto want = SettingsWithoutAuthentication(bytes);
            const auto got = SettingsWithoutAuthentication(ByteString(std::string_view(sent)));
            // Both sides must parse as settings commands; two nullopt results are not a match.
            same = want && got && *want == *got;
            line += same ? "the file's settings with the administrator authentication added (" +
                               std::to_string(r.length) + " bytes sent)"
                         : "different settings";
        } else {
            line += "different bytes (" + std::to_string(r.length) + " received)";
        }
        // An unanswered block passes this part.
        bool answerOk = true;
        if (r.answered) {
            answerOk = IsAcceptance(r.reply);
            line += ", answer " + (r.reply.empty() ? std::string("none") : r.reply) +
                    (answerOk ? " (accepted)" : "");
        }
        line += r.applied ? ", applied" : ", not applied";
        const bool ok = same && answerOk && r.applied;
        if (ok) ++confirmed;
        report.lines.push_back(line + (ok ? "" : "  <- NOT CONFIRMED"));
    }
    // With 10 entries and 12 blocks received this reports 2 more, and the report is not ok even if
    // all 10 matched.
    if (session.size() > entries.size())
        report.lines.push_back("  the printer received " + std::to_string(session.size() - entries.size()) +
                               " blocks more than the file holds");
    // The last condition keeps an empty table from passing with zero of zero confirmed.
    report.ok = confirmed == entries.size() && session.size() == entries.size() && !entries.empty();
    report.lines.push_back(report.ok
                               ? "all " + std::to_string(confirmed) + " blocks confirmed by the printer's log"
                               : std::to_string(confirmed) + " of " + std::to_string(entries.size()) +
                                     " blocks confirmed by the printer's log");
    return report;
}

}  // namespace qnu::printer
