#!/usr/bin/env bash
# Start-up side by side, in one run on one X server: the time from start to the first visible
# window and the resident memory once the window has settled (Talvio on its sign-in screen), of
# Talvio and of a bare Qt window holding one label; prints every run, the medians and the ratios.
#   scripts/bench-startup.sh [RUNS]     RUNS starts of each, alternating (5 unless told)
# Builds build/debug (TALVIO_BUILD_DIR elsewhere) with the benchmarks; without a display it starts
# its own Xvfb. TALVIO_BENCH_SETTLE_S: seconds between the first window and the memory reading (4);
# TALVIO_BENCH_PROGRAM: another build of the program to measure (an older one, to compare).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-5}"
settle="${TALVIO_BENCH_SETTLE_S:-4}"
build="${TALVIO_BUILD_DIR:-$root/build/debug}"

if [[ ! -f "$build/build.ninja" ]] || ! grep -q '^TALVIO_BUILD_BENCHMARKS:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" -G Ninja -DTALVIO_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" --target Talvio talvio_web_engine talvio-bench-bare-window -- -j"${TALVIO_JOBS:-$(nproc)}" >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/talvio-bench-startup.XXXXXX")"
xvfb=""
cleanup() {
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [[ -z "${DISPLAY:-}" ]]; then
  display=90
  while [[ -e "/tmp/.X$display-lock" || -e "/tmp/.X11-unix/X$display" ]]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$display"
  for _ in $(seq 100); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.05; done
fi

# A signed-out user of its own (the sign-in screen), no instance of another run to hand over to.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# One start: prints "<first window ms> <resident kB>".
measure() {
  local log="$work/log.$RANDOM" pid ms="" rss
  # Made before the start: on a busy machine the program's shell may not have opened it yet when
  # it is first read.
  : >"$log"
  TALVIO_STARTUP_PROBE="$(date +%s%N)" "$@" >/dev/null 2>"$log" &
  pid=$!
  for _ in $(seq 600); do
    ms="$(awk '$1 == "first-window-ms" { print $2 }' "$log")"
    [[ -n "$ms" ]] && break
    sleep 0.05
  done
  [[ -n "$ms" ]] || { kill "$pid"; echo "no window from $1" >&2; exit 1; }
  sleep "$settle"
  rss="$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$pid/status")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$ms $rss"
}

bare="$build/bench/talvio-bench-bare-window"
talvio="${TALVIO_BENCH_PROGRAM:-$build/host/talvio}"
: >"$work/bare" && : >"$work/talvio"
# A first start of each warms the file cache; it is not counted.
measure "$bare" >/dev/null && measure "$talvio" >/dev/null
printf "%-4s  %-28s  %-28s\n" run "bare Qt window" "Talvio"
for i in $(seq "$runs"); do
  read -r bms brss <<<"$(measure "$bare")"
  read -r tms trss <<<"$(measure "$talvio")"
  echo "$bms $brss" >>"$work/bare"
  echo "$tms $trss" >>"$work/talvio"
  printf "%-4s  %8.1f ms  %7.1f MB      %8.1f ms  %7.1f MB\n" "$i" "$bms" "$(bc -l <<<"$brss / 1024")" "$tms" \
    "$(bc -l <<<"$trss / 1024")"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bms="$(cut -d' ' -f1 "$work/bare" | median)"
tms="$(cut -d' ' -f1 "$work/talvio" | median)"
brss="$(cut -d' ' -f2 "$work/bare" | median)"
trss="$(cut -d' ' -f2 "$work/talvio" | median)"
echo
printf "median first window: bare %.1f ms, Talvio %.1f ms: %.2f x\n" "$bms" "$tms" "$(bc -l <<<"$tms / $bms")"
printf "median resident memory: bare %.1f MB, Talvio %.1f MB (sign-in screen): %.2f x\n" \
  "$(bc -l <<<"$brss / 1024")" "$(bc -l <<<"$trss / 1024")" "$(bc -l <<<"$trss / $brss")"
