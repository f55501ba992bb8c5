#!/usr/bin/env bash
# Builds the game and plays it: in a window where there is a display, otherwise a headless run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
bash scripts/deps.sh
nb_ccache_setup
nb_configure_plain build
nb_ccache_log_start
cmake --build build -j "${JOBS:-$(nproc)}" --target numberball
nb_ccache_log_report "the game"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/numberball "$@"
fi
echo "No display found: playing headless with the auto-player."
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
exec ./build/numberball --headless --autoplay --frames 3000 "$@"
