# The demo scripts' helpers, sourced after `set -euo pipefail` with $work
# set: starting and stopping the programs (their ids in `pids`), waiting,
# free ports and the emulator's card events.

# Stopped one by one, the last started first: Server ends its work while
# its controller still answers. A program that has not ended 20 seconds
# after SIGTERM is killed, so that nothing is left behind.
pids=()
stop() {
  kill -TERM "$1" 2>/dev/null || return 0
  for ((t = 0; t < 200; t++)); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$1" 2>/dev/null; then
    echo "demo: process $1 did not end on SIGTERM; killed" >&2
    kill -KILL "$1" 2>/dev/null || true
  fi
  wait "$1" 2>/dev/null || true
}
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  pids=()
}
trap stop_all EXIT

fail() {
  echo "demo: $*" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  for ((i = 0; i < seconds * 10; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A TCP port of this machine that no socket uses now, below the range the
# system hands out to outgoing connections (a port of that range, free a
# moment ago, may be a connection's by the time a program binds it) and below
# 10000, where the tests' own servers pick theirs: the demo's ports stay its
# own between the pick and the bind while tests run beside it.
free_port() {
  local port
  while :; do
    port=$((1024 + RANDOM % (10000 - 1024)))
    grep -qi ":$(printf '%04X' "$port") " /proc/net/tcp /proc/net/tcp6 2>/dev/null || break
  done
  echo "$port"
}

# An event record of the demo's panel (type 0) as the emulator takes it, in
# hex: the moment as seconds since the start of the year counted in 31-day
# months (local time), the reader, the event code (0 granted, 8 unknown key)
# and the key's cell in the panel's key table.
card_event() { # moment code reader cell
  local month day hour minute second t
  read -r month day hour minute second < <(date -d "$1" '+%-m %-d %-H %-M %-S')
  t=$((((month - 1) * 31 + day - 1) * 86400 + hour * 3600 + minute * 60 + second))
  printf '%02X%02X%02X%02X%02X%02X00000000' $((t & 255)) $((t >> 8 & 255)) $((t >> 16 & 255)) \
    $(((t >> 24 & 1) | ($3 & 3) << 1 | $2 << 4)) $(($4 & 255)) $(($4 >> 8 & 255))
}

