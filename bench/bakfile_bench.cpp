// Native benchmarks of the BAK file unit (Google Benchmark). scripts/bench.sh
// turns the medians into the ratios that matter: CRC against memcpy and
// against Boost.CRC, Open against a cat-like read of the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bakfile/crc32.h"
#include "bench_workloads.h"
#include "platform/file.h"

namespace qnu::bench {
namespace {

// Built on first use and kept until the program ends, so memcpy and the CRC benchmarks read the
// same pseudo-random bytes.
const Buffer& Source() {
    static Buffer buffer(kCrcBufferSize, 1);
    return buffer;
}

// Rates are based on wall time, and only the aggregates of the nine repetitions are reported, the
// median among them.
void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime();
}

void Memcpy64MiB(benchmark::State& state) {
    // Static because the library calls this function repeatedly: the 64 MiB are allocated and
    // filled once.
    static Buffer target(kCrcBufferSize, 2);
    for (auto _ : state) {
        std::memcpy(target.Data(), Source().Data(), kCrcBufferSize);
        // Makes the compiler treat the copied bytes as read; otherwise it could drop a copy whose
        // result nobody uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCrcBufferSize));
}
BENCHMARK(Memcpy64MiB)->Apply(Configure);

// With `dispatched` set, Crc32 picks the path itself, and `path` serves only for the availability
// check and the label. Otherwise `path` is forced through Crc32Using.
void Crc64MiB(benchmark::State& state, Crc32Path path, bool dispatched) {
    // Must come before the loop: a path this CPU lacks is reported as skipped and never run.
    if (!Crc32PathAvailable(path)) {
        state.SkipWithError("path not available on this CPU");
        return;
    }
    for (auto _ : state) {
        const std::uint32_t crc = dispatched ? Crc32(Source().Data(), kCrcBufferSize)
                                             : Crc32Using(path, Source().Data(), kCrcBufferSize);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCrcBufferSize));
    state.SetLabel(Crc32PathName(path));
}
BENCHMARK_CAPTURE(Crc64MiB, Dispatched, Crc32ActivePath(), true)->Apply(Configure);
BENCHMARK_CAPTURE(Crc64MiB, Portable, Crc32Path::Portable, false)->Apply(Configure);
BENCHMARK_CAPTURE(Crc64MiB, Clmul, Crc32Path::Clmul, false)->Apply(Configure);
BENCHMARK_CAPTURE(Crc64MiB, Vpclmul, Crc32Path::Vpclmul, false)->Apply(Configure);

void BoostCrc64MiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BoostCrc(Source().Data(), kCrcBufferSize));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCrcBufferSize));
}
// A fixed count of one pass per repetition, in place of the library's own search for an iteration
// count, keeps this slow reference short.
BENCHMARK(BoostCrc64MiB)->Apply(Configure)->Iterations(1);

const std::u16string& OpenFile() {
    // The lambda runs once, whichever benchmark asks first, so both read the same file. The exit
    // handler cannot capture `p` and therefore asks BenchFilePath again.
    static const std::u16string path = [] {
        const std::u16string p = BenchFilePath();
        if (!MakeV2File(p, kOpenFileSize)) std::abort();
        std::atexit([] { platform::RemoveFile(BenchFilePath()); });
        CatFile(p);  // into the page cache
        return p;
    }();
    return path;
}

void CatLoop256MiB(benchmark::State& state) {
    const std::u16string& path = OpenFile();
    for (auto _ : state) {
        if (CatFile(path) == 0) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOpenFileSize));
}
BENCHMARK(CatLoop256MiB)->Apply(Configure);

void Open256MiB(benchmark::State& state) {
    // Fetched ahead of the loop, so that writing the 256 MiB file is not timed.
    const std::u16string& path = OpenFile();
    for (auto _ : state) {
        if (OpenV2(path) != 0) state.SkipWithError("open failed");
    }
    // Counts the data area alone, without header and table, just as the cat loop does, so the two
    // rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kOpenFileSize));
}
BENCHMARK(Open256MiB)->Apply(Configure);

}  // namespace
}  // namespace qnu::bench

BENCHMARK_MAIN();
