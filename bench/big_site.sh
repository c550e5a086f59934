#!/usr/bin/env bash
# A site of 10000 people through the real main window, shown on Xvfb: "Show All", each key of a
# 9-key search, one save, and the peak memory. Usage: bash bench/big_site.sh [runs [people]]
source "$(dirname "$0")/common.sh"
bench_build big_site_bench
bench_start_x
QT_QPA_PLATFORM=xcb "$build/bench/big_site_bench" "${1:-5}" "${2:-10000}"
