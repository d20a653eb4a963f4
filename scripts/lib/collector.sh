# Sourced by the commands and tests that run the client beside the loopback tracking collector.
#
# start_collector BINARY LOG [show]: starts the collector on a free loopback port in the
# background, its output in LOG (and on the terminal too with "show"), and waits up to 5 s for
# the line "collector: listening on 127.0.0.1:PORT". Sets collector_pid and collector_port; when
# no port comes, collector_port stays empty, collector_why says why, and it returns 1.
start_collector() {
  if [ "${3:-}" = show ]; then
    "$1" --port 0 > >(tee "$2") 2>&1 &
  else
    "$1" --port 0 >"$2" 2>&1 &
  fi
  collector_pid=$!
  collector_port="" collector_why=""
  local _ status
  for _ in $(seq 1 100); do
    collector_port=$(sed -n 's/^collector: listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$2")
    [ -n "$collector_port" ] && return 0
    if ! kill -0 "$collector_pid" 2>/dev/null; then
      status=0
      wait "$collector_pid" || status=$?
      sleep 0.1  # what it said last reaches LOG
      collector_why="it ended with status $status"
      return 1
    fi
    sleep 0.05
  done
  collector_why="it named no port within 5 seconds"
  return 1
}

# stop_collector: ends the collector started by start_collector and waits for it.
stop_collector() {
  [ -n "${collector_pid:-}" ] || return 0
  kill -TERM "$collector_pid" 2>/dev/null || true
  wait "$collector_pid" 2>/dev/null || true
  collector_pid=""
}
