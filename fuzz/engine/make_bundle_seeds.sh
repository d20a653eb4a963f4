#!/bin/sh
# Writes the seed bundles of fuzz_engine_bundle: small real archives, one kind of entry each,
# so that the fuzzer starts from real zip structure. Fixed times and no extra fields keep the
# output the same from run to run.
# Usage: fuzz/engine/make_bundle_seeds.sh [out-folder]   (default: the fuzzer's corpus folder)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../corpus/fuzz_engine_bundle"}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# seed <name> <entry> <content> [<entry> <content>]...
seed() {
    name=$1
    shift
    dir="$work/$name"
    mkdir -p "$dir"
    entries=""
    while [ $# -ge 2 ]; do
        mkdir -p "$dir/$(dirname "$1")"
        printf '%s' "$2" >"$dir/$1"
        entries="$entries $1"
        shift 2
    done
    find "$dir" -exec touch -h -d '2020-01-01 00:00:00 UTC' {} +
    rm -f "$out/$name.zip"
    # shellcheck disable=SC2086 # entries are plain relative paths
    (cd "$dir" && TZ=UTC zip -q -X -D "$out/$name.zip" $entries)
}

seed text_asset lua_main.txt 'print("hello from the bundle")'
seed sprite num_3.sprite.json '{"width": 64, "height": 32, "texture": "atlas_num", "name": "num_3"}'
seed template Cell.template.json \
    '{"name": "Cell", "active": true, "transform": {"position": [1, 2, 0], "euler": [0, 0, 90], "scale": [1, 1, 1]}, "children": [{"name": "Label", "id": "label"}, {"name": "Icon", "active": false}]}'
seed scene Scenes/Game.scene.json \
    '{"objects": [{"name": "Board", "id": "board", "children": [{"name": "Seat"}]}, {"name": "Light", "transform": {"rotation": [0, 0, 0, 1]}}]}'
seed nested_folder games/mahjong/lua/rules/score.lua.txt 'return {base = 1, max = 64}' \
    games/mahjong/Art/tile.sprite.json '{"width": 40, "height": 56}'
seed mixed lua/lua_main.txt 'require("rules")' \
    ui/Button.sprite.json '{"width": 120, "height": 48, "texture": "ui"}' \
    Prefabs/Tip.template.json '{"name": "Tip", "children": [{"name": "Text"}]}' \
    Scenes/Hall.scene.json '{"objects": [{"name": "Hall"}]}'
