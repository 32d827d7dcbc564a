#!/usr/bin/env bash
# Installs what building, testing and running Talvio needs on Debian 12. Idempotent and
# non-interactive: on a ready machine it checks and returns in seconds.
set -euo pipefail

packages=(
  # build (python3 runs the folder-layer check among the tests)
  build-essential cmake ninja-build ccache pkg-config python3 lld
  # Qt and libraries
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-wayland libgl-dev
  qcoro-qt6-dev qt6-websockets-dev qt6-networkauth-dev qt6-httpserver-dev
  qt6-multimedia-dev qt6-webengine-dev qt6-webchannel-dev qt6-charts-dev qt6-svg-dev
  qt6-positioning-dev libqt6positioning6-plugins
  # WebP pictures (JPEG, PNG and GIF come with Qt itself)
  qt6-image-formats-plugins
  libqt6sql6-sqlite qtkeychain-qt6-dev nlohmann-json3-dev libssl-dev
  librlottie-dev libphonenumber-dev libbenchmark-dev zlib1g-dev
  # codecs for QtMultimedia
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  # headless runs, desktop services, font fallback (and flags and emoji)
  xvfb xauth dbus fontconfig fonts-dejavu-core fonts-noto-color-emoji
  # the language picker's native names: Chinese, Japanese and Korean; Devanagari (DejaVu draws
  # the Latin, Cyrillic and Arabic ones)
  fonts-noto-cjk fonts-noto-ui-core
  # the talvio: link handler of the development build
  xdg-utils
)
# The meeting SDK is bundled from npm at build time. Debian's nodejs (18) comes without npm; a
# Node.js from elsewhere usually brings its own, which is kept.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

# One query for the whole list keeps a run on a ready machine short.
installed=" $(dpkg-query -W -f='${Package}:${db:Status-Abbrev} ' "${packages[@]}" 2>/dev/null || true) "
missing=()
for pkg in "${packages[@]}"; do
  if [[ "$installed" != *" $pkg:ii "* ]]; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
