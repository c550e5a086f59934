#!/usr/bin/env bash
# The "All Events" download against a bare client, offscreen and then on a real X server (Xvfb)
# with the main window shown. Usage: bash bench/download.sh [runs]   (default 5)
source "$(dirname "$0")/common.sh"
bench_build event_download_bench
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$build/bench/event_download_bench" "${1:-5}"
bench_start_x
echo "== Xvfb"
QT_QPA_PLATFORM=xcb "$build/bench/event_download_bench" "${1:-5}"
