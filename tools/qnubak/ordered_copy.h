// A block copied to an output the system cannot copy a file to by itself,
// read on several threads at once: one reader going piece by piece leaves
// the copy waiting on every read, and reads from the page cache on other
// cores overlap.
//
// The block is cut into chunks. Each reader thread takes the next chunk
// nobody has taken, through a handle of its own, into a free slot of a small
// ring; the calling thread puts the chunks out in order. The output is
// exactly what one reader going in order would have put before it stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bakfile/bak_file.h"
#include "tool_common.h"

namespace qnu::qnubak {

// What a copy holds at most: kCopySlots chunks of kCopyChunk bytes. Under
// Wine, 4 readers of 2 MiB chunks copied 1 GiB fastest (2 or 3 readers, and
// 1 or 4 MiB chunks, were slower; 6 readers no faster).
inline constexpr std::size_t kCopyChunk = 2u << 20;
inline constexpr std::size_t kCopySlots = 8;
inline constexpr std::size_t kCopyReaders = 4;

enum class CopyEnd {
    Copied,
    ReadFailed,  // `*readCode`: the first chunk's in order whose read failed; those before it were put
    PutFailed,   // `put` said why
    NoThread,    // no thread could be started: nothing was read or put
};

// Copies `span` of the file, read through `readers` (one thread each), to
// `put`. Every thread is joined before it returns.
CopyEnd CopyOnThreads(std::vector<BakBlockReader>& readers, BakBlockSpan span, const PutPiece& put,
                      int* readCode);

}  // namespace qnu::qnubak
