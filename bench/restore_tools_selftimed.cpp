// Self-timed benchmarks of the work whose cost grows with the file, for both
// targets (the Windows one under Wine): a restore of a large printer-settings
// JSON block and of a file with the most blocks a table holds, the module
// alone against an engine that takes everything (virtual clock), and qnubak
// extract, diff and create against cat and cp of the same data, each a child
// process. Peak memory is a child's peak resident memory (for the JSON
// restore: above what the child held before its restore began). Prints the
// figures and the ratios with their targets; asserts nothing.
//
//   bench_restore_tools [FOLDER]         every benchmark; large files go to FOLDER
//   bench_restore_tools cat FILE...      as cat: reads the files in 128 KiB pieces
//   bench_restore_tools cp FROM TO       as cp: copies in 128 KiB pieces
//   bench_restore_tools restore FILE OUT DUMPS
//                                        one restore of FILE, its data dump into
//                                        DUMPS; OUT: "baseline peak"
//   bench_restore_tools tools FOLDER     the qnubak benchmarks alone
//
// The qnubak benchmarks run in a child of their own: a child's peak memory
// as the system counts it starts from what its parent held, and that child
// holds little.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bakfile/bak_file_v2.h"
#include "bench_process.h"
#include "bench_workloads.h"
#include "diag/debug_log.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"

namespace qnu::bench {
namespace {

constexpr std::size_t kJsonBytes = 16u << 20;            // the JSON text of the settings block
constexpr std::size_t kManyBlocks = kBakMaxEntries - 1;  // 10,900: every entry but the end marker
constexpr std::uint64_t kDefaultToolMiB = 1024;

// An engine that takes every write at once and answers every read with the
// printer's acceptance.
class AcceptingEngine final : public host::ICommEngine {
public:
    void Reserved0() override {}
    std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed, std::int32_t) override {
        static const std::uint8_t accepted[4] = {0x37, 0x5C, 0x30, 0x00};
        const std::uint32_t n = std::min<std::uint32_t>(length, sizeof accepted);
        std::memcpy(buffer, accepted, n);
        if (placed) *placed = n;
        return host::kEngineOk;
    }
    std::uint32_t Write(const void*, std::uint32_t length, std::uint32_t* written, std::int32_t) override {
        if (written) *written = length;
        return host::kEngineOk;
    }
    void Clear() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    std::uint32_t Claim(int) override { return host::kEngineOk; }
    void Reset() override {}
    std::uint32_t Status(std::uint32_t* value) override {
        if (value) *value = 0;
        return host::kEngineOk;
    }
};

// A printer-settings document of about `bytes` bytes of compact JSON, shaped
// as the printer's are: groups of a few dozen members, mostly short texts,
// some numbers, flags, small objects and arrays.
std::string SettingsJson(std::size_t bytes) {
    std::string json =
        R"({"PrinterSpec":{"Product":{"ProductName":"QN-P40VI","TypeName":"P40"}},"Setting":{)"
        R"("NwDevInfo":{"AdminId":"admin","PasswordAuth":"Enable","OldPassword":"","NewPassword":""},)"
        R"("NwCSAuth":{"Password":""})";
    char member[160];
    for (unsigned group = 0; json.size() < bytes; ++group) {
        std::snprintf(member, sizeof member, R"(,"Group%05u":{)", group);
        json += member;
        for (unsigned p = 0; p < 24; ++p) {
            if (p) json += ',';
            switch (p % 6) {
                case 0:
                case 1:
                case 2:
                    std::snprintf(member, sizeof member, R"("Param%02u":"Value-%05u-%02u%s")", p, group, p,
                                  p % 3 == 0 ? "-Enabled" : "");
                    break;
                case 3:
                    std::snprintf(member, sizeof member, R"("Param%02u":%u)", p, group * 31 + p);
                    break;
                case 4:
                    std::snprintf(member, sizeof member,
                                  R"("Param%02u":{"Mode":"Auto","Level":%u,"On":true})", p, p);
                    break;
                default:
                    std::snprintf(member, sizeof member, R"("Param%02u":[%u,%u,"Text"])", p, group % 100, p);
                    break;
            }
            json += member;
        }
        json += '}';
    }
    json += "}}";
    return json;
}

ByteString SettingsCommand(std::string_view json) {
    ByteString command{0x1D, 0x38, 0x49};
    const auto length = static_cast<std::uint32_t>(json.size() + 2);
    for (int i = 0; i < 4; ++i) command.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    command.push_back(0x32);
    command.push_back(0x00);
    command.append(json);
    return command;
}

bool SaveBlocks(const std::string& path, const std::vector<std::pair<int, ByteString>>& blocks) {
    CBakFileV2 file(&procedures::FileProcedures());
    file.ClearImage();
    for (const auto& [kind, bytes] : blocks) {
        if (!file.AddBlock(static_cast<std::uint8_t>(kind), kind == 4 ? 2 : 1, bytes)) return false;
    }
    return file.CompleteImage("QN-P40VI", "1.02", "EN") && file.Save(Utf8ToWide(path)) == bak::kOk;
}

// Opens and restores the file against the accepting engine: the restore's result.
int Restore(const std::string& path) {
    AcceptingEngine engine;
    CBakFileV2 file(&procedures::FileProcedures());
    if (file.Open(Utf8ToWide(path)) != bak::kOk) return -1000;
    file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
    return file.Restore();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double MedianOf(int repetitions, const std::function<double()>& once) {
    std::vector<double> values;
    for (int i = 0; i < repetitions; ++i) values.push_back(once());
    return Median(values);
}

int g_missed = 0;
void Ratio(const char* name, double value, double target, const char* unit = "") {
    const bool met = value <= target;
    if (!met) ++g_missed;
    std::printf("  %-46s %9.3f%s  target <= %.3f%s  %s\n", name, value, unit, target, unit,
                met ? "met" : "NOT MET");
}

double MiB(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1u << 20);
}

// --- child modes -------------------------------------------------------------

int CatMode(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        if (CatFile(Utf8ToWide(argv[i])) == 0) return 2;
    }
    return 0;
}

int CopyMode(const char* from, const char* to) {
    platform::File in = platform::File::OpenRead(Utf8ToWide(from));
    platform::File out = platform::File::Create(Utf8ToWide(to), false);
    if (!in || !out) return 2;
    std::vector<char> piece(kCatPiece);
    for (;;) {
        std::size_t got = 0;
        if (!in.Read(piece.data(), piece.size(), &got)) return 2;
        if (got == 0) return 0;
        if (!out.Write(piece.data(), got)) return 2;
    }
}

// The restore of a settings block writes its data dump, as on a machine where
// the utility is installed (its shared "NORDA" folder exists): a folder under
// `folder` stands in for the shared one.
std::string DumpRootIn(const std::string& folder) {
    const std::string root = folder + kSeparator + "bench_dumps";
    (void)platform::CreateDirectoryOne(Utf8ToWide(root));
    (void)platform::CreateDirectoryOne(Utf8ToWide(root + kSeparator + "NORDA"));
    diag::CDebugLog::SetSharedFolderForTesting(Utf8ToWide(root));
    return root;
}

int RestoreMode(const char* path, const char* out, const char* dumps) {
    diag::CDebugLog::SetSharedFolderForTesting(Utf8ToWide(dumps));
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    const std::uint64_t baseline = ResidentBytes();
    const int result = Restore(path);
    const std::uint64_t peak = PeakResidentBytes();
    char line[64];
    std::snprintf(line, sizeof line, "%llu %llu", static_cast<unsigned long long>(baseline),
                  static_cast<unsigned long long>(peak));
    return platform::WriteWholeFile(Utf8ToWide(out), line) && result == 0 ? 0 : 2;
}

// --- the benchmarks ----------------------------------------------------------

void JsonRestore(const std::string& folder) {
    const char* mibSetting = std::getenv("BENCH_JSON_MIB");
    const std::size_t jsonBytes = mibSetting && *mibSetting
                                      ? static_cast<std::size_t>(std::strtoull(mibSetting, nullptr, 10)) << 20
                                      : kJsonBytes;
    const std::string json = SettingsJson(jsonBytes);
    const std::string path = folder + kSeparator + "bench_json.bak";
    if (!SaveBlocks(path, {{4, SettingsCommand(json)}})) {
        std::printf("  cannot write %s\n", path.c_str());
        ++g_missed;
        return;
    }
    const std::string dumps = DumpRootIn(folder);
    const double mib = MiB(json.size());
    double seconds = 0;
    {
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        seconds = MedianOf(jsonBytes > kJsonBytes ? 1 : 9, [&] {
            const double start = Seconds();
            if (Restore(path) != 0) std::printf("  the restore failed\n");
            return Seconds() - start;
        });
    }
    const std::string out = folder + kSeparator + "bench_json_peak.txt";
    const ChildResult child = RunChild(SelfPath(), {"restore", path, out, dumps});
    std::string line;
    unsigned long long baseline = 0, peak = 0;
    if (!child.ran || child.exit != 0 || !platform::ReadWholeFile(Utf8ToWide(out), &line) ||
        std::sscanf(line.c_str(), "%llu %llu", &baseline, &peak) != 2) {
        std::printf("  the restore in a child process failed\n");
    }
    platform::RemoveFile(Utf8ToWide(out));
    platform::RemoveFile(Utf8ToWide(path));
    std::printf(
        "Restore of one network-settings block (kind 4, sub-id 2) of %.1f MiB of JSON, module alone, its "
        "data dump written:\n",
        mib);
    std::printf("  %-46s %9.1f ms\n", "restore (median of 9)", seconds * 1e3);
    std::printf("  %-46s %9.1f MiB\n", "peak memory above the start of the restore", MiB(peak - baseline));
    Ratio("restore time per MiB of JSON", seconds * 1e3 / mib, 15, " ms");
    Ratio("restore peak memory / JSON size", static_cast<double>(peak - baseline) / json.size(), 8, "x");
}

void ManyBlocks(const std::string& folder) {
    std::vector<std::pair<int, ByteString>> blocks;
    for (std::size_t i = 0; i < kManyBlocks; ++i) {
        ByteString bytes{0x1D, 0x28, 0x49, 0x01, 0x00, 0x31};
        bytes.push_back(static_cast<std::uint8_t>(i));
        blocks.push_back({3, std::move(bytes)});
    }
    const std::string path = folder + kSeparator + "bench_blocks.bak";
    if (!SaveBlocks(path, blocks)) {
        std::printf("  cannot write %s\n", path.c_str());
        ++g_missed;
        return;
    }
    platform::VirtualClock clock;
    platform::ScopedClock scoped(clock);
    const double seconds = MedianOf(5, [&] {
        const double start = Seconds();
        if (Restore(path) != 0) std::printf("  the restore failed\n");
        return Seconds() - start;
    });
    platform::RemoveFile(Utf8ToWide(path));
    std::printf("Restore of a file of %zu blocks, module alone (Open included):\n", kManyBlocks);
    Ratio("restore time", seconds, 0.3, " s");
}

// The median time and the largest peak of `repetitions` runs of a child.
ChildResult Timed(int repetitions, const std::string& program, const std::vector<std::string>& args,
                  int expectedExit = 0) {
    std::vector<double> times;
    ChildResult worst;
    for (int i = 0; i < repetitions; ++i) {
        const ChildResult r = RunChild(program, args);
        if (!r.ran || r.exit != expectedExit) {
            std::printf("  %s exited with %d\n", program.c_str(), r.exit);
            ++g_missed;
        }
        times.push_back(r.seconds);
        worst.peakBytes = std::max(worst.peakBytes, r.peakBytes);
        worst.ran = r.ran;
    }
    worst.seconds = Median(times);
    return worst;
}

struct Command {
    std::string program;
    std::vector<std::string> args;
    int expectedExit = 0;
};

// The reference and the command, run by turns so that both meet the same
// state of the page cache and of the disk's write-back: medians and peaks.
// `before` runs ahead of each (untimed): for commands that write a file,
// it removes the earlier output and lets the disk settle, so that neither
// pays for replacing a file or for the other's write-back.
std::pair<ChildResult, ChildResult> TimedByTurns(int repetitions, const Command& reference,
                                                 const Command& command,
                                                 const std::function<void()>& before = {}) {
    std::vector<ChildResult> a, b;
    for (int i = 0; i < repetitions; ++i) {
        if (before) before();
        a.push_back(Timed(1, reference.program, reference.args, reference.expectedExit));
        if (before) before();
        b.push_back(Timed(1, command.program, command.args, command.expectedExit));
    }
    auto combined = [](const std::vector<ChildResult>& runs) {
        ChildResult r = runs.front();
        std::vector<double> times;
        for (const ChildResult& run : runs) {
            times.push_back(run.seconds);
            r.peakBytes = std::max(r.peakBytes, run.peakBytes);
        }
        r.seconds = Median(times);
        return r;
    };
    return {combined(a), combined(b)};
}

// Writes `size` bytes of pseudo-random data in 1 MiB pieces.
bool WriteData(const std::string& path, std::uint64_t size) {
    Buffer piece(1u << 20, 11);
    platform::File file = platform::File::Create(Utf8ToWide(path), false);
    if (!file) return false;
    for (std::uint64_t done = 0; done < size; done += piece.Size()) {
        piece.Data()[0] = static_cast<std::uint8_t>(done >> 20);
        piece.Data()[1] = static_cast<std::uint8_t>(done >> 28);
        if (!file.Write(piece.Data(), piece.Size())) return false;
    }
    return true;
}

bool FlipLastByte(const std::string& path, std::uint64_t size) {
    std::string all;
    platform::File file = platform::File::Create(Utf8ToWide(path + ".flip"), false);
    platform::File in = platform::File::OpenRead(Utf8ToWide(path));
    if (!file || !in) return false;
    std::vector<char> piece(kCatPiece);
    for (std::uint64_t done = 0;;) {
        std::size_t got = 0;
        if (!in.Read(piece.data(), piece.size(), &got)) return false;
        if (got == 0) break;
        if (done + got == size) piece[got - 1] ^= 0x5A;
        if (!file.Write(piece.data(), got)) return false;
        done += got;
    }
    in.Close();
    file.Close();
    return platform::MoveReplacing(Utf8ToWide(path + ".flip"), Utf8ToWide(path));
}

void Tools(const std::string& folder) {
    const char* mibSetting = std::getenv("BENCH_TOOL_MIB");
    const std::uint64_t mib =
        mibSetting && *mibSetting ? std::strtoull(mibSetting, nullptr, 10) : kDefaultToolMiB;
    const std::uint64_t size = mib << 20;
    const std::string self = SelfPath();
    const std::string dir = self.substr(0, self.find_last_of(kSeparator));
    const std::string qnubak = dir + kSeparator + ".." + kSeparator + "tools" + kSeparator + "qnubak" +
                               kSeparator +
#if defined(_WIN32)
                               "qnubak.exe";
#else
                               "qnubak";
#endif
    const std::string data = folder + kSeparator + "bench_data.bin";
    const std::string copy = folder + kSeparator + "bench_copy.bin";
    const std::string a = folder + kSeparator + "bench_a.bak", b = folder + kSeparator + "bench_b.bak";
    const std::string manifestA = folder + kSeparator + "bench_a.json",
                      manifestB = folder + kSeparator + "bench_b.json";
    // File names in a manifest are relative to its folder.
    auto manifest = [](const std::string& file) {
        return R"({"model":"QN-P40VI","date":"12/24/2026 18:00","blocks":[{"kind":5,"subId":2,"file":")" +
               file.substr(file.find_last_of(kSeparator) + 1) + R"("}]})";
    };
    auto cleanUp = [&] {
        for (const std::string& f : {data, copy, a, b, manifestA, manifestB})
            platform::RemoveFile(Utf8ToWide(f));
    };
    if (!WriteData(data, size) || !platform::WriteWholeFile(Utf8ToWide(manifestA), manifest(data)) ||
        !platform::WriteWholeFile(Utf8ToWide(manifestB), manifest(copy))) {
        std::printf("  cannot write the data in %s\n", folder.c_str());
        ++g_missed;
        cleanUp();
        return;
    }
    (void)RunChild(self, {"cat", data});  // into the page cache
    auto fresh = [&](std::vector<const std::string*> outputs) {
        return [&, outputs] {
            for (const std::string* f : outputs) platform::RemoveFile(Utf8ToWide(*f));
            SettleDisk();
        };
    };
    const auto [cp, create] = TimedByTurns(5, {self, {"cp", data, copy}},
                                           {qnubak, {"create", manifestA, "-o", a}}, fresh({&copy, &a}));
    if (RunChild(self, {"cp", data, copy}).exit != 0 || !FlipLastByte(copy, size)) ++g_missed;
    (void)RunChild(qnubak, {"create", manifestB, "-o", b});
    (void)RunChild(self, {"cat", a, b});
    // Pairs that only read are short: more turns for a steadier median.
    const auto [catBoth, diff] = TimedByTurns(9, {self, {"cat", a, b}}, {qnubak, {"diff", a, b}, 1});
    const auto [catOne, extract] =
        TimedByTurns(9, {self, {"cat", a}}, {qnubak, {"extract", a, "--index", "0"}});
    // The same written to a file, against cat of the file into a file.
    const auto [catToFile, extractToFile] = TimedByTurns(
        5, {self, {"cp", a, copy}}, {qnubak, {"extract", a, "--index", "0", "-o", copy}}, fresh({&copy}));
    const ChildResult small = Timed(3, qnubak, {"verify", manifestA}, 1);  // the tool's own footprint
    cleanUp();

    std::printf(
        "qnubak on %llu MiB files, each a child process (median of 5, reads only 9; peak: the largest):\n",
        static_cast<unsigned long long>(mib));
    auto line = [](const char* name, const ChildResult& r) {
        std::printf("  %-46s %9.1f ms  peak %7.1f MiB\n", name, r.seconds * 1e3, MiB(r.peakBytes));
    };
    line("cp-like copy of the data", cp);
    line("qnubak create (a file from the data)", create);
    line("cat-like read of both files", catBoth);
    line("qnubak diff of the two files", diff);
    line("cat-like read of one file", catOne);
    line("qnubak extract of its one block (to the null device)", extract);
    line("cat-like copy of that file into a file", catToFile);
    line("qnubak extract of its one block into a file", extractToFile);
    line("qnubak verify of a small file (its footprint)", small);
    // Under Wine a process that does nothing already holds tens of MiB: the
    // memory targets are checked on what a command holds above that.
    auto above = [&](const ChildResult& r) {
        return MiB(r.peakBytes > small.peakBytes ? r.peakBytes - small.peakBytes : 0);
    };
    Ratio("diff time / cat time of both", diff.seconds / catBoth.seconds, 2.0, "x");
    Ratio("diff peak memory above qnubak's footprint", above(diff), 32, " MiB");
    Ratio("extract time / cat time, into a file", extractToFile.seconds / catToFile.seconds, 1.5, "x");
    Ratio("extract time / cat time, to the null device", extract.seconds / catOne.seconds, 1.5, "x");
    Ratio("extract peak memory above qnubak's footprint", above(extract), 32, " MiB");
    Ratio("create time / cp time", create.seconds / cp.seconds, 1.5, "x");
    Ratio("create peak memory above qnubak's footprint", above(create), 64, " MiB");
}

}  // namespace
}  // namespace qnu::bench

int main(int argc, char** argv) {
    using namespace qnu::bench;
    if (argc >= 2 && std::strcmp(argv[1], "cat") == 0) return CatMode(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "cp") == 0) return CopyMode(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "restore") == 0) return RestoreMode(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "tools") == 0) {
        Tools(argv[2]);
        std::fflush(stdout);
        return g_missed ? 1 : 0;
    }
    const std::string folder = argc >= 2 ? argv[1] : std::string("build") + kSeparator + "bench";
    (void)qnu::platform::CreateDirectoryOne(qnu::Utf8ToWide(folder));
    const char* only = std::getenv("BENCH_ONLY");
    auto wanted = [&](const char* name) { return !only || !*only || std::strstr(only, name); };
    if (wanted("json")) JsonRestore(folder);
    if (wanted("blocks")) ManyBlocks(folder);
    if (wanted("tools")) {
        std::fflush(stdout);
        (void)RunChild(SelfPath(), {"tools", folder}, true);
    }
    std::fflush(stdout);
    return 0;
}
