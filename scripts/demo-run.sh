#!/usr/bin/env bash
# The demo's run on an existing build: a demo database whose controller is the
# controller emulator on TCP, Server serving it headless with its monitor port
# on, and a monitor client. Cards are presented at the readers; then the
# journal and the records the monitor received are printed.
#   scripts/demo-run.sh BUILD_DIR [WORK_DIR]   (WORK_DIR: BUILD_DIR/demo)
# Every program runs with its settings, data and cache folders in WORK_DIR
# and is stopped at the end, also when a step fails.
set -euo pipefail
bin=$(cd "${1:?usage: demo-run.sh BUILD_DIR [WORK_DIR]}" && pwd)/bin
work=${2:-$1/demo}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
db=$work/demo.gdb
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export QT_QPA_PLATFORM=offscreen

. "$(dirname "$0")/demo-common.sh"

controller_port=$(free_port)
monitor_port=$(free_port)
[ "$monitor_port" != "$controller_port" ] || monitor_port=$((controller_port + 1))
"$bin/gardix-createdb" --force --demo "$db" >/dev/null
"$bin/gardix-demo-site" --controller-port "$controller_port" --monitor-port "$monitor_port" "$db"

# Server first: a monitor hears only the events after it connects, so the
# controller comes up once the monitor is listening.
started=$(date +%s)
"$bin/Server" "-D$db" -k1 SOCKET_ON >"$work/server.log" 2>&1 &
pids+=($!)
wait_for 60 grep -q "Server: ready" "$work/server.log" || fail "Server did not start"
"$bin/gardix-monitor" "127.0.0.1:$monitor_port" >"$work/monitor.out" 2>"$work/monitor.log" &
pids+=($!)
wait_for 30 grep -q "connected" "$work/monitor.log" || fail "the monitor did not reach Server"

# In the seconds after Server's start: Anna Sokolova (key cell 3) and Ilya
# Gromov (cell 5) come in, a key the panel does not know is refused, Ilya
# goes out through the exit reader. The controller hands them over once the
# last of those seconds has passed.
events=(
  "1:$(card_event "@$((started + 1))" 0 0 3)"
  "1:$(card_event "@$((started + 2))" 0 0 5)"
  "1:$(card_event "@$((started + 3))" 8 0 0)"
  "1:$(card_event "@$((started + 4))" 0 1 5)"
)
while [ "$(date +%s)" -le $((started + 4)) ]; do sleep 0.2; done
emulator_args=(--tcp "$controller_port" --line 2 --panel 1:0 --ready-file "$work/emulator.ready")
for event in "${events[@]}"; do emulator_args+=(--event "$event"); done
"$bin/gardix-emulator" "${emulator_args[@]}" >"$work/emulator.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/emulator.ready" || fail "the controller emulator did not start"

received() { [ "$(wc -l <"$work/monitor.out")" -ge "${#events[@]}" ]; }
wait_for 60 received || fail "the monitor received $(wc -l <"$work/monitor.out") of ${#events[@]} events"
stop_all

"$bin/gardix-demo-site" --show "$db"
echo
echo "Записи, полученные монитором (номер | время | событие | объект | ключ | владелец):"
sed 's/^/  /' "$work/monitor.out"
