#!/usr/bin/env bash
# Runs each libFuzzer harness (fuzz/) for SECONDS (default 60) from its committed seeds. The harnesses
# live in the sanitizer build (clang, AddressSanitizer + UBSan, build-sanitize/) that scripts/test.sh
# builds for the suite: after it, nothing is compiled again; alone, this configures and builds what it
# needs there. New inputs collect in build-sanitize/corpus/<name>; a crash leaves its input as
# build-sanitize/<name>-crash-* and fails the script.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build_env.sh
SECONDS_EACH=${1:-60}
JOBS=${JOBS:-$(nproc)}
BUILD=build-sanitize
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
nb_ccache_setup
nb_configure_sanitize
nb_ccache_log_start
cmake --build "$BUILD" -j "$JOBS" --target fuzz_content fuzz_settings fuzz_input_script fuzz_model
nb_ccache_log_report "fuzzers"
status=0
for name in content settings input_script model; do
  work=$BUILD/corpus/$name
  mkdir -p "$work"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  log=$BUILD/$name.log
  echo "== fuzz_$name for ${SECONDS_EACH} s =="
  if ./$BUILD/fuzz/fuzz_$name -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="$BUILD/$name-" "$work" "fuzz/corpus/$name" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "fuzz_$name: ${runs:-?} runs in ${took:-?} s, corpus $(ls "$work" | wc -l) inputs"
  else
    status=1
    echo "fuzz_$name FAILED; see $log:" >&2
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20 >&2 || tail -40 "$log" >&2
  fi
done
exit $status
