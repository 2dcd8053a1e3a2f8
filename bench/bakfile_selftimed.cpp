// Self-timed benchmarks of the BAK file unit, for the Windows build (there is
// no Google Benchmark for mingw): each figure is the median of kRepetitions
// timed runs (QueryPerformanceCounter on Windows), all in one run of one
// build, and the ratios are printed with their targets. Prints; asserts
// nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bakfile/crc32.h"
#include "bench_workloads.h"
#include "platform/file.h"
#include "platform/text.h"

namespace qnu::bench {
namespace {

constexpr int kRepetitions = 11;

// Volatile, so each CRC stored here counts as a visible effect and the compiler cannot remove the
// computation being timed.
volatile std::uint32_t g_sink;

// Median seconds of one call of `work`, after one warm-up call.
double Median(const std::function<void()>& work, int repetitions = kRepetitions) {
    // Untimed: page faults and cold caches of a first call would otherwise land in the first
    // sample.
    work();
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const double start = Seconds();
        work();
        times.push_back(Seconds() - start);
    }
    std::sort(times.begin(), times.end());
    // The middle element after sorting: index 5 of 11 samples, index 4 of 9. `repetitions` must be
    // at least 1, or there is no element to return.
    return times[times.size() / 2];
}

// GB here means 1e9 bytes: 64 MiB (67,108,864 bytes) in 10 ms prints as 6.71 GB/s.
void Line(const char* name, double seconds, double bytes) {
    std::printf("  %-34s %9.3f ms  %7.2f GB/s\n", name, seconds * 1e3, bytes / seconds / 1e9);
}

int g_failed = 0;
void Ratio(const char* name, double value, const char* op, double target) {
    // Only ">=" asks for a minimum; with other text in `op`, `value` must not exceed `target`.
    const bool met = std::strcmp(op, ">=") == 0 ? value >= target : value <= target;
    if (!met) ++g_failed;
    std::printf("  %-44s %7.2f   target %s %.2f  %s\n", name, value, op, target, met ? "met" : "NOT MET");
}

}  // namespace
}  // namespace qnu::bench

// Times the in-memory work first, then writes the version-2 file and times reading and opening it.
// The ratios come last because they combine medians from both parts.
int main() {
    using namespace qnu;
    using namespace qnu::bench;
    std::printf("BAK file benchmarks (self-timed, median of %d)\nCRC path chosen: %s\n", kRepetitions,
                Crc32PathName(Crc32ActivePath()));
    // Both buffers are filled on construction, so their pages are already present when memcpy is
    // timed.
    Buffer source(kCrcBufferSize, 1), target(kCrcBufferSize, 2);
    const double bytes = static_cast<double>(kCrcBufferSize);
    const double tMemcpy = Median([&] { std::memcpy(target.Data(), source.Data(), kCrcBufferSize); });
    const double tCrc = Median([&] { g_sink = Crc32(source.Data(), kCrcBufferSize); });
    const double tPortable = Median([&] { g_sink = Crc32Portable(source.Data(), kCrcBufferSize); });
    const double tClmul =
        Median([&] { g_sink = Crc32Using(Crc32Path::Clmul, source.Data(), kCrcBufferSize); });
    const double tBoost = Median([&] { g_sink = BoostCrc(source.Data(), kCrcBufferSize); }, 9);
    std::printf("64 MiB buffer:\n");
    Line("memcpy", tMemcpy, bytes);
    Line("CRC, dispatched", tCrc, bytes);
    Line("CRC, PCLMULQDQ", tClmul, bytes);
    Line("CRC, portable (slicing by 16)", tPortable, bytes);
    Line("Boost.CRC crc_optimal", tBoost, bytes);

    const std::u16string path = BenchFilePath();
    // Without the file neither the cat loop nor Open can be measured, so the program ends with 2
    // before the ratios.
    if (!MakeV2File(path, kOpenFileSize)) {
        std::printf("cannot write %s\n", WideToUtf8(path).c_str());
        return 2;
    }
    // Brings the file into the page cache, so both loops below measure memory and processing, not
    // the disk.
    CatFile(path);
    const double tCat = Median([&] { g_sink = static_cast<std::uint32_t>(CatFile(path)); });
    // A failed Open is printed, but its time still enters the median.
    const double tOpen = Median([&] {
        if (OpenV2(path) != 0) std::printf("open failed\n");
    });
    platform::RemoveFile(path);
    std::printf("256 MiB version-2 file from the page cache:\n");
    Line("cat-like loop, 128 KiB pieces", tCat, static_cast<double>(kOpenFileSize));
    Line("Open (CRC check included)", tOpen, static_cast<double>(kOpenFileSize));

#if defined(_WIN32)
    // The targets differ by platform; the figures are computed the same way on both.
    const double crcVsMemcpy = 0.90, openVsCat = 2.3;
#else
    const double crcVsMemcpy = 1.10, openVsCat = 2.0;
#endif
    std::printf("Ratios:\n");
    // Both sides process the same bytes, so the speed ratio is the inverse of the time ratio:
    // memcpy at 10 ms and CRC at 8 ms give 1.25.
    Ratio("CRC speed / memcpy speed", tMemcpy / tCrc, ">=", crcVsMemcpy);
    Ratio("CRC speed / Boost.CRC speed", tBoost / tCrc, ">=", 25.0);
    Ratio("portable CRC speed / Boost.CRC speed", tBoost / tPortable, ">=", 4.5);
    // A ratio of times, not speeds, hence the upper limit: 30 ms for Open against 20 ms for cat
    // gives 1.50.
    Ratio("Open time / cat time", tOpen / tCat, "<=", openVsCat);
    return 0;
}
