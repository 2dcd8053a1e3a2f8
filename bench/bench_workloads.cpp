/*
 * Supplies the clock, the buffers and the file work that the benchmark programs time. MakeV2File
 * builds a version-2 file from one repeated block, and CatFile and OpenV2 then read that same
 * file, one as plain bytes and one through CBakFileV2. The inputs are generated from fixed seeds,
 * so runs work on equal data.
 */
#include "bench_workloads.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <boost/crc.hpp>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "platform/file.h"

namespace qnu::bench {
namespace {

void Fill(std::uint8_t* p, std::size_t n, std::uint32_t seed) {
    // Xorshift never leaves a zero state; the added 1 gives seed 0 a usable start.
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        p[i] = static_cast<std::uint8_t>(x);
    }
}

}  // namespace

double Seconds() {
#if defined(_WIN32)
    // Queried once, on the first call, as the counter's frequency is fixed while the system runs.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

Buffer::Buffer(std::size_t size, std::uint32_t seed)
    : m_data(static_cast<std::uint8_t*>(::operator new (size, std::align_val_t{4096}))), m_size(size) {
    // Writing each byte also brings in each page, so later timings do not pay for first-touch
    // faults.
    Fill(m_data, size, seed);
}

// Memory from the aligned operator new must be released with the same alignment.
Buffer::~Buffer() {
    ::operator delete (m_data, std::align_val_t{4096});
}

std::uint32_t BoostCrc(const void* data, std::size_t size) {
    // Neither input nor result is bit-reflected, so values differ from the common zlib CRC-32:
    // "123456789" gives 0xFC891918, not 0xCBF43926.
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false> crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

std::u16string BenchFilePath() {
    return (std::filesystem::temp_directory_path() / "qnu_bench_open_v2.bak").u16string();
}

bool MakeV2File(const std::u16string& path, std::uint64_t size) {
    constexpr std::size_t kBlock = 1u << 20;
    // Rounds down to whole blocks: 2.5 MiB of `size` would give 2.
    const std::size_t blocks = static_cast<std::size_t>(size / kBlock);
    Buffer block(kBlock, 7);
    // The data area is the same block again and again, shifted by one byte
    // value each time so that no two blocks are alike.
    std::vector<std::uint8_t> head(kBakHeaderSize + kBakEntrySize * (blocks + 1) + 4, 0);
    const std::size_t dataOffset = head.size();
    // The offset is stored in two bytes, low first, so header, table and CRC together must stay
    // below 65,536.
    head[0] = static_cast<std::uint8_t>(dataOffset);
    head[1] = static_cast<std::uint8_t>(dataOffset >> 8);
    head[2] = 2;
    std::memcpy(head.data() + 4, "TM-BENCH", 8);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint8_t* e = head.data() + kBakHeaderSize + kBakEntrySize * i;
        e[0] = 5;
        e[1] = 1;
        // 1 MiB is 0x100000, so only the third byte is set, to 0x10. The table entry after the
        // last block stays all zero.
        e[2] = 0, e[3] = 0, e[4] = kBlock >> 16, e[5] = 0;  // 1 MiB, little-endian
        block.Data()[0] = static_cast<std::uint8_t>(i);
        // Passing the previous value on makes this one CRC over all blocks in file order.
        crc = Crc32(block.Data(), kBlock, crc);
    }
    // The CRC fills the last four bytes before the data, low byte first. It precedes the data in
    // the file, which is why the blocks are gone through twice.
    std::uint8_t* c = head.data() + dataOffset - 4;
    for (int i = 0; i < 4; ++i) c[i] = static_cast<std::uint8_t>(crc >> (8 * i));
    platform::File file = platform::File::Create(path, false);
    if (!file || !file.Write(head.data(), head.size())) return false;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Must repeat the change made in the CRC loop, or the stored CRC would not match the data.
        block.Data()[0] = static_cast<std::uint8_t>(i);
        if (!file.Write(block.Data(), kBlock)) return false;
    }
    return true;
}

std::uint64_t CatFile(const std::u16string& path) {
    // Kept between calls, so allocation and filling are not part of later timings; concurrent
    // calls would share it.
    static Buffer buffer(kCatPiece);
    platform::File file = platform::File::OpenRead(path);
    if (!file) return 0;
    std::uint64_t total = 0;
    for (;;) {
        std::size_t got = 0;
        // A read error discards the count so far and returns 0, the same value an empty file
        // gives.
        if (!file.Read(buffer.Data(), kCatPiece, &got)) return 0;
        if (got == 0) break;
        total += got;
    }
    return total;
}

int OpenV2(const std::u16string& path) {
    // The object is local, so its destruction belongs to the measured time too.
    CBakFileV2 file;
    return file.Open(path);
}

}  // namespace qnu::bench
