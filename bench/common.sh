# Shared by the benchmark scripts (sourced): builds an optimised tree without sanitizers outside
# the checkout's source folders, gives the run a private settings and runtime folder with its own
# Postwick2 registered, and starts a real X server (Xvfb) for the figures on a display.
# KEYWARD_BENCH_BUILD names the build folder (default: the user's cache), KEYWARD_BENCH_JOBS the
# build's job count (default: the machine's processors).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KEYWARD_BENCH_BUILD:-${XDG_CACHE_HOME:-$HOME/.cache}/keyward-bench/$(basename "$top")}
jobs=${KEYWARD_BENCH_JOBS:-$(nproc)}

bench_build() {
  # The private folders come first, so nothing the build or the run does reaches the user's
  # own settings or class table.
  bench_home=$(mktemp -d)
  trap 'bench_stop_x; rm -rf "$bench_home"' EXIT
  mkdir -p "$bench_home/config" "$bench_home/runtime"
  chmod 700 "$bench_home/runtime"
  export XDG_CONFIG_HOME="$bench_home/config" XDG_RUNTIME_DIR="$bench_home/runtime"
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKEYWARD_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j"$jobs" --target Postwick2 regsvr "$@" >/dev/null
  "$build/program/regsvr" /s "$build/program/Postwick2.so"
}

# Starts Xvfb on a free display (KEYWARD_BENCH_DISPLAY, a number, picks it) and exports DISPLAY.
xvfb_pid=""
bench_start_x() {
  local n=${KEYWARD_BENCH_DISPLAY:-90}
  [ -n "${KEYWARD_BENCH_DISPLAY:-}" ] || while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  export DISPLAY=":$n"
}

bench_stop_x() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  xvfb_pid=""
}
