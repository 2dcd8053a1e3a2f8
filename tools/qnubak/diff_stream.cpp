/*
 * Two opens hand their pieces to DataPiece, which maps file bytes to stream bytes by the side's
 * runs and passes them to Feed. Feed posts a piece and blocks until it has been compared, so both
 * sides' bytes are read in the callers' buffers without copying; whichever side first finds both
 * pieces over the next byte does the comparing. Start lays out the tables once. One mutex guards
 * the shared progress, and m_givenUp, once set, stays set and releases both sides. FirstDifference
 * means something only after Complete has returned true.
 */
#include "diff_stream.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace qnu::qnubak {

namespace {

// How often a side looks again (yielding) before it sleeps: the two opens
// run at about the same pace, and a sleeping thread takes longer to wake than
// a piece takes to read (measured: 2000 looks diff two 1 GiB files in 0.31 s
// under Wine, 200 in 0.35, none in 0.50).
constexpr int kLooksBeforeSleep = 2000;

}  // namespace

StreamedComparison::StreamedComparison(BlockPairing pairing) : m_pairing(std::move(pairing)) {
    for (int i = 0; i < 2; ++i) {
        m_sides[i].m_owner = this;
        m_sides[i].m_index = i;
    }
}

// Each caller holds m_mutex and has already changed the state. The counter tells a waiter that is
// still looking without the lock, the notification one that sleeps.
void StreamedComparison::Changed() {
    m_generation.fetch_add(1, std::memory_order_release);
    m_changed.notify_all();
}

// The generation is read while the lock is still held, so a change made right after the unlock is
// seen by the loop or by the wait's predicate and cannot be missed. Any change ends the wait;
// callers test their own condition again.
void StreamedComparison::WaitForChange(std::unique_lock<std::mutex>& lock) {
    const std::uint32_t seen = m_generation.load(std::memory_order_acquire);
    lock.unlock();
    for (int i = 0; i < kLooksBeforeSleep && m_generation.load(std::memory_order_acquire) == seen; ++i) {
        std::this_thread::yield();
    }
    lock.lock();
    m_changed.wait(lock, [&] { return m_generation.load(std::memory_order_acquire) != seen; });
}

void StreamedComparison::Finished(int side) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sides[side].m_finished = true;
    Changed();
}

void StreamedComparison::GiveUp() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_givenUp = true;
    Changed();
}

void StreamedComparison::Start(Side& side, const CBakFile& file) {
    std::unique_lock<std::mutex> lock(m_mutex);
    side.m_object = &file;
    side.m_entries = ModuleFile::EntriesOf(file);
    side.m_spans = ModuleFile::SpansOf(file);
    Changed();
    const Side& other = m_sides[1 - side.m_index];
    while (!m_laid && !m_givenUp) {
        if (other.m_object) {
            m_givenUp = !Lay();
            m_laid = true;
            Changed();
        } else if (other.m_finished) {
            m_givenUp = true;
            Changed();
        } else {
            WaitForChange(lock);
        }
    }
}

bool StreamedComparison::Lay() {
    Side& a = m_sides[0];
    Side& b = m_sides[1];
    // max_size() marks a block without a pair: at() on m_pairs throws for it.
    m_pairOfA.assign(a.m_entries.size(), m_pairs.max_size());
    std::uint64_t stream = 0;
    for (const auto& [indexA, indexB] : m_pairing(a.m_entries, b.m_entries)) {
        if (indexA >= a.m_spans.size() || indexB >= b.m_spans.size()) return false;
        // Blocks of 100 and 70 bytes have 70 in common; the other 30 take no place in the stream.
        const std::uint64_t common = std::min(a.m_spans[indexA].m_length, b.m_spans[indexB].m_length);
        m_pairOfA[indexA] = m_pairs.size();
        m_pairs.push_back({stream, common, std::nullopt});
        if (common == 0) continue;
        for (auto [side, index] : {std::pair{&a, indexA}, std::pair{&b, indexB}}) {
            const BakBlockSpan span = side->m_spans[index];
            std::vector<Run>& runs = side->m_runs;
            const std::uint64_t lastEnd = runs.empty() ? 0 : runs.back().m_fileOffset + runs.back().m_length;
            if (!runs.empty() && span.m_offset < lastEnd) return false;  // not in file order
            // With 50 common bytes at offset 200, a next block at 250 extends the run; with 40 it
            // would start a new one.
            if (!runs.empty() && span.m_offset == lastEnd) {
                runs.back().m_length += common;
            } else {
                runs.push_back({span.m_offset, common, stream, 0});
            }
        }
        stream += common;
    }
    m_length = stream;
    return true;
}

void StreamedComparison::Side::DataPiece(const CBakFile& file, std::uint64_t offset,
                                         const std::uint8_t* bytes, std::size_t count) noexcept {
    StreamedComparison& owner = *m_owner;
    try {
        if (!m_object) owner.Start(*this, file);
        // Another version's open of the same file: its table is not the one laid out.
        if (&file != m_object) return owner.GiveUp();
        const std::uint64_t end = offset + count;
        while (m_run < m_runs.size()) {
            Run& run = m_runs[m_run];
            const std::uint64_t at = run.m_fileOffset + run.m_done;
            if (at < offset) return owner.GiveUp();  // bytes the open did not show
            if (at >= end) return;
            // A run at file offset 100 of 50 bytes and a piece covering 90 to 130 give n = 30,
            // read from bytes + 10; m_done = 30 then lets the next piece go on at 130.
            const std::uint64_t n = std::min(run.m_fileOffset + run.m_length, end) - at;
            if (!owner.Feed(*this, run.m_streamBegin + run.m_done, bytes + (at - offset), n)) return;
            run.m_done += n;
            if (run.m_done == run.m_length) ++m_run;
        }
    } catch (...) {
        // The function is noexcept, so an escaping exception would end the program. Unwinding has
        // already released the lock of Start or Feed, which GiveUp takes anew.
        owner.GiveUp();
    }
}

bool StreamedComparison::Feed(Side& side, std::uint64_t streamBegin, const std::uint8_t* bytes,
                              std::uint64_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t end = streamBegin + count;
    side.m_posted = Piece{bytes, streamBegin, end};
    Changed();
    const Side& other = m_sides[1 - side.m_index];
    // The side comparing may be reading these bytes: they stay until it is done.
    while (m_comparing || (!m_givenUp && m_compared < end)) {
        const std::optional<Piece>& theirs = other.m_posted;
        if (!m_comparing && theirs && theirs->m_begin <= m_compared && m_compared < theirs->m_end) {
            const std::uint64_t from = m_compared;
            const std::uint64_t to = std::min(end, theirs->m_end);
            // m_compared is at least streamBegin here, because this side's previous Feed returned
            // true only once everything before was compared.
            const std::uint8_t* mine = bytes + (from - streamBegin);
            const std::uint8_t* other = theirs->m_bytes + (from - theirs->m_begin);
            m_comparing = true;
            lock.unlock();
            if (side.m_index == 0) {
                Compare(from, to, mine, other);
            } else {
                Compare(from, to, other, mine);
            }
            lock.lock();
            m_comparing = false;
            m_compared = to;
            Changed();
        } else if (!m_comparing && other.m_finished) {
            m_givenUp = true;  // the other open ended before it showed these bytes
            Changed();
        } else {
            WaitForChange(lock);
        }
    }
    side.m_posted.reset();
    return !m_givenUp;
}

// Runs without the mutex; m_comparing keeps the other side out. Ranges arrive in ascending order
// without gaps, so the search resumes at m_comparedPair. With pairs at 0 to 70 and 70 to 100, the
// range 50 to 90 finishes the first and leaves the second current.
void StreamedComparison::Compare(std::uint64_t from, std::uint64_t to, const std::uint8_t* a,
                                 const std::uint8_t* b) {
    for (; m_comparedPair < m_pairs.size(); ++m_comparedPair) {
        Pair& pair = m_pairs[m_comparedPair];
        const std::uint64_t pairEnd = pair.m_streamBegin + pair.m_length;
        if (pairEnd <= from) continue;
        if (pair.m_streamBegin >= to) return;
        const std::uint64_t lo = std::max(from, pair.m_streamBegin), hi = std::min(to, pairEnd);
        const std::uint8_t* pa = a + (lo - from);
        const std::uint8_t* pb = b + (lo - from);
        const auto n = static_cast<std::size_t>(hi - lo);
        if (!pair.m_firstDifference && std::memcmp(pa, pb, n) != 0) {
            const auto at = static_cast<std::uint64_t>(std::mismatch(pa, pa + n, pb).first - pa);
            // For a pair beginning at 70, lo = 90 and at = 3 give byte 23 of the pair.
            pair.m_firstDifference = lo - pair.m_streamBegin + at;
        }
        if (pairEnd > to) return;
    }
}

bool StreamedComparison::Complete(const CBakFile* a, const CBakFile* b) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_laid && !m_givenUp && m_compared == m_length && a && a == m_sides[0].m_object &&
           b == m_sides[1].m_object;
}

// Throws std::out_of_range for a block without a pair. No value means that the common bytes are
// equal, which can hold for blocks of different lengths too.
std::optional<std::uint64_t> StreamedComparison::FirstDifference(std::uint32_t indexA) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pairs.at(m_pairOfA.at(indexA)).m_firstDifference;
}

}  // namespace qnu::qnubak
