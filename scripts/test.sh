#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs the whole test suite twice: plainly
# (with the auto-player proving every shipped level) and under AddressSanitizer + UndefinedBehaviorSanitizer;
# between the two, clang-tidy looks over our sources (scripts/tidy.sh). --quick skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
run_suite() {
  local dir=$1 exclude=$2; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" ${exclude:+-LE "$exclude"})
}
section() {  # a section's heading, with the minutes the previous ones took (for CI's time budget)
  echo "== $1 == ($((SECONDS / 60)) min $((SECONDS % 60)) s so far)"
}
section formatting
bash scripts/check_format.sh
section tests
run_suite build ""
section clang-tidy
JOBS=$JOBS bash scripts/tidy.sh build
if [ "${1:-}" != "--quick" ]; then
  section "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-sanitize slow -DNB_SANITIZE=ON -DNB_BUILD_BENCH=OFF
fi
section done
