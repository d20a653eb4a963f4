#!/usr/bin/env bash
# The packer refuses a game whose scripts do not compile, naming each file and line, and writes
# nothing; once they compile it packs and signs.
#   pack_test.sh <hall_bundle>
set -euo pipefail
bundle_tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

game="$work/game"
mkdir -p "$game/Lua"
printf 'lua_main.lua\nLua/rules.lua\nLua/broken.lua\nnotes.txt\n' >"$game/bundle.manifest"
printf 'local Game = {}\nfunction Game.Start() end\nreturn Game\n' >"$game/lua_main.lua"
printf 'local Rules = {}\n\nfunction Rules.Score(a)\n  return a +\nend\nreturn Rules\n' >"$game/Lua/rules.lua"
printf 'local t = {\n  x = = 1,\n}\n' >"$game/Lua/broken.lua"
printf 'this is no script: ( = end\n' >"$game/notes.txt"
"$bundle_tool" keygen "$work/keys"

status=0
out=$("$bundle_tool" pack "$game" "$work/out/game.x" "$work/keys/bundle.key" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "status $status for scripts that do not compile"
grep -qF "Lua/rules.lua:5: unexpected symbol near 'end'" <<<"$out" || fail "rules.lua not named with its line: $out"
grep -qF "Lua/broken.lua:2: unexpected symbol near '='" <<<"$out" || fail "broken.lua not named with its line: $out"
grep -qF "2 scripts do not compile; nothing was packed" <<<"$out" || fail "no summary: $out"
grep -qF "notes.txt" <<<"$out" && fail "a text asset was compiled as a script: $out"
[ ! -e "$work/out/game.x" ] && [ ! -e "$work/out/game.x.sig" ] || fail "a bundle or signature was written"

printf 'local t = {\n  x = 1,\n}\nreturn t\n' >"$game/Lua/broken.lua"
printf 'local Rules = {}\nfunction Rules.Score(a)\n  return a + 1\nend\nreturn Rules\n' >"$game/Lua/rules.lua"
"$bundle_tool" pack "$game" "$work/out/game.x" "$work/keys/bundle.key" || fail "a game that compiles was refused"
[ -s "$work/out/game.x" ] && [ -s "$work/out/game.x.sig" ] || fail "no bundle and signature for a game that compiles"

[ "$fails" -eq 0 ] || exit 1
echo "pack_test: every check held"
