#include "progress_story.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/file.h"

namespace qnu::sim {
namespace {

constexpr int kSettleReports = 50;
constexpr std::uint64_t kSettleStepMs = 900;
// A report of the settle phase comes 0.9 s after the one before.
constexpr std::uint64_t kSettleGapMinMs = 600;
constexpr std::uint64_t kSettleGapMaxMs = 1500;
// Quiet for this long is said.
constexpr std::uint64_t kQuietMs = 5000;

}  // namespace

void ProgressStory::Report(int percent, std::uint64_t nowMs) {
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped > m_shown) m_shown = clamped;
    if (m_any && m_restore) {
        const std::uint64_t gap = nowMs - m_lastMs;
        const bool settleStep = percent == m_last + 1 && gap >= kSettleGapMinMs && gap <= kSettleGapMaxMs;
        if (settleStep) {
            if (m_steps == 0) m_settleBase = m_last;
            ++m_steps;
        } else if (m_steps >= 2 && percent < m_last) {
            m_settled = true;
            m_steps = 0;
        } else {
            m_steps = 0;
        }
    }
    m_any = true;
    m_last = percent;
    m_lastMs = nowMs;
}

std::string ProgressStory::Words(std::uint64_t nowMs) const {
    if (!m_any || !m_restore) return {};
    const std::uint64_t quiet = nowMs - m_lastMs;
    if (m_steps >= 2) {
        const int k = m_last - m_settleBase;
        const std::uint64_t left = std::uint64_t(std::max(0, kSettleReports - 1 - k)) * kSettleStepMs;
        return "Waiting for the printer to apply the settings: about " +
               DurationWords(left > quiet ? left - quiet : 0) + " left";
    }
    if (m_settled) return "Waiting for the printer to restart and answer again";
    if (m_answerAwaited || quiet < kQuietMs) return {};
    if (m_logoPauseMs > quiet)
        return "The printer is being given time to store the logo: about " + DurationWords(m_logoPauseMs - quiet) +
               " left";
    return "The printer is being given time: no report for " + DurationWords(quiet);
}

void ProgressStory::AnswerAwaited(bool awaited, std::uint64_t nowMs) {
    m_answerAwaited = awaited;
    if (!awaited) m_lastMs = nowMs;
}

std::string DurationWords(std::uint64_t ms) {
    const std::uint64_t s = (ms + 999) / 1000;
    if (s >= 3600) return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
    if (s >= 60) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s) + " s";
}

std::uint64_t LongestLogoPauseMs(const std::u16string& path) {
    // The header and the content table: data offset (2 bytes), format version
    // at byte 2, entries of 6 bytes (kind, sub-id, 4-byte length) from byte
    // 120 to the first whose first four bytes are zero.
    constexpr std::size_t kTableAt = 120, kEntry = 6, kMaxEntries = 10900;
    platform::File file = platform::File::OpenRead(path);
    if (!file) return 0;
    std::vector<unsigned char> head(kTableAt + kEntry * (kMaxEntries + 1));
    std::size_t got = 0;
    if (!file.ReadFull(head.data(), head.size(), &got) || got < kTableAt || head[2] != 2) return 0;
    std::uint64_t longest = 0;
    for (std::size_t at = kTableAt; at + kEntry <= got; at += kEntry) {
        if (head[at] == 0 && head[at + 1] == 0 && head[at + 2] == 0 && head[at + 3] == 0) break;
        if (head[at] != 1) continue;
        const std::uint64_t size = head[at + 2] | head[at + 3] << 8 | head[at + 4] << 16 |
                                   std::uint64_t{head[at + 5]} << 24;
        // On a network connection a logo is given 1 s per 5 KiB, at least 1 s.
        longest = std::max(longest, size > 10240 ? size / 1024 / 5 * 1000 : 1000);
    }
    return longest;
}

}  // namespace qnu::sim
