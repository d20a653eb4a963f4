#!/usr/bin/env bash
# Start-up of the client with --fast, from launch to the entry script's line ("DevUder started"),
# against its floor: a bare LuaJIT process running the same entry script (the hall's calls stubbed)
# to the same line. The two run in alternation; each pair gives one ratio, and the median ratio and
# its range are printed with each side's median time.
#   bench/app/startup.sh            11 pairs, against the optimised build in build/release
#   HALL_STARTUP_RUNS=31 bench/app/startup.sh
# With HALL_BENCH_JSON set, the ratio is also written there in Google Benchmark's JSON shape
# (scripts/bench reads it): name, label ("floor: ..."), ratio, ratio_min, ratio_max, goal.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${HALL_BENCH_BUILD:-$root/build/release}"
runs="${HALL_STARTUP_RUNS:-11}"
line="DevUder started"
goal=4

if [ ! -f "$build/build.ninja" ]; then
  (cd "$root" && cmake --preset release >/dev/null)
fi
cmake --build "$build" --target hall_client devuder_bundle tracking_collector -j "${HALL_JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d)
. "$root/scripts/lib/collector.sh"
cleanup() {
  stop_collector
  rm -rf "$work"
}
trap cleanup EXIT

# The client tracks to a local collector, as it does in scripts/run.
if ! start_collector "$build/tools/collector/tracking_collector" "$work/collector.log"; then
  echo "startup: the tracking collector did not start: $collector_why" >&2
  exit 1
fi
port=$collector_port

cat >"$work/floor.lua" <<LUA
local noop = function() end
local listeners = {}
Kaltrin = {
  Messenger = {
    AddListener = function(name, f) listeners[name] = f end,
    Broadcast = function(name, arg) local f = listeners[name]; if f then f(arg) end end,
    RemoveListener = function(name) listeners[name] = nil end,
  },
  HallLogicApi = { BgMusicVolume = 1, EffectVolume = 1 },
  PathManager = { GetBuiltinLuaDirForGame = function(game) return "Games/" .. game .. "/Lua/" end },
  LuaDebug = { Log = function(text) io.write(text, "\n"); io.flush() end },
}
local Game = dofile("$root/games/devuder/lua_main.lua")
Game.Start()
LUA

# Microseconds from launch until the line appears on the command's output.
until_line() {
  local t0=$EPOCHREALTIME t1=""
  while IFS= read -r out; do
    if [[ $out == *"$line"* ]]; then
      t1=$EPOCHREALTIME
      break
    fi
  done < <("$@" 2>&1)
  wait $! 2>/dev/null || true
  [ -n "$t1" ] || { echo "startup: \"$line\" never came from $1" >&2; exit 1; }
  echo $(( ${t1/./} - ${t0/./} ))
}

client=("$build/app/hall_client" --data-dir "$build/run/data" --resource-dir "$build/run/resources"
        --tracking-host 127.0.0.1 --tracking-port "$port" --fast --seconds 1)
floor=(luajit "$work/floor.lua")

ratios=() clients=() floors=()
for i in $(seq 1 "$runs"); do
  if (( i % 2 )); then
    c=$(until_line "${client[@]}"); f=$(until_line "${floor[@]}")
  else
    f=$(until_line "${floor[@]}"); c=$(until_line "${client[@]}")
  fi
  clients+=("$c") floors+=("$f")
  ratios+=("$(awk -v c="$c" -v f="$f" 'BEGIN { printf "%.3f", c / f }')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
printf 'startup --fast to "%s": client %s us, bare luajit %s us (medians of %s interleaved runs)\n' \
  "$line" "$(median "${clients[@]}")" "$(median "${floors[@]}")" "$runs"
printf 'ratio=%s ratio_min=%s ratio_max=%s\n' "$(median "${ratios[@]}")" "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")"
if [ -n "${HALL_BENCH_JSON:-}" ]; then
  printf '{"benchmarks":[{"name":"startup_fast","run_name":"startup_fast","run_type":"iteration","label":"%s","ratio":%s,"ratio_min":%s,"ratio_max":%s,"goal":%s,"client_us":%s,"floor_us":%s}]}\n' \
    "floor: a bare LuaJIT running the same entry script to the same line" \
    "$(median "${ratios[@]}")" "$(head -1 <<<"$sorted")" "$(tail -1 <<<"$sorted")" "$goal" \
    "$(median "${clients[@]}")" "$(median "${floors[@]}")" >"$HALL_BENCH_JSON"
fi
