#!/usr/bin/env bash
# Measures what a clean Debug build and a full test run cost on this machine: configures and builds
# from nothing, without ccache, into a temporary folder (removed at the end), exactly as
# scripts/test.sh builds, then runs every test, and prints wall and CPU minutes (user + system) of
# each part.
#   scripts/build-cost.sh               TALVIO_PCH, TALVIO_UNITY and TALVIO_JOBS as for scripts/build.sh
#   scripts/build-cost.sh --breakdown   also where the build's time went, by target (from ninja's log)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

breakdown=0
while (($#)); do
  case "$1" in
    --breakdown) breakdown=1 ;;
    *) echo "usage: $0 [--breakdown]" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/setup.sh"

build="$(mktemp -d "${TMPDIR:-/tmp}/talvio-build-cost.XXXXXX")"
trap 'rm -rf "$build"' EXIT
times_file="$build/.times"
jobs="${TALVIO_JOBS:-$(nproc)}"
# A cache hit would measure the cache, not the build.
export CCACHE_DISABLE=1

# Runs a command and appends "label wall user sys" (seconds, children included) to the times file.
measure() {
  local label="$1" status=0
  shift
  local TIMEFORMAT="$label %R %U %S"
  { time { "$@" 2>&3 || status=$?; }; } 3>&2 2>>"$times_file"
  return "$status"
}

build_status=0
measure build env TALVIO_BUILD_DIR="$build" TALVIO_JOBS="$jobs" "$root/scripts/build.sh" debug || build_status=$?
test_status=0
if ((build_status == 0)); then
  export QT_QPA_PLATFORM=offscreen
  measure tests ctest --test-dir "$build" --output-on-failure -j"$jobs" || test_status=$?
fi

echo
echo "Clean Debug build (TALVIO_PCH=${TALVIO_PCH:-ON}, TALVIO_UNITY=${TALVIO_UNITY:-ON}, $jobs jobs)" \
  "and tests on $(nproc) cores:"
awk '{ printf "  %-6s wall %6.1f min   CPU %6.1f min (user %.1f, sys %.1f)\n", $1, $2 / 60, ($3 + $4) / 60, $3 / 60, $4 / 60
       w += $2; c += $3 + $4 }
     END { printf "  %-6s wall %6.1f min   CPU %6.1f min\n", "total", w / 60, c / 60 }' "$times_file"

if ((breakdown)) && [[ -f "$build/.ninja_log" ]]; then
  # Ninja logs how long each step ran; on a busy machine that is more than its CPU time, so each
  # target's share of the logged time is applied to the build's measured CPU time.
  build_cpu="$(awk '$1 == "build" { print $3 + $4 }' "$times_file")"
  echo
  echo "Where the build's CPU time went, by target (shares of the step times in ninja's log):"
  awk 'NR > 1 && !seen[$1 " " $2 " " $5]++ {
         out = $4; key = "other (moc, rcc, configure)"
         if (out ~ /\.o$/) {
           target = out; sub(/\.dir\/.*/, "", target); sub(/.*CMakeFiles\//, "", target); sub(/^tst_.*/, "tst_*", target)
           key = "compile " target (out ~ /_autogen\/mocs_compilation/ ? " (moc units)" : "")
         } else if (out !~ /(_autogen|\/CMakeFiles\/|\.cpp$|\.h$)/) {
           key = out ~ /^tests\// ? "link tests/*" : "link " out
         }
         sum[key] += $2 - $1; count[key]++; total += $2 - $1
       }
       END { for (k in sum) printf "  %6.1f min  %5.1f%%  %4d steps  %s\n", cpu / 60 * sum[k] / total, 100 * sum[k] / total, count[k], k }' \
    cpu="$build_cpu" "$build/.ninja_log" |
    sort -rn | awk '{ if (NR <= 20) print; else { rest += $1; share += $3 } } END { if (rest) printf "  %6.1f min  %5.1f%%              the rest\n", rest, share }'
fi

((build_status == 0)) || exit "$build_status"
exit "$test_status"
