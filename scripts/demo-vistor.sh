#!/usr/bin/env bash
# The monitor beside Server on the demo site. On the demo database (made by
# the demo's run when it is missing): Server with its monitor port on, the
# controller emulator, whose panel hands over a card presented at one of
# its readers every second for two minutes (the demo's two owners coming and
# going, now and then a key the panel does not know), and Vistor in the
# foreground. Log in as "Администратор"; closing Vistor stops the others.
#   scripts/demo-vistor.sh [BUILD_DIR]   (BUILD_DIR: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
bin=$build/bin
work=$build/demo
db=$work/demo.gdb
[ -f "$db" ] || "$top/scripts/demo-run.sh" "$build" >/dev/null
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
. "$top/scripts/demo-common.sh"

controller_port=$(free_port)
monitor_port=$(free_port)
[ "$monitor_port" != "$controller_port" ] || monitor_port=$((controller_port + 1))
"$bin/gardix-demo-site" --controller-port "$controller_port" --monitor-port "$monitor_port" "$db"
"$bin/Server" "-D$db" -k1 SOCKET_ON >"$work/server.log" 2>&1 &
pids+=($!)
wait_for 60 grep -q "Server: ready" "$work/server.log" || fail "Server did not start"

# The events fall due one a second from ten seconds on (the emulator counts
# on the machine's steady clock), each stamped with its own second.
lead=10
started=$(date +%s)
due_from=$(python3 -c 'import time; print(int(time.monotonic() * 1000))')
emulator_args=(--tcp "$controller_port" --line 2 --panel 1:0 --ready-file "$work/emulator.ready"
               --steady "1:$((due_from + lead * 1000))")
for ((k = 0; k < 120; k++)); do
  # code (0 granted, 8 unknown key), reader (0 entry, 1 exit), key cell (3 Anna, 5 Ilya)
  case $((k % 5)) in
    0) event="0 0 3" ;; 1) event="0 0 5" ;; 2) event="0 1 3" ;; 3) event="8 0 0" ;; 4) event="0 1 5" ;;
  esac
  # shellcheck disable=SC2086 # the event's three numbers
  emulator_args+=(--event "1:$(card_event "@$((started + lead + k))" $event)")
done
"$bin/gardix-emulator" "${emulator_args[@]}" >"$work/emulator.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/emulator.ready" || fail "the controller emulator did not start"

"$bin/Vistor" "-D$db" >"$work/vistor.log" 2>&1
