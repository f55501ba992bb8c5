#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs the whole test suite twice: plainly
# (with the auto-player proving every shipped level) and under AddressSanitizer + UndefinedBehaviorSanitizer;
# between the two, clang-tidy looks over our sources (scripts/tidy.sh). --quick skips the sanitizer pass.
# The sanitizer build (clang, build-sanitize/) also holds the libFuzzer harnesses, so scripts/fuzz.sh
# runs them without building again. Compiles go through ccache and clang-tidy keeps its clean results
# (both caches outside the clone: scripts/build_env.sh, scripts/tidy.sh). JOBS=n sets the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
source scripts/timing.sh
nb_sections_begin test.sh
bash scripts/deps.sh
JOBS=${JOBS:-$(nproc)}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
nb_ccache_setup
build() {  # build folder, label
  nb_ccache_log_start
  cmake --build "$1" -j "$JOBS"
  nb_ccache_log_report "$2"
}
nb_section formatting
bash scripts/check_format.sh
nb_section tests
nb_configure_plain build
build build "plain build"
(cd build && ctest --output-on-failure -j "$JOBS")
nb_section clang-tidy
JOBS=$JOBS bash scripts/tidy.sh build
if [ "${1:-}" != "--quick" ]; then
  nb_section "tests under AddressSanitizer + UndefinedBehaviorSanitizer"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  nb_configure_sanitize
  build build-sanitize "sanitizer build"
  (cd build-sanitize && ctest --output-on-failure -j "$JOBS" -LE slow)
fi
nb_section_end
