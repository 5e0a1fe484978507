#!/usr/bin/env bash
# The pacing of the real postsift.exe under wine: a scan of a board of HEADERS headers (default
# 300, in 3 bases, nothing to delete) timed against the sum of its fixed waits, 2000 ms plus
# 10 ms a header. Wine's own start is timed apart (`postsift.exe --version`) and taken off.
# Both run on a pseudo-terminal (script), where wine gives the exe a console: only a run on a
# console makes the screen's waits; one writing to a file makes none. Fails when the run is
# more than 1 % over its waits.
#
#   bench/wine_pacing.sh [HEADERS]     after `make windows` and `make bench` (the board tool)
set -euo pipefail
headers=${1:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${POSTSIFT_EXE:-$root/build-windows/postsift.exe}
board_tool=$root/build-bench/postsift_bench_board
command -v script >/dev/null || { echo "wine_pacing: no script (util-linux)" >&2; exit 2; }
for need in "$exe" "$board_tool"; do
  [ -x "$need" ] || { echo "wine_pacing: $need is missing (make windows; make bench)" >&2; exit 2; }
done
wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine) || { echo "wine_pacing: no wine" >&2; exit 2; }
export WINEDEBUG=-all WINEPREFIX=$root/build-windows/wine-prefix
mkdir -p "$(dirname "$WINEPREFIX")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The board's paths are absolute Linux paths: from a current directory outside the prefix
# (drive Z:, the Linux root), wine finds them as they are.
mandated=$("$board_tool" "$work" "$headers" 3 0 | sed -n 's/^mandated_ms=//p')

now_ms() { date +%s%3N; }
# Runs the exe with these arguments in the board's folder, on a pseudo-terminal; what it showed
# goes to $work/screen.
on_console() {
  local words
  printf -v words '%q ' "$wine" "$exe" "$@"
  (cd "$work" && script -qec "$words" /dev/null </dev/null >"$work/screen" 2>&1)
}
on_console --version || true  # the prefix made, wineserver running
best_start=""
for _ in 1 2 3; do
  t0=$(now_ms); on_console --version; t1=$(now_ms)
  s=$((t1 - t0)); { [ -z "$best_start" ] || [ "$s" -lt "$best_start" ]; } && best_start=$s
done
runs=()
for _ in 1 2 3; do
  t0=$(now_ms)
  on_console || { echo "wine_pacing: the run failed:" >&2; cat -v "$work/screen" >&2; exit 1; }
  t1=$(now_ms)
  runs+=($((t1 - t0)))
done
grep -q "Complete" "$work/screen" || { cat -v "$work/screen" >&2; exit 1; }
best=$(printf '%s\n' "${runs[@]}" | sort -n | head -1)
paced=$((best - best_start))
echo "headers=$headers waits_ms=$mandated wine_start_ms=$best_start runs_ms=${runs[*]}"
over=$((paced - mandated))
echo "paced_ms=$paced over_waits_ms=$over per_header_us=$((over * 1000 / headers))"
percent=$(awk -v o="$over" -v m="$mandated" 'BEGIN { printf "%+.2f", 100 * o / m }')
if [ $((over * 100)) -gt "$mandated" ]; then
  echo "wine_pacing: $percent % over the waits (target at most +1 %): MISSED"
  exit 1
fi
echo "wine_pacing: $percent % over the waits (target at most +1 %): ok"
