#!/usr/bin/env bash
# The fleet benchmark (./run bench runs it from scripts/bench.sh): a fleet
# backup of 48 simulated printers with --parallel 16 against one printer's
# backup, both through qnuhost.exe and the real module under Wine, in the same
# run; target: the fleet takes at most 3.5 times the one backup (three rounds
# of parallel work, little more). Also the memory of each printer's host
# process. Not a test: a missed target is reported, never a failure.
# Outputs in build/bench/fleet/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build/bench/fleet
PRINTER=$ROOT/build/native/host/qnuprinter/qnuprinter
HOST_EXE=$ROOT/build/win32/host/qnuhost/qnuhost.exe
COUNT=${FLEET_COUNT:-48}
PARALLEL=${FLEET_PARALLEL:-16}
export WINEPREFIX=$ROOT/build/win32/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A Wine session begun without a display (the benchmarks before this one run
# without one) leaves every later program of it without a display driver for
# its windows: wait for that session to end, so that this one begins on the display.
wineserver -w 2>/dev/null || true
zpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

rm -rf "$OUT"
mkdir -p "$OUT"
umask 077
head -c 33 /dev/urandom | base64 > "$OUT/QNUBackupRestore.key"
umask 022
QNU_PASS_PHRASE_FILE=$(zpath "$OUT/QNUBackupRestore.key")
export QNU_PASS_PHRASE_FILE

"$PRINTER" fleet --state "$OUT/printers" --count "$COUNT" --time-limit 900 > "$OUT/printers.out" 2>&1 &
PRINTERS_PID=$!
trap 'kill "$PRINTERS_PID" 2>/dev/null || true; wait "$PRINTERS_PID" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [ -s "$OUT/printers/printers.txt" ] && break; sleep 0.1; done
[ -s "$OUT/printers/printers.txt" ] || { cat "$OUT/printers.out"; echo "the printers did not start"; exit 1; }
FIRST=$(grep -v '^#' "$OUT/printers/printers.txt" | head -1 | cut -d' ' -f1)

now() { date +%s.%N; }
export HOST_EXE OUT FIRST PARALLEL
# One display for all of them, as one machine of a site has.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    set -e
    zpath() { local p=$1; printf "Z:%s" "${p//\//\\}"; }
    for i in 1 2 3; do
        start=$(date +%s.%N)
        wine "$HOST_EXE" --printer "$FIRST" --work "$(zpath "$OUT/single-host")" \
            --backup-in "$(zpath "$OUT/single")" --report "$(zpath "$OUT/single-$i.json")" > "$OUT/single-$i.log" 2>&1
        echo "$start $(date +%s.%N)" > "$OUT/single-$i.time"
    done
    start=$(date +%s.%N)
    wine "$HOST_EXE" --fleet "$(zpath "$OUT/printers/printers.txt")" --backup "$(zpath "$OUT/backups")" \
        --parallel "$PARALLEL" --report-folder "$(zpath "$OUT/report")" > "$OUT/fleet.log" 2>&1 || true
    echo "$start $(date +%s.%N)" > "$OUT/fleet.time"
' 2>>"$OUT/wine-stderr.log"

python3 - "$OUT" "$COUNT" "$PARALLEL" <<'PY'
import json, os, statistics, sys
out, count, parallel = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def seconds(name):
    a, b = open(os.path.join(out, name)).read().split()
    return float(b) - float(a)
single = statistics.median(seconds(f"single-{i}.time") for i in (1, 2, 3))
fleet = seconds("fleet.time")
report = json.load(open(os.path.join(out, "report", "fleet-report.json")))
files = os.listdir(os.path.join(out, "backups"))
memory = [p["peakMemoryKiB"] for p in report["printers"] if p.get("peakMemoryKiB")]
print(f"  one printer's backup (median of 3)           {single:7.2f} s")
print(f"  fleet backup, {count} printers, --parallel {parallel}    {fleet:7.2f} s   {report['summary']['line']}; {len(set(files))} files")
ratio = fleet / single
print(f"  fleet time / one backup's time               {ratio:7.2f}     target <= 3.50  {'met' if ratio <= 3.5 else 'NOT MET'}")
if memory:
    print(f"  host memory per printer process (peak)       median {statistics.median(memory) / 1024:.1f} MiB, "
          f"largest {max(memory) / 1024:.1f} MiB")
else:
    print("  host memory per printer process              not reported by the system")
PY
