#!/usr/bin/env bash
# The main job, end to end on the real clock (about a minute and a half):
# the printer process on loopback TCP, then qnuhost.exe (under Wine, on a
# virtual X display) with the real QNUBackupRestore.dll, which backs the
# printer up into a new BAK file through the screen's Backup button; a setting
# is changed on the printer; the file is restored through Browse and Restore;
# the setting is back, the printer's log confirms the restore block by block,
# and qnubak describes and verifies the file; a copy with one byte changed is
# refused by the screen and by qnubak with the same reason. Then a second
# restore, in which the printer refuses the network settings: the module
# offers to put back the safety snapshot it took before the restore, the
# answer is Yes, and the printer holds the settings it had before. Last, a
# restore onto a printer that accepts a setting and keeps its own value: the
# module's check after the restart names it, and qnuhost exits 5. Outputs go
# to build/demo/.
#
# Run it with ./run demo, which sets the machine up and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build/demo
PRINTER=$ROOT/build/native/host/qnuprinter/qnuprinter
QNUBAK=$ROOT/build/native/tools/qnubak/qnubak
HOST_EXE=$ROOT/build/win32/host/qnuhost/qnuhost.exe
SETTING=Setting/Print/Speed
CHANGED=Low
ADDRESS=Setting/NwDevInfo/IpAddress
NEW_ADDRESS=192.168.10.21

export WINEPREFIX=$ROOT/build/win32/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

START=$SECONDS
step() { printf '\n== [%3d s] %s\n' $((SECONDS - START)) "$*"; }
fail() { printf '\ndemo FAILED: %s\n' "$*" >&2; exit 1; }
# A path of this machine as the Windows programs under Wine see it (drive Z:).
zpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

for f in "$PRINTER" "$QNUBAK" "$HOST_EXE"; do
    [ -x "$f" ] || [ -f "$f" ] || fail "$f is missing: build first (./run demo does)"
done

rm -rf "$OUT"
mkdir -p "$OUT"
BAK=$OUT/backup.BAK

# The module pass phrase of this demo's deployment: a fresh one, readable by
# this user only (the module finds it through QNU_PASS_PHRASE_FILE).
umask 077
head -c 33 /dev/urandom | base64 > "$OUT/QNUBackupRestore.key"
umask 022
export QNU_PASS_PHRASE_FILE
QNU_PASS_PHRASE_FILE=$(zpath "$OUT/QNUBackupRestore.key")

step "1/12 start the printer (qnuprinter, model QN-P40VI, on 127.0.0.1, a free port)"
# It restarts 3 s after it has applied restored network settings and refuses
# connections for 10 s, as a printer does; it stops by itself after 5 minutes.
"$PRINTER" serve --state "$OUT/printer" --restart-after json-settings:3000:10000 --time-limit 300 --echo \
    > "$OUT/printer.out" 2>&1 &
PRINTER_PID=$!
stop_printer() {
    if kill -0 "$PRINTER_PID" 2>/dev/null; then
        "$PRINTER" stop --state "$OUT/printer" >/dev/null 2>&1 || kill "$PRINTER_PID" 2>/dev/null || true
        wait "$PRINTER_PID" 2>/dev/null || true
    fi
}
trap stop_printer EXIT
for _ in $(seq 1 100); do
    [ -s "$OUT/printer/printer.port" ] && break
    kill -0 "$PRINTER_PID" 2>/dev/null || { cat "$OUT/printer.out"; fail "the printer did not start"; }
    sleep 0.1
done
[ -s "$OUT/printer/printer.port" ] || fail "the printer did not report its port"
PORT=$(cat "$OUT/printer/printer.port")
echo "printer on 127.0.0.1:$PORT, state in $OUT/printer"
echo "$SETTING on the printer: $("$PRINTER" get "$SETTING" --state "$OUT/printer")"

# The printer again, on the same port and state, with faults of its own.
serve_again() {  # options of qnuprinter serve...
    stop_printer
    "$PRINTER" serve --state "$OUT/printer" --port "$PORT" "$@" \
        --restart-after json-settings:3000:10000 --time-limit 300 --echo >> "$OUT/printer.out" 2>&1 &
    PRINTER_PID=$!
    for _ in $(seq 1 100); do
        "$PRINTER" status --state "$OUT/printer" >/dev/null 2>&1 && return 0
        kill -0 "$PRINTER_PID" 2>/dev/null || fail "the printer did not start again"
        sleep 0.1
    done
    fail "the printer did not come up again"
}

run_host() {  # options of qnuhost.exe...
    xvfb-run -a -s "-screen 0 1024x768x24" \
        wine "$HOST_EXE" --printer "127.0.0.1:$PORT" --work "$(zpath "$OUT/host")" --time-limit 180 "$@" \
        2>>"$OUT/wine-stderr.log" | tee -a "$OUT/qnuhost.log"
    return "${PIPESTATUS[0]}"
}

step "2/12 back the printer up through the screen (qnuhost.exe --backup)"
run_host --backup "$(zpath "$BAK")" --progress-screenshot "$(zpath "$OUT/backup-progress.png")" \
    --progress-screenshot-at 31 || fail "the backup did not succeed"
[ -f "$BAK" ] || fail "no backup file"

step "3/12 change a setting on the printer"
BEFORE=$("$PRINTER" get "$SETTING" --state "$OUT/printer")
"$PRINTER" set "$SETTING" "$CHANGED" --state "$OUT/printer"
echo "$SETTING: $BEFORE -> $("$PRINTER" get "$SETTING" --state "$OUT/printer")"
[ "$BEFORE" != "$CHANGED" ] || fail "the setting was $CHANGED already"

step "4/12 restore the file through the screen (qnuhost.exe --restore; the module's waits take about 55 s)"
# The module leaves a dump of the network settings it sent in the maker's
# shared data folder (which qnuhost creates as the utility's installer does).
DUMPS=$WINEPREFIX/drive_c/ProgramData/NORDA/devicecontrollog
touch "$OUT/restore-start"
# Its message boxes are real ones here, photographed before they are closed:
# the question, then the success message with the check after the restart.
run_host --restore "$(zpath "$BAK")" --screenshot "$(zpath "$OUT/screen.png")" \
    --progress-screenshot "$(zpath "$OUT/restore-progress.png")" --progress-screenshot-at 60 \
    --box-screenshots "$(zpath "$OUT/restore-box")" |
    tee "$OUT/restore-1.log" || fail "the restore did not succeed"
[ -f "$OUT/restore-box-2.png" ] && mv "$OUT/restore-box-2.png" "$OUT/restore-done.png"
grep -q "Checked after the restart: the printer holds the file's settings." "$OUT/restore-1.log" ||
    fail "the check after the restart does not say the printer holds the file's settings"
# The check's cost: from the host's message 3026 to the end of the check's
# own progress (the printer read again, on the real clock), against the whole
# restore up to its message.
awk '/restore of / && !s { sub(/.*\[ */, ""); s = $1 }
     /finished restore \(message 3026\)/ && !a { sub(/.*\[ */, ""); a = $1 }
     a != "" && !e && /progress 100%/ { sub(/.*\[ */, ""); b = $1 }
     /message box \(information\)/ && !e { sub(/.*\[ */, ""); e = $1 }
     END { if (a != "" && b != "") printf "the check after the restart took %.2f s of the restore (%.2f s, %.2f %%)\n", b - a, e - s, 100 * (b - a) / (e - s) }' \
    "$OUT/restore-1.log" | tee "$OUT/readback-time.txt"
# The safety snapshot runs from progress 10 % to 25 %, on the real clock here.
awk '/progress 10%/ && !a { sub(/.*\[ */, ""); a = $1 } /progress 25%/ && !b { sub(/.*\[ */, ""); b = $1 }
     END { if (a != "" && b != "") printf "the safety snapshot took %.2f s of the restore\n", b - a }' \
    "$OUT/restore-1.log" | tee "$OUT/snapshot-time.txt"

step "5/12 the setting came back"
AFTER=$("$PRINTER" get "$SETTING" --state "$OUT/printer")
echo "$SETTING on the printer: $AFTER (backed up: $BEFORE, changed to: $CHANGED)"
[ "$AFTER" = "$BEFORE" ] || fail "$SETTING is $AFTER, not $BEFORE"

step "6/12 the module's dump of what it sent, with every password value emptied"
DUMP=$(find "$DUMPS" -maxdepth 1 -name 'JSONDATA_*.json' -newer "$OUT/restore-start" 2>/dev/null | sort | tail -1)
[ -n "$DUMP" ] || fail "the restore left no JSONDATA dump in $DUMPS"
echo "dump: $DUMP (in Windows terms C:\\ProgramData\\NORDA\\devicecontrollog\\$(basename "$DUMP"))"
cp "$DUMP" "$OUT/"
cat "$DUMP"; echo
# The three password paths hold empty texts (or are absent); nothing else names a password.
if grep -Eo '"(Password|OldPassword|NewPassword)"[[:space:]]*:[[:space:]]*"[^"]+"' "$DUMP"; then
    fail "a password value survives in the dump"
fi
echo "no password value in the dump"

step "7/12 the printer's log confirms the restore block by block"
"$PRINTER" check "$BAK" --state "$OUT/printer" | tee "$OUT/restore-check.txt" ||
    fail "the printer's log does not confirm the restore"
grep -E "restart|up again" "$OUT/printer/printer.log" || true

step "8/12 the backup file (qnubak info, qnubak verify)"
"$QNUBAK" info "$BAK" | tee "$OUT/backup-info.txt"
"$QNUBAK" verify "$BAK" || fail "qnubak does not accept the backup file"

step "9/12 a copy with one byte changed is refused, and the screen says why (qnuhost.exe --restore, qnubak verify)"
DAMAGED=$OUT/damaged.BAK
cp "$BAK" "$DAMAGED"
SIZE=$(stat -c %s "$DAMAGED")
LAST=$(od -An -tu1 -j $((SIZE - 1)) -N1 "$DAMAGED" | tr -d ' ')
# shellcheck disable=SC2059
printf "\\$(printf %03o $((LAST ^ 1)))" | dd of="$DAMAGED" bs=1 seek=$((SIZE - 1)) conv=notrunc status=none
REFUSED_FROM=$(wc -l < "$OUT/qnuhost.log")
if run_host --restore "$(zpath "$DAMAGED")"; then fail "the screen took the damaged file"; fi
REASON="The file is damaged: its contents do not match their check value."
tail -n +$((REFUSED_FROM + 1)) "$OUT/qnuhost.log" | grep -A3 "message box (error): This file is not supported." |
    grep -F "$REASON" >/dev/null || fail "the screen did not say why it refused the file"
if "$QNUBAK" verify "$DAMAGED" | tee "$OUT/damaged-verify.txt"; then fail "qnubak accepted the damaged file"; fi
grep -F "$REASON" "$OUT/damaged-verify.txt" >/dev/null || fail "qnubak gives another reason"

step "10/12 a second restore; the printer refuses the network settings (qnuprinter --reply refuse:json-settings)"
# Changed on the printer since the backup: a setting of its own settings
# image, and its address in the network settings (what the question lists).
"$PRINTER" set "$SETTING" "$CHANGED" --state "$OUT/printer"
"$PRINTER" set "$ADDRESS" "$NEW_ADDRESS" --state "$OUT/printer"
"$PRINTER" settings --state "$OUT/printer" > "$OUT/settings-before-second.json"
echo "on the printer: $SETTING $("$PRINTER" get "$SETTING" --state "$OUT/printer"), $ADDRESS $("$PRINTER" get "$ADDRESS" --state "$OUT/printer")"
serve_again --reply refuse:json-settings
echo "what the question will list (qnubak plan, the same comparison):"
"$QNUBAK" plan "$BAK" "$OUT/settings-before-second.json" | tee "$OUT/plan.txt" || true
# The module's questions as real message boxes, photographed before each is
# answered Yes: the restore question with what will change, then the offer to
# put the snapshot back after the failure.
RESTORE2_RC=0
run_host --restore "$(zpath "$BAK")" --question-screenshots "$(zpath "$OUT/question")" |
    tee "$OUT/restore-2.log" || RESTORE2_RC=$?
grep -q "Put back the settings the printer had before" "$OUT/restore-2.log" ||
    fail "the module did not offer to put the snapshot back"
grep -q "The printer holds again what it held before" "$OUT/restore-2.log" || fail "the snapshot was not put back"
# The asked restore did not complete, whatever the put-back did.
[ "$RESTORE2_RC" = 6 ] || fail "qnuhost ended with $RESTORE2_RC, not 6 (the restore failed, the snapshot was put back)"
[ -f "$OUT/question-1.png" ] && [ -f "$OUT/question-2.png" ] || fail "no screenshots of the questions"

step "11/12 the printer holds the settings it had before the second restore"
"$PRINTER" settings --state "$OUT/printer" > "$OUT/settings-after-second.json"
# The administrator password container is written afresh (a new salt) by
# every authentication: compare what it holds, not its bytes, and never show it.
without_container() { sed -E 's/"OldPassword":"[^"]*"/"OldPassword":(container)/' "$1"; }
container_text() {
    local sealed
    sealed=$(grep -o '"OldPassword":"[^"]*"' "$1" | sed -E 's/^"OldPassword":"//; s/"$//; s#\\/#/#g')
    # A printer whose administrator password the restores never set holds none.
    [ -n "$sealed" ] || { echo none; return 0; }
    printf '%s' "$sealed" | "$QNUBAK" password decrypt --pass-phrase-file "$OUT/QNUBackupRestore.key" | sha256sum
}
diff <(without_container "$OUT/settings-before-second.json") <(without_container "$OUT/settings-after-second.json") ||
    fail "the printer's settings differ from those before the second restore"
PASSWORD_BEFORE=$(container_text "$OUT/settings-before-second.json") || fail "the container before does not open"
PASSWORD_AFTER=$(container_text "$OUT/settings-after-second.json") || fail "the container after does not open"
[ "$PASSWORD_BEFORE" = "$PASSWORD_AFTER" ] ||
    fail "the administrator password differs from the one before the second restore"
echo "on the printer: $SETTING $("$PRINTER" get "$SETTING" --state "$OUT/printer"), $ADDRESS $("$PRINTER" get "$ADDRESS" --state "$OUT/printer")"
echo "the printer's settings equal those before the second restore (the administrator password the same, in a new container)"
ls "$OUT/host/Snapshots"

step "12/12 a printer that accepts a setting and keeps its own (qnuprinter --ignore $ADDRESS): the check names it, qnuhost exits 5"
"$PRINTER" set "$SETTING" "$CHANGED" --state "$OUT/printer"
"$PRINTER" set "$ADDRESS" "$NEW_ADDRESS" --state "$OUT/printer"
serve_again --ignore "$ADDRESS"
set +e
run_host --restore "$(zpath "$BAK")" > "$OUT/restore-3.log"
DIFFERS_EXIT=$?
set -e
sed -n '/Checked after the restart/,/not compared/p' "$OUT/restore-3.log" | head -12
echo "qnuhost exited $DIFFERS_EXIT"
[ "$DIFFERS_EXIT" = 5 ] || fail "qnuhost did not exit 5 (restored, but the printer differs from the file)"
grep -q "  $ADDRESS: .* → $NEW_ADDRESS" "$OUT/restore-3.log" || fail "the check does not name $ADDRESS"
echo "on the printer: $SETTING $("$PRINTER" get "$SETTING" --state "$OUT/printer"), $ADDRESS $("$PRINTER" get "$ADDRESS" --state "$OUT/printer") (kept)"

stop_printer

step "fleet: the file onto four printers at once (qnuhost.exe --fleet; the slowest, with its put-back, takes about 2 minutes)"
# Four printers at loopback addresses of their own, as on a shop's network:
# two that take the file, one of another model (the module refuses the file
# with its reason) and one that refuses the network settings (the snapshot
# is put back, as the module asks and --answer yes answers).
FLEET=$OUT/fleet
mkdir -p "$FLEET"
FLEET_PIDS=()
stop_fleet() {
    for d in "$FLEET"/printer-*; do "$PRINTER" stop --state "$d" >/dev/null 2>&1 || true; done
    for p in "${FLEET_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stop_fleet EXIT
fleet_printer() {  # n address options...
    local n=$1 address=$2
    shift 2
    "$PRINTER" serve --state "$FLEET/printer-$n" --listen "$address:0" --time-limit 400 "$@" \
        > "$FLEET/printer-$n.out" 2>&1 &
    FLEET_PIDS+=($!)
}
# They keep their model's serial number: a printer's own settings image
# carries its identity, which it keeps when it takes another's, so a file
# from a printer with another serial number never reads back as the same bytes.
fleet_printer 1 127.0.0.2
fleet_printer 2 127.0.0.3
fleet_printer 3 127.0.0.4 --model QN-J4100
fleet_printer 4 127.0.0.5 --reply refuse:json-settings
for n in 1 2 3 4; do
    for _ in $(seq 1 100); do [ -s "$FLEET/printer-$n/printer.port" ] && break; sleep 0.1; done
    [ -s "$FLEET/printer-$n/printer.port" ] || fail "fleet printer $n did not start"
done
fport() { cat "$FLEET/printer-$1/printer.port"; }
cat > "$FLEET/printers.txt" <<LIST
# The chain's printers: address:port, the shop, the model they should be
127.0.0.2:$(fport 1)  label="Leeds 12"   model=QN-P40VI
127.0.0.3:$(fport 2)  label="York 3"     model=QN-P40VI
127.0.0.4:$(fport 3)  label="Hull 7"
127.0.0.5:$(fport 4)  label="Bath 2"     model=QN-P40VI
LIST
cat "$FLEET/printers.txt"
FLEET_RC=0
xvfb-run -a -s "-screen 0 1280x1024x24" \
    wine "$HOST_EXE" --fleet "$(zpath "$FLEET/printers.txt")" --restore "$(zpath "$BAK")" --yes \
    --parallel 4 --time-limit 300 --report-folder "$(zpath "$FLEET")" 2>>"$OUT/wine-stderr.log" |
    tee "$OUT/fleet.log" || FLEET_RC=$?
stop_fleet
trap - EXIT
[ "$FLEET_RC" = 1 ] || fail "the fleet run ended with $FLEET_RC, not 1 (one refused, one put back)"
cp "$FLEET"/fleet-report.json "$FLEET"/fleet-report.csv "$FLEET"/fleet-report.html "$OUT/"
python3 - "$OUT/fleet-report.json" <<'CHECK' || fail "the fleet report does not say what happened"
import json, sys
report = json.load(open(sys.argv[1]))
print(report["summary"]["line"])
for p in report["printers"]:
    print(f'  {p["address"]:<18} {p["label"]:<9} {p["model"] or "":<9} {p["outcomeWords"]}: {p["reason"] or p["message"]}')
outcomes = [p["outcome"] for p in report["printers"]]
assert outcomes == ["restored", "restored", "refused", "put-back"], outcomes
assert "this printer is a QN-J4100" in report["printers"][2]["reason"]
CHECK
# The page in a real browser, headless, with a profile of its own.
SANDBOX=()
if [ "$(id -u)" = 0 ]; then SANDBOX=(--no-sandbox); fi
BROWSER_PROFILE=$(mktemp -d)
chromium --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync --user-data-dir="$BROWSER_PROFILE" "${SANDBOX[@]}" --window-size=1280,900 \
    --screenshot="$OUT/fleet-report.png" "file://$OUT/fleet-report.html" >"$OUT/chromium.log" 2>&1 ||
    fail "chromium did not render the fleet report"
rm -rf "$BROWSER_PROFILE"
[ -s "$OUT/fleet-report.png" ] || fail "no picture of the fleet report"
echo "the page: $OUT/fleet-report.html, rendered by chromium into $OUT/fleet-report.png"

trap - EXIT
printf '\n== [%3d s] demo done. Outputs in %s:\n' $((SECONDS - START)) "$OUT"
cat <<EOF
  backup.BAK             the backup file made through the screen
  backup-info.txt        qnubak info of it
  damaged.BAK, damaged-verify.txt   a copy with one byte changed, refused; qnubak verify of it
  screen.png             the screen after the restore
  restore-box-1.png, restore-done.png   the first restore's question and its success message with the check
                         after the restart ("the printer holds the file's settings")
  readback-time.txt      how long that check took, and its share of the restore
  restore-3.log          the last restore, onto a printer that keeps its address: the check names it (exit 5)
  backup-progress.png, restore-progress.png   the screen with the host's progress window
  qnuhost.log            everything qnuhost.exe printed (progress values, message boxes)
  JSONDATA_*.json        the module's dump of the network settings the restore sent (passwords emptied),
                         copied from C:\ProgramData\NORDA\devicecontrollog in the Wine prefix
  restore-check.txt      the restore, block by block, as the printer's log records it
  snapshot-time.txt      how long the safety snapshot took within the first restore
  question-1.png         the second restore's question, with what will change
  question-2.png         the offer to put the snapshot back after the printer refused
  plan.txt               qnubak plan: the list of changes the question shows
  settings-before-second.json, settings-after-second.json   the printer's settings around the second restore
  host/Snapshots/        the safety snapshots the restores took
  printer/printer.log    the printer's log: connections, blocks, replies, restart
  printer/blocks.jsonl   one JSON line per block the printer received; printer/received/ their bytes
  printer/state.json     the printer's state (settings, stored logos, kept blocks)
  host/                  the host's settings folder (QNUSTGSAV_RST.INI, the stored-logo file)
  fleet-report.json, .csv, .html   the fleet restore onto four printers: the report, for a program, a
                         spreadsheet and a person; fleet-report.png the page as chromium shows it
  fleet.log, fleet/      what the fleet run printed; its list, its printers' state and each one's host folder
EOF
