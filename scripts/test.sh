#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test offscreen.
#   scripts/test.sh           the Debug build; then proves that the Release configuration compiles
#                             (scripts/check-release.sh), as CI runs it
#   scripts/test.sh --asan    with AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/test.sh -R NAME   only the tests whose name matches
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

config=debug
ctest_args=()
while (($#)); do
  case "$1" in
    --asan) config=asan ;;
    *) ctest_args+=("$1") ;;
  esac
  shift
done

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$config"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$root/build/$config"
# A session bus of their own: the desktop-notification tests talk to a stand-in of the desktop's
# notification server, which must not meet the real one.
bus=()
if command -v dbus-run-session >/dev/null; then
  bus=(dbus-run-session --)
fi
status=0
"${bus[@]}" ctest --output-on-failure -j"${TALVIO_JOBS:-$(nproc)}" "${ctest_args[@]}" || status=$?
# The whole run checks the other configuration too: a Release-only compile error fails it.
if [[ "$config" == debug && ${#ctest_args[@]} -eq 0 ]]; then
  "$root/scripts/check-release.sh" || status=1
fi
exit "$status"
