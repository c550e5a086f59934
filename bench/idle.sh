#!/usr/bin/env bash
# Idle cost of Keyward logged in and connected to a fake panel, beside a bare Qt program with
# the same window size and timers in the same period, offscreen and then on Xvfb.
# Usage: bash bench/idle.sh [seconds [user records]]   (default 20 s, no user records)
source "$(dirname "$0")/common.sh"
bench_build idle_bench
echo "== offscreen"
QT_QPA_PLATFORM=offscreen "$build/bench/idle_bench" "${1:-20}" "${2:-0}" || true
bench_start_x
echo "== Xvfb"
QT_QPA_PLATFORM=xcb "$build/bench/idle_bench" "${1:-20}" "${2:-0}"
