// What the BAK file benchmarks measure, shared by the Google Benchmark
// program (native) and the self-timed one (Windows, under Wine): the buffers,
// the Boost.CRC reference, a large version-2 file and the cat-like read loop
// that Open is compared with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qnu::bench {

inline constexpr std::size_t kCrcBufferSize = 64u << 20;    // 64 MiB
inline constexpr std::uint64_t kOpenFileSize = 256u << 20;  // 256 MiB
inline constexpr std::size_t kCatPiece = 128u << 10;        // 128 KiB

// A monotonic clock in seconds, for every self-timed benchmark.
double Seconds();

// A page-aligned, zero-faulted buffer filled with pseudo-random bytes.
class Buffer {
public:
    explicit Buffer(std::size_t size, std::uint32_t seed = 1);
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    std::uint8_t* m_data;
    std::size_t m_size;
};

// Boost.CRC with the parameters of the file format.
std::uint32_t BoostCrc(const void* data, std::size_t size);

// A file in the temporary folder for the Open benchmark.
std::u16string BenchFilePath();
// Writes a valid version-2 file of `size` bytes of data in 1 MiB blocks. False on failure.
bool MakeV2File(const std::u16string& path, std::uint64_t size);
// Reads the whole file in kCatPiece pieces into a page-aligned buffer, as cat
// does. The bytes read (0 on failure).
std::uint64_t CatFile(const std::u16string& path);
// Opens the file as the manager does (CRC check included): the result code.
int OpenV2(const std::u16string& path);

}  // namespace qnu::bench
