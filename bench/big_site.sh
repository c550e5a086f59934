#!/usr/bin/env bash
# Big sites through the real main window, shown on Xvfb: "Show All", each key of a 9-key search,
# one save and the peak memory at each size (default 1000, 10000 and 50000 people), then the
# growth of each figure from one size to the next. Targets: 10000 people Show All <= 40 ms and
# one search key <= 30 ms (median), the 10000 -> 50000 step of Show All <= 5.5x (linear plus
# noise), at most 100 MB resident at 50000.
# Usage: bash bench/big_site.sh [runs [people ...]]
source "$(dirname "$0")/common.sh"
bench_build big_site_bench
bench_start_x
runs=${1:-5}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 50000)
summary=()
for n in "${sizes[@]}"; do
  echo "== $n people"
  out=$(QT_QPA_PLATFORM=xcb "$build/bench/big_site_bench" "$runs" "$n")
  echo "$out" | grep -v '^summary '
  summary+=("$(echo "$out" | grep '^summary ')")
done
echo "== growth (median of each figure, this size / the one before)"
printf '%s\n' "${summary[@]}" | awk '
  { n[NR] = $2; show[NR] = $3; key[NR] = $4; save[NR] = $5; rss[NR] = $6 }
  END {
    for (i = 1; i <= NR; i++) {
      line = sprintf("%6d people: Show All %7.1f ms, one key %7.1f ms, save %7.1f ms, %6.1f MB",
                     n[i], show[i], key[i], save[i], rss[i])
      if (i > 1 && show[i-1] > 0 && key[i-1] > 0)
        line = line sprintf("   x%.1f people: Show All %.2fx, one key %.2fx", n[i] / n[i-1],
                            show[i] / show[i-1], key[i] / key[i-1])
      print line
    }
    print "(targets: 10000 -> 50000 Show All <= 5.5x; 10000 people Show All <= 40 ms, one key <= 30 ms; <= 100 MB at 50000)"
  }'
