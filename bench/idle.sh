#!/usr/bin/env bash
# Idle cost of Keyward logged in and connected to a fake panel, beside a bare Qt program with
# the same window size and timers (empty handlers) in the same period, offscreen and then on
# Xvfb: the median CPU ratio over the rounds, the share of a core, the read/write system calls
# and wake-ups per second of both, and from one more timed round the CPU time of each timer's
# tick in both. Both programs (and the fake panel) run on one processor, so they see the same
# caches and neighbours (KEYWARD_BENCH_CPU picks it, default the last one).
# Targets: <= 1.10x median, <= 0.5 % of a core.
# Usage: bash bench/idle.sh [seconds [user records [rounds]]]   (default 10 s, none, 5 rounds)
source "$(dirname "$0")/common.sh"
bench_build idle_bench
cpu=${KEYWARD_BENCH_CPU:-$(($(nproc) - 1))}
echo "== offscreen"
QT_QPA_PLATFORM=offscreen taskset -c "$cpu" "$build/bench/idle_bench" "${1:-10}" "${2:-0}" "${3:-5}" || true
bench_start_x
echo "== Xvfb"
QT_QPA_PLATFORM=xcb taskset -c "$cpu" "$build/bench/idle_bench" "${1:-10}" "${2:-0}" "${3:-5}"
