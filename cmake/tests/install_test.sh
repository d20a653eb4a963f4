#!/usr/bin/env bash
# Installs the build into a fresh prefix, then configures, builds and runs a small outside
# project against the installed package (find_package(hall_core)).
#   install_test.sh <build dir> <expected version>
set -euo pipefail
build=$1 version=$2
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
  { cat "$work/install.log"; echo "install_test: cmake --install failed"; exit 1; }
for f in lib/cmake/hall_core/hall_core-config.cmake include/engine/Engine.h lib/libhall_exports.a bin/hall_client; do
  [ -e "$work/prefix/$f" ] || { echo "install_test: $f was not installed"; exit 1; }
done
cmake -S "$here/outside" -B "$work/outside" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "install_test: the outside project did not configure"; exit 1; }
cmake --build "$work/outside" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "install_test: the outside project did not build"; exit 1; }
out=$("$work/outside/outside")
echo "$out"
[ "$out" = "hall_core $version: Kaltrin.LuaDebug reached" ] ||
  { echo "install_test: expected \"hall_core $version: Kaltrin.LuaDebug reached\""; exit 1; }
