#!/usr/bin/env bash
# ./run bench: the BAK file benchmarks, native (Google Benchmark) and Windows
# (self-timed, under Wine), each ratio measured within one run of one build
# from medians of at least 9 repetitions. Prints the figures and the ratios
# with their targets; the raw native results go to build/bench/native.json.
# Benchmarks are not tests: a missed target is reported, never a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/bench

echo "== native (build/native/bench/bench_bakfile)"
build/native/bench/bench_bakfile --benchmark_out=build/bench/native.json --benchmark_out_format=json \
    --benchmark_filter="${BENCH_FILTER:-.}" | grep -E '_median|^-|^Benchmark' || true
python3 - build/bench/native.json <<'PY'
import json, re, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name = re.sub(r"/(repeats|iterations):\d+|/real_time", "", b["run_name"])
        runs[name] = b["real_time"]
def ratio(label, value, op, target):
    met = value >= target if op == ">=" else value <= target
    print(f"  {label:<44} {value:7.2f}   target {op} {target:.2f}  {'met' if met else 'NOT MET'}")
need = ["Memcpy64MiB", "Crc64MiB/Dispatched", "Crc64MiB/Portable", "BoostCrc64MiB", "CatLoop256MiB", "Open256MiB"]
if not all(n in runs for n in need):
    print("  (some benchmarks were filtered out: no ratios)")
    sys.exit(0)
print("Ratios (native, medians of 9):")
ratio("CRC speed / memcpy speed", runs["Memcpy64MiB"] / runs["Crc64MiB/Dispatched"], ">=", 1.10)
ratio("CRC speed / Boost.CRC speed", runs["BoostCrc64MiB"] / runs["Crc64MiB/Dispatched"], ">=", 25)
ratio("portable CRC speed / Boost.CRC speed", runs["BoostCrc64MiB"] / runs["Crc64MiB/Portable"], ">=", 4.5)
ratio("Open time / cat time", runs["Open256MiB"] / runs["CatLoop256MiB"], "<=", 2.0)
PY

echo
echo "== Windows, under Wine (build/win32/bench/bench_bakfile_selftimed.exe)"
WINEPREFIX="$PWD/build/win32/wineprefix" WINEDEBUG=-all wine build/win32/bench/bench_bakfile_selftimed.exe

echo
# Each section starts with the disk settled: the write-back of an earlier
# section's gigabytes would otherwise be measured in the next one.
sync
echo "== native (build/native/bench/bench_restore_tools)"
build/native/bench/bench_restore_tools build/bench

echo
sync
echo "== Windows, under Wine (build/win32/bench/bench_restore_tools.exe)"
WINEPREFIX="$PWD/build/win32/wineprefix" WINEDEBUG=-all wine build/win32/bench/bench_restore_tools.exe 'build\bench'

echo
sync
echo "== fleet, under Wine (bench/fleet_bench.sh: qnuhost.exe --fleet against one backup)"
bench/fleet_bench.sh
