#!/usr/bin/env bash
# Builds Keyward and starts it on the default site database of build/program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DKEYWARD_TESTS=OFF >/dev/null
cmake --build "$top/build"
cd "$top/build/program"
exec ./Keyward "$@"
