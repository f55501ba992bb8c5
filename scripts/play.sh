#!/usr/bin/env bash
# Builds the game and plays it: in a window where there is a display, otherwise a headless run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target numberball
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/numberball "$@"
fi
echo "No display found: playing headless with the auto-player."
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
exec ./build/numberball --headless --autoplay --frames 3000 "$@"
