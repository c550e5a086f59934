#!/usr/bin/env bash
# Builds Keyward and starts it on the default site database of build/program
# (build/program/databases/Default.mdb, first login quilt / quilt).
# KEYWARD_JOBS sets the build's job count (default: the machine's cores, at most four).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
bash "$top/scripts/install-deps.sh"
# A plain build: the Postwick2 it registers below is loaded by the user's every Keyward, and a
# sanitizer library kills a program built without them.
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q '^KEYWARD_SANITIZE:BOOL=OFF$' "$build/CMakeCache.txt"; then
  cmake -S "$top" -B "$build" -G Ninja -DKEYWARD_SANITIZE=OFF >/dev/null
fi
# Only what the program folder needs: Keyward (which lays out databases/ and plugins/), the
# messaging component it loads and its registration tool, and the updater once it exists.
targets=(Keyward Postwick2 regsvr)
if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^update:'; then
  targets+=(update)
fi
jobs=${KEYWARD_JOBS:-$(nproc)}
if [ -z "${KEYWARD_JOBS:-}" ] && [ "$jobs" -gt 4 ]; then jobs=4; fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# Registers this build's Postwick2 in the user's class table ($XDG_CONFIG_HOME/Keyward/Classes.ini),
# so Keyward finds it by its class id. Without it Keyward runs without messaging (and logs why).
"$build/program/regsvr" /s "$build/program/Postwick2.so" ||
  echo "start.sh: Postwick2 could not be registered; Keyward runs without messaging" >&2
cd "$build/program"
exec ./Keyward "$@"
