#!/usr/bin/env bash
# Idle cost of Keyward logged in and connected to a fake panel: builds an optimised tree without
# sanitizers in build-bench/ and runs build-bench/bench/idle_bench (seconds, default 20; user records, default 0), with its
# own Postwick2 registered in a private settings folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYWARD_SANITIZE=OFF >/dev/null
cmake --build "$build" -j4 --target idle_bench Postwick2 regsvr
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
"$build/program/regsvr" /s "$build/program/Postwick2.so"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/idle_bench" "${1:-20}" "${2:-0}"
