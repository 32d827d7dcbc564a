#!/usr/bin/env bash
# Installs what is missing, builds, starts the local fake backend on 127.0.0.1 and opens Talvio
# against it. The backend stops when the window closes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" debug
build="$root/build/debug"

# talvio: links (xdg-open talvio://app.talvio.app/join/CODE) open this development build; a
# running Talvio takes them over from the new start.
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
# Unquoted: xdg-open's own launcher (without a desktop environment) reads no quotes.
sed -e "s|^Exec=talvio |Exec=$build/host/talvio |" -e 's|^Name=Talvio$|Name=Talvio (development)|' \
  "$root/host/talvio.desktop" >"$applications/talvio-development.desktop"
xdg-mime default talvio-development.desktop x-scheme-handler/talvio ||
  echo "run: talvio: links are not registered (xdg-mime failed)" >&2

port="$(grep -oP '(?<=TALVIO_FAKE_BACKEND_PORT )[0-9]+' "$build/generated/build_config.h")"
"$build/tools/fake-backend/talvio-fake-backend" --port "$port" &
# The fake backend takes any speech-to-text key; a real one is never needed here.
export TALVIO_GROQ_API_KEY="${TALVIO_GROQ_API_KEY:-fake-backend-key}"
backend=$!
trap 'kill "$backend" 2>/dev/null || true' EXIT

# Without a display, run inside a virtual one.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec_prefix=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  exec_prefix=()
fi
"${exec_prefix[@]}" "$build/host/talvio" "$@"
