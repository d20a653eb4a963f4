#!/bin/sh
# Writes the seeds of fuzz_engine_scene: the scene descriptions of the games under games/, a
# scene with every kind of field, and scenes at the nesting limits (100 objects inside one
# another; arrays 256 deep in a field), so that the fuzzer's inputs grow long enough to cross
# them.
# Usage: fuzz/engine/make_scene_seeds.sh [out-folder]   (default: the fuzzer's corpus folder)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-"$here/../corpus/fuzz_engine_scene"}
mkdir -p "$out"

for scene in "$root"/games/*/Scenes/*.scene.json; do
    [ -f "$scene" ] || continue
    game=$(basename "$(dirname "$(dirname "$scene")")")
    cp "$scene" "$out/${game}_$(basename "$scene" .scene.json).json"
done

printf '%s' '{"objects": [{"name": "Board", "id": "board", "active": true,
 "transform": {"position": [1, 2, 0], "euler": [0, 0, 90], "scale": {"x": 1, "y": 1, "z": 1}},
 "components": [{"type": "Fuzz.Probe", "enabled": false, "fields": {"count": 3, "label": "seat",
   "offset": [0, 1, 0], "peers": [{"ref": "board"}, {"ref": "seat"}], "target": {"ref": "seat"}}}],
 "children": [{"name": "Seat", "id": "seat", "components": [{"type": "Fuzz.Probe"}]}]},
 {"name": "Light", "transform": {"rotation": [0, 0, 0, 1]}}]}' >"$out/fields.json"

# repeat <text> <times>
repeat() {
    i=0
    while [ "$i" -lt "$2" ]; do
        printf '%s' "$1"
        i=$((i + 1))
    done
}

{
    printf '{"objects": ['
    repeat '{"name": "n", "children": [' 99
    printf '{"name": "leaf"}'
    repeat ']}' 99
    printf ']}'
} >"$out/objects_100_deep.json"

{
    printf '{"objects": [{"name": "a", "components": [{"type": "Fuzz.Probe", "fields": {"peers": '
    repeat '[' 250
    repeat ']' 250
    printf '}}]}]}'
} >"$out/arrays_deep.json"
