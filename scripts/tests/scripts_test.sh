#!/usr/bin/env bash
# The commands' own behaviour, with stand-ins for cmake, ctest and the built programs (so nothing
# is built): what they say, what they refuse, what they pass on, and the status they end with.
#   scripts_test.sh run|test|bench
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
# expect <name> <status wanted> <text wanted in the output, or "">; reads $status and $out.
expect() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, wanted $2; output:"$'\n'"$out"
  [ -z "$3" ] || grep -qF -- "$3" <<<"$out" || fail "$1: no \"$3\" in the output:"$'\n'"$out"
}
run() { status=0; out=$("$@" 2>&1) || status=$?; }

# Stand-ins on PATH: cmake and ctest log their arguments and act as FAKE_* says.
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
echo "cmake $*" >>"$FAKE_LOG"
if [ "$1" = --build ] && [ -n "${FAKE_BUILD_ERROR:-}" ]; then echo "$FAKE_BUILD_ERROR"; exit 1; fi
exit 0
SH
cat >"$work/bin/ctest" <<'SH'
#!/usr/bin/env bash
echo "ctest $*" >>"$FAKE_LOG"
for a in "$@"; do
  if [ "$a" = -N ]; then echo "  Test #1: Suite.${FAKE_TEST_NAME:-Case}"; echo "Total Tests: 1"; exit 0; fi
done
echo "${FAKE_CTEST_LINE:-100% tests passed, 0 tests failed out of 7}"
exit "${FAKE_CTEST_STATUS:-0}"
SH
chmod +x "$work/bin/cmake" "$work/bin/ctest"
export PATH="$work/bin:$PATH" FAKE_LOG="$work/calls.log"
: >"$FAKE_LOG"

case_run() {
  local b="$work/build"
  mkdir -p "$b/tools/collector" "$b/app"
  touch "$b/build.ninja"
  export HALL_RUN_BUILD="$b"
  # A collector that names its port and waits, and a client that prints its arguments.
  cat >"$b/tools/collector/tracking_collector" <<'SH'
#!/usr/bin/env bash
if [ -n "${FAKE_COLLECTOR_ERROR:-}" ]; then echo "$FAKE_COLLECTOR_ERROR" >&2; exit 1; fi
echo "collector: listening on 127.0.0.1:4242 mode=normal"
exec sleep 30
SH
  cat >"$b/app/hall_client" <<'SH'
#!/usr/bin/env bash
echo "client args: $*"
exit "${FAKE_CLIENT_STATUS:-0}"
SH
  chmod +x "$b/tools/collector/tracking_collector" "$b/app/hall_client"

  : >"$FAKE_LOG"
  run bash "$root/scripts/run" --help
  expect "run --help" 0 "usage: scripts/run"
  [ ! -s "$FAKE_LOG" ] || fail "run --help built something: $(cat "$FAKE_LOG")"

  FAKE_BUILD_ERROR="app/main.cpp:3:1: error: expected ';' before '}' token" run bash "$root/scripts/run"
  expect "a failed build" 1 "app/main.cpp:3:1: error: expected ';'"
  grep -qF "building the client" <<<"$out" || fail "a failed build: it never said it was building"
  grep -qF "scripts/run: the build failed" <<<"$out" || fail "a failed build: no closing line:"$'\n'"$out"

  FAKE_COLLECTOR_ERROR="tracking_collector: bind: Address already in use" run bash "$root/scripts/run"
  expect "a collector that does not start" 1 "tracking_collector: bind: Address already in use"
  grep -qF "the tracking collector did not start" <<<"$out" || fail "collector: no closing line:"$'\n'"$out"
  grep -qF "client args" <<<"$out" && fail "collector: the client ran without a collector"

  local args
  for args in "--fast --seconds 30" "-- --fast --seconds 30"; do
    # shellcheck disable=SC2086
    run bash "$root/scripts/run" $args
    expect "run $args" 0 "--tracking-port 4242 --seconds 3 --fast --seconds 30"
  done

  FAKE_CLIENT_STATUS=2 run bash "$root/scripts/run" --no-such-option
  expect "a refused client option" 2 "\"scripts/run -- --help\" lists them"
  FAKE_CLIENT_STATUS=11 run bash "$root/scripts/run"
  expect "the client's status" 11 ""
}

case_test() {
  run bash "$root/scripts/deps" --help
  expect "deps --help" 0 "usage: scripts/deps"
  run bash "$root/scripts/deps" --yes
  expect "deps with an argument" 2 "it takes no arguments"
  : >"$FAKE_LOG"
  run bash "$root/scripts/test" --help
  expect "test --help" 0 "usage: scripts/test"
  [ ! -s "$FAKE_LOG" ] || fail "test --help ran something: $(cat "$FAKE_LOG")"
  run bash "$root/scripts/test" --fast
  expect "an unknown option" 2 "unknown option \"--fast\" (scripts/test --help"
  run bash "$root/scripts/test" dev release
  expect "an unknown preset" 2 "unknown preset \"release\""
  run bash "$root/scripts/test" -j 0
  expect "a bad jobs setting" 2 "positive number"
  [ ! -s "$FAKE_LOG" ] || fail "a refused command ran something: $(cat "$FAKE_LOG")"

  run bash "$root/scripts/test" --jobs 2 dev tsan
  expect "two presets" 0 "total: 14 passed, 0 failed"
  grep -qE '^dev +7 +0 ' <<<"$out" || fail "two presets: no dev row:"$'\n'"$out"
  grep -qE '^tsan +7 +0 ' <<<"$out" || fail "two presets: no tsan row:"$'\n'"$out"
  grep -qE '^asan' <<<"$out" && fail "two presets: asan ran"
  grep -q -- "--build --preset dev -j 2" "$FAKE_LOG" || fail "the jobs setting did not reach the build"
  grep -q -- "--preset dev -j 2" <(grep '^ctest' "$FAKE_LOG") || fail "the jobs setting did not reach ctest"

  FAKE_CTEST_LINE="90% tests passed, 1 tests failed out of 10" FAKE_CTEST_STATUS=8 run bash "$root/scripts/test" dev
  expect "a failing test" 1 "total: 9 passed, 1 failed"
  FAKE_BUILD_ERROR="x.cpp:1:1: error: boom" run bash "$root/scripts/test" dev
  expect "a failing build" 1 "build failed"
  FAKE_TEST_NAME="Values/T.Case/0 # GetParam() = 8-byte object <10-20 30-40 00-00 00-00>" run bash "$root/scripts/test" dev
  expect "a test name with a value's bytes" 1 "test names carry a value's bytes"
}

case_bench() {
  run bash "$root/scripts/bench" --benchmark_filter=x --repeat
  expect "bench: an unknown option" 2 "unknown option \"--repeat\""
  run bash "$root/scripts/bench" --benchmark_out=x.json
  expect "bench: its own output option" 2 "set by scripts/bench itself"
  run bash "$root/scripts/bench" --help
  expect "bench --help" 0 "peer"

  # The table: every ratio of every file, a baseline's kind, the goal met or missed.
  local r="$work/results"
  mkdir -p "$r"
  cat >"$r/bench_a.json" <<'JSON'
{"context": {}, "benchmarks": [
  {"name": "BM_Decode", "run_name": "BM_Decode", "run_type": "iteration", "label": "peer: a hand-written decoder",
   "ratio": 1.4, "ratio_min": 1.2, "ratio_max": 1.9, "goal": 2},
  {"name": "BM_Plain", "run_name": "BM_Plain", "run_type": "iteration", "real_time": 5},
  {"name": "BM_Outline", "run_name": "BM_Outline", "run_type": "iteration", "label": "floor: memcpy of the vertices",
   "ratio": 6.5, "ratio_min": 6.1, "ratio_max": 7.0, "goal": 4}]}
JSON
  cat >"$r/startup.json" <<'JSON'
{"benchmarks":[{"name":"startup_fast","label":"floor: a bare LuaJIT","ratio":3.1,"ratio_min":2.9,"ratio_max":3.5,"goal":4}]}
JSON
  run python3 "$root/scripts/lib/bench_table.py" "$r"
  expect "bench table" 0 "3 ratios: 2 within their goal, 1 missed, 0 without a goal"
  grep -qE '^bench_a/BM_Decode +1\.40 +1\.20-1\.90 +2\.00 +met +peer +a hand-written decoder$' <<<"$out" ||
    fail "bench table: the peer row:"$'\n'"$out"
  grep -qE '^bench_a/BM_Outline +6\.50 +6\.10-7\.00 +4\.00 +MISSED +floor +memcpy of the vertices$' <<<"$out" ||
    fail "bench table: the floor row:"$'\n'"$out"
  grep -qE '^startup/startup_fast +3\.10 .* met +floor' <<<"$out" || fail "bench table: the script's row:"$'\n'"$out"
  grep -q BM_Plain <<<"$out" && fail "bench table: a benchmark without a ratio has a row"
  run python3 "$root/scripts/lib/bench_table.py" "$work/none"
  expect "bench table without results" 1 "no benchmark results"
  echo '{"benchmarks": [' >"$r/broken.json"
  run python3 "$root/scripts/lib/bench_table.py" "$r"
  expect "bench table with a broken file" 1 "cannot read broken.json"
}

"case_$1"
[ "$fails" -eq 0 ] || { echo "$fails failed checks"; exit 1; }
echo "scripts $1: every check held"
