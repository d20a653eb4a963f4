#!/usr/bin/env bash
# The game of docs/games.md, taken from the page itself (each code block after a
# "<!-- file: PATH -->" line), packed, signed and booted in the sample game's place as the page
# says; the run must show the lines the page promises.
#   games_guide_test.sh <hall_bundle> <hall_client> <tracking_collector>
set -euo pipefail
bundle_tool=$1 client=$2 collector=$3
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
guide="$root/docs/games.md"
work=$(mktemp -d)
. "$root/scripts/lib/collector.sh"
cleanup() {
  stop_collector
  rm -rf "$work"
}
trap cleanup EXIT

# The files: the block that follows each marker, up to its closing fence.
awk -v dir="$work/src" '
  /^<!-- file: .* -->$/ { path = $3; next }
  path != "" && /^```/ && !inside { inside = 1; file = dir "/" path; folder = file; sub("/[^/]*$", "", folder);
                                    system("mkdir -p \"" folder "\""); printf "" > file; next }
  inside && /^```$/ { inside = 0; close(file); path = ""; next }
  inside { print >> file }
' "$guide"
for f in bundle.manifest lua_main.lua Scenes/LuaGameScene.scene.json; do
  [ -s "$work/src/hello/$f" ] || { echo "games_guide_test: the page gives no hello/$f"; exit 1; }
done

"$bundle_tool" keygen "$work/keys"
"$bundle_tool" settings "$work/keys" "$work/data/hall.settings"
"$bundle_tool" pack "$work/src/hello" "$work/hello/Games/devuder/game.devuder" "$work/keys/bundle.key"

if ! start_collector "$collector" "$work/collector.log"; then
  cat "$work/collector.log"
  echo "games_guide_test: the collector did not start: $collector_why"
  exit 1
fi
port=$collector_port

status=0
out=$("$client" --data-dir "$work/data" --resource-dir "$work/hello" --tracking-host 127.0.0.1 \
  --tracking-port "$port" --fast --seconds 3 2>&1) || status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "games_guide_test: the client ended with status $status"; exit 1; }

# Every line of the page's expected log, in its order.
expected=$(awk '/^The log then shows/ { on = 1; next } on && /^    / { print substr($0, 5); next } on && NF > 0 { exit }' "$guide")
[ -n "$expected" ] || { echo "games_guide_test: the page shows no expected log"; exit 1; }
rest=$out
while IFS= read -r line; do
  [[ $rest == *"$line"* ]] || { echo "games_guide_test: no \"$line\" (in its order) in the run's log"; exit 1; }
  rest=${rest#*"$line"}
done <<<"$expected"
echo "games_guide_test: the guide's game ran as the page says"
