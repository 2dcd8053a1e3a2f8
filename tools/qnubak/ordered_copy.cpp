#include "ordered_copy.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace qnu::qnubak {

namespace {

constexpr std::uint64_t kNoChunk = std::numeric_limits<std::uint64_t>::max();

// Mutex and condition variables, not atomic waits: those were seen to hang
// under Wine.
class OrderedCopy {
public:
    explicit OrderedCopy(BakBlockSpan span)
        : m_span(span), m_chunks((span.m_length + kCopyChunk - 1) / kCopyChunk) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(span.m_length, kCopyChunk));
        // A read into a buffer whose address shares the file position's
        // place within 64 bytes is the fast one; every chunk starts at the
        // same place.
        const auto shift = static_cast<std::size_t>(span.m_offset % 64);
        m_slots.resize(static_cast<std::size_t>(std::min<std::uint64_t>(m_chunks, kCopySlots)));
        for (Slot& slot : m_slots) {
            slot.storage = std::make_unique<char[]>(size + 128);
            const auto address = reinterpret_cast<std::uintptr_t>(slot.storage.get());
            slot.bytes = slot.storage.get() + ((64 - address % 64) % 64 + shift);
        }
    }

    ~OrderedCopy() {
        Stop();
        for (std::thread& t : m_threads) t.join();
    }

    OrderedCopy(const OrderedCopy&) = delete;
    OrderedCopy& operator=(const OrderedCopy&) = delete;

    // False when not one thread could be started.
    bool Start(std::vector<BakBlockReader>& readers) {
        for (BakBlockReader& reader : readers) {
            try {
                m_threads.emplace_back([this, &reader] { Read(reader); });
            } catch (...) {
                break;
            }
        }
        return !m_threads.empty();
    }

    CopyEnd PutInOrder(const PutPiece& put, int* readCode) {
        for (std::uint64_t chunk = 0; chunk < m_chunks; ++chunk) {
            Slot& slot = SlotOf(chunk);
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_filled.wait(lock, [&] { return slot.chunk == chunk; });
            }
            if (slot.code != bak::kOk) {
                *readCode = slot.code;
                return CopyEnd::ReadFailed;
            }
            if (!put(std::string_view(slot.bytes, slot.count))) return CopyEnd::PutFailed;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_put = chunk + 1;
            }
            m_freed.notify_all();
        }
        return CopyEnd::Copied;
    }

private:
    struct Slot {
        std::unique_ptr<char[]> storage;
        char* bytes = nullptr;
        std::uint64_t chunk = kNoChunk;  // the chunk it holds, once read
        std::size_t count = 0;
        int code = bak::kOk;
    };

    Slot& SlotOf(std::uint64_t chunk) { return m_slots[static_cast<std::size_t>(chunk % m_slots.size())]; }

    // A thread's own: takes chunk after chunk until none is left, a read
    // fails (the chunks after it are never put) or the copy stops.
    void Read(BakBlockReader& reader) noexcept {
        for (;;) {
            std::uint64_t chunk = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_stop || m_taken == m_chunks) return;
                chunk = m_taken++;
                m_freed.wait(lock, [&] { return m_stop || chunk < m_put + m_slots.size(); });
                if (m_stop) return;
            }
            Slot& slot = SlotOf(chunk);
            const std::uint64_t offset = chunk * kCopyChunk;
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, m_span.m_length - offset));
            const int code = reader.ReadPiece(m_span.m_offset + offset, slot.bytes, count);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                slot.count = count;
                slot.code = code;
                slot.chunk = chunk;
            }
            m_filled.notify_one();
            if (code != bak::kOk) return;
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_freed.notify_all();
    }

    const BakBlockSpan m_span;
    const std::uint64_t m_chunks;
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_filled;  // the writer: a slot was filled
    std::condition_variable m_freed;   // the readers: a slot was put, or stop
    std::uint64_t m_taken = 0;         // chunks taken by readers
    std::uint64_t m_put = 0;           // chunks put
    bool m_stop = false;
};

}  // namespace

CopyEnd CopyOnThreads(std::vector<BakBlockReader>& readers, BakBlockSpan span, const PutPiece& put,
                      int* readCode) {
    OrderedCopy copy(span);
    if (!copy.Start(readers)) return CopyEnd::NoThread;
    return copy.PutInOrder(put, readCode);
}

}  // namespace qnu::qnubak
