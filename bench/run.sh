#!/usr/bin/env bash
# Builds the benchmarks in a Release build and runs them all, then times the download against
# curl. The figures go to standard output; medians of five runs where Google Benchmark runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANSCOUT_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ini_bench ini_memory lsc_store_probe_bench lsc_scan_bench net_bench \
  net_fetch lsc_window_bench freshen

median=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
for program in ini_bench lsc_store_probe_bench lsc_scan_bench net_bench; do
  echo "== $program"
  "$build/bin/$program" "${median[@]}" 2>/dev/null | grep -E "median|^Benchmark"
done
echo "== INI memory on a 100 MB file"
sh "$root/bench/ini/memory.sh" "$build/bin/ini_memory" 100
cmake --build "$build" --target lsc
sh "$root/bench/ini/lsc_memory.sh" "$build/bin/lsc" 100
echo "== scan speed against references"
cmake --build "$build" --target lsc_read_and_stat lsc_hello lsc_speed_bench
bash "$root/bench/lsc/scan_speed.sh" "$build"
echo "== the start-up echo against a silent name server"
cmake --build "$build" --target lsc_real_maker
bash "$root/bench/lsc/startup_echo.sh" "$build"
echo "== download against curl"
sh "$root/bench/net/download_vs_curl.sh" "$build/bin/net_fetch" 10
echo "== lsc window: start-up and resident memory"
"$root/bench/lsc_app/startup_and_memory.sh" "$build"
echo "== silent freshen check against curl"
python3 "$root/bench/freshen/silent_check_vs_curl.py" "$build/bin/freshen"
