#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang, AddressSanitizer and UBSan, and runs each for
# SECONDS (default 60) from its committed seeds. New inputs collect in build-fuzz/corpus/<name>; a crash
# leaves its input as build-fuzz/<name>-crash-* and fails the script.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
JOBS=${JOBS:-$(nproc)}
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (scripts/deps.sh installs it)" >&2; exit 1; }
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNB_BUILD_FUZZERS=ON \
  -DNB_SANITIZE=ON -DNB_BUILD_TESTS=OFF -DNB_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_content fuzz_settings fuzz_input_script fuzz_model
status=0
for name in content settings input_script model; do
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  log=build-fuzz/$name.log
  echo "== fuzz_$name for ${SECONDS_EACH} s =="
  if ./build-fuzz/fuzz/fuzz_$name -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "${dict[@]}" -artifact_prefix="build-fuzz/$name-" "$work" "fuzz/corpus/$name" \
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
