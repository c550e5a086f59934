#!/usr/bin/env bash
# Builds Keyward and starts it on the default site database of build/program
# (build/program/databases/Default.mdb, first login quilt / quilt).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
bash "$top/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
fi
# Only what the program folder needs: Keyward (which lays out databases/ and plugins/), the
# messaging component it loads, and the updater once it exists.
targets=(Keyward Postwick2)
if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^update:'; then
  targets+=(update)
fi
# As many jobs as the machine has cores, at most four (as .ci/run).
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
cd "$build/program"
exec ./Keyward "$@"
