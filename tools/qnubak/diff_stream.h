// Compares the paired blocks of two BAK files while their opens read them
// (the two opens running at the same time, each showing its data area to
// this comparison's observer for its side), so that diff reads each file once.
//
// The tables are known before the data: at the first piece of each side the
// pairs are laid out as two streams, each the bytes the two blocks of a pair
// have in common, in pair order. Where the pairs lie in that order in both
// files, the two opens meet piece by piece and compare their bytes in place;
// otherwise (or when an open fails, or shows a file other than the one it
// opened) the comparison gives up and diff reads the pairs after the opens.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "bak_access.h"

namespace qnu::qnubak {

// Which blocks of A and B pair up, in A's table order (the pairs diff reports).
using BlockPairing = std::function<std::vector<std::pair<std::uint32_t, std::uint32_t>>(
    const std::vector<ModuleFile::Entry>& a, const std::vector<ModuleFile::Entry>& b)>;

class StreamedComparison {
public:
    explicit StreamedComparison(BlockPairing pairing);
    StreamedComparison(const StreamedComparison&) = delete;
    StreamedComparison& operator=(const StreamedComparison&) = delete;

    // The observer of side 0 (A) or 1 (B).
    BakDataObserver* Observer(int side) { return &m_sides[side]; }
    // Side `side`'s open has returned: the other side waits for it no longer.
    void Finished(int side);

    // After both opens, of the file objects that opened (`a` and `b`):
    // whether every pair was compared; and then, of the pair of A's block
    // `indexA`, the first byte that differs among those both blocks have.
    bool Complete(const CBakFile* a, const CBakFile* b) const;
    std::optional<std::uint64_t> FirstDifference(std::uint32_t indexA) const;

private:
    // A run of bytes of one side's stream, contiguous in its file.
    struct Run {
        std::uint64_t m_fileOffset = 0, m_length = 0, m_streamBegin = 0, m_done = 0;
    };
    struct Piece {
        const std::uint8_t* m_bytes = nullptr;
        std::uint64_t m_begin = 0, m_end = 0;  // in the stream
    };
    class Side final : public BakDataObserver {
    public:
        void DataPiece(const CBakFile& file, std::uint64_t offset, const std::uint8_t* bytes,
                       std::size_t count) noexcept override;

        StreamedComparison* m_owner = nullptr;
        int m_index = 0;
        const CBakFile* m_object = nullptr;  // of the first piece
        std::vector<ModuleFile::Entry> m_entries;
        std::vector<BakBlockSpan> m_spans;
        std::vector<Run> m_runs;
        std::size_t m_run = 0;
        std::optional<Piece> m_posted;
        bool m_finished = false;
    };
    struct Pair {
        std::uint64_t m_streamBegin = 0, m_length = 0;
        std::optional<std::uint64_t> m_firstDifference;
    };

    void Start(Side& side, const CBakFile& file);
    bool Lay();
    bool Feed(Side& side, std::uint64_t streamBegin, const std::uint8_t* bytes, std::uint64_t count);
    void Compare(std::uint64_t from, std::uint64_t to, const std::uint8_t* a, const std::uint8_t* b);
    void GiveUp();
    void Changed();
    void WaitForChange(std::unique_lock<std::mutex>& lock);

    BlockPairing m_pairing;
    Side m_sides[2];
    std::vector<Pair> m_pairs;
    std::vector<std::size_t> m_pairOfA;  // by A's block index
    std::size_t m_comparedPair = 0;      // the first pair not compared to its end
    std::uint64_t m_length = 0;          // of each stream
    std::uint64_t m_compared = 0;        // bytes of the streams compared
    bool m_laid = false;
    bool m_givenUp = false;
    bool m_comparing = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<std::uint32_t> m_generation{0};
};

}  // namespace qnu::qnubak
