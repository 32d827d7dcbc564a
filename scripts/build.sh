#!/usr/bin/env bash
# Configures and builds one configuration of Talvio.
#   scripts/build.sh [debug|release|asan]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
config="${1:-debug}"

case "$config" in
  debug) args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DTALVIO_SANITIZE=ON) ;;
  *) echo "usage: $0 [debug|release|asan]" >&2; exit 2 ;;
esac

# TALVIO_PCH=OFF builds without the precompiled header, so several checkouts share ccache;
# TALVIO_UNITY=OFF compiles every source on its own.
options=(-DTALVIO_PCH="${TALVIO_PCH:-ON}" -DTALVIO_UNITY="${TALVIO_UNITY:-ON}")
args+=("${options[@]}")

# TALVIO_BUILD_DIR builds elsewhere than build/<config> (scripts/build-cost.sh builds in a temporary one).
build="${TALVIO_BUILD_DIR:-$root/build/$config}"
configured() {
  local option
  for option in "${options[@]}"; do
    option="${option#-D}"
    grep -q "^${option%%=*}:BOOL=${option#*=}$" "$build/CMakeCache.txt" || return 1
  done
}
if [[ ! -f "$build/build.ninja" ]] || ! configured; then
  cmake -S "$root" -B "$build" -G Ninja "${args[@]}" >/dev/null
fi
# TALVIO_JOBS limits parallel jobs on a shared machine.
cmake --build "$build" -- -j"${TALVIO_JOBS:-$(nproc)}"
