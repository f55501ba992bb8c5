#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them several times (interleaved with a baseline build when one
# is asked for) and prints one table: workload, figure, unit, target. The same goes as JSON under
# bench/results/, so a change can be compared with the last committed run.
#   bash scripts/bench.sh [--runs N] [--baseline GIT-REF]
# With --baseline, GIT-REF's engine and game are built with today's bench/ sources in a scratch folder
# and every workload runs on both builds in turn, so both columns see the same machine load.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=5
BASELINE=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) RUNS=$2; shift 2 ;;
    --baseline) BASELINE=$2; shift 2 ;;
    *) echo "usage: bash scripts/bench.sh [--runs N] [--baseline GIT-REF]" >&2; exit 2 ;;
  esac
done
JOBS=${JOBS:-8}
TARGETS="numberball core_bench physics_bench game_bench"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
source scripts/build_env.sh
nb_ccache_setup
build() {  # source folder, build folder; the compiler's output only when it fails
  mkdir -p "$2"
  nb_ccache_log_start
  if ! { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DNB_BUILD_TESTS=OFF "${NB_LAUNCHER_ARGS[@]}" &&
    cmake --build "$2" -j "$JOBS" --target $TARGETS; } >"$2/bench-build.log" 2>&1; then
    cat "$2/bench-build.log" >&2
    exit 1
  fi
  nb_ccache_log_report "benchmarks"
}
echo "== building the benchmarks (Release) =="
build . build-release
ARGS=(--runs "$RUNS" --build build-release --content "$PWD/content" --out bench/results)
if [ -n "$BASELINE" ]; then
  SCRATCH=${NB_BENCH_SCRATCH:-$(mktemp -d)}
  rev=$(git rev-parse --short "$BASELINE")
  echo "== building the baseline $rev =="
  if [ "$(cat "$SCRATCH/rev" 2>/dev/null)" != "$rev" ]; then  # a scratch folder kept between runs is reused
    rm -rf "$SCRATCH/src" "$SCRATCH/build" && mkdir -p "$SCRATCH/src"
    git archive "$BASELINE" | tar -x -C "$SCRATCH/src"
    echo "$rev" >"$SCRATCH/rev"
  fi
  rm -rf "$SCRATCH/src/bench" && cp -r bench "$SCRATCH/src/bench"
  build "$SCRATCH/src" "$SCRATCH/build"
  ARGS+=(--baseline-build "$SCRATCH/build" --baseline-name "$rev")
fi
python3 scripts/bench_report.py "${ARGS[@]}" --commit "$(git rev-parse --short HEAD)"
