#!/usr/bin/env bash
# Idle cost of Keyward logged in and connected to a fake panel: builds an optimised tree without
# sanitizers in build-bench/ and runs build-bench/bench/idle_bench (seconds, default 20).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYWARD_SANITIZE=OFF >/dev/null
cmake --build "$build" -j4 --target idle_bench Postwick2
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/idle_bench" "${1:-20}"
