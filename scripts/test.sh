#!/usr/bin/env bash
# Builds and runs the whole test suite: plainly, then (with --sanitize or NB_SANITIZE=1) under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  (cd "$dir" && ctest --output-on-failure -j "$JOBS")
}
run_suite build -DNB_SANITIZE=OFF
if [ "${1:-}" = "--sanitize" ] || [ "${NB_SANITIZE:-0}" = "1" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-sanitize -DNB_SANITIZE=ON -DNB_BUILD_BENCH=OFF
fi
