#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's own sources (the translation units of
# <build-dir>/compile_commands.json, and our headers they include; third-party headers are not ours to fix),
# several files at a time; a unit whose clean result is cached is not analysed again. Any finding fails.
# First it proves that the checks still catch the planted faults in tools/tidy/planted_findings.cpp, so a
# broken configuration cannot pass as a clean tree.
# Usage: scripts/tidy.sh [build-dir] [source files...]   (JOBS=n sets the parallelism; default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
[ $# -gt 0 ] && shift
jobs=${JOBS:-$(nproc)}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
[ -n "$tidy" ] || { echo "clang-tidy is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "$build/compile_commands.json is missing: configure $build first" >&2; exit 1; }
headers="^$root/(app|audio|ball|bench|camera|director|feedback|pieces|platform|prototypes|tests)/"

# The planted faults: each check named here must report its line.
planted=tools/tidy/planted_findings.cpp
out=$("$tidy" --quiet "$planted" -- -std=c++20 2>&1) && {
  echo "clang-tidy passed $planted, which holds planted faults: .clang-tidy no longer catches them" >&2
  exit 1
}
for check in bugprone-use-after-move bugprone-reserved-identifier bugprone-narrowing-conversions; do
  grep -q "error: .*\[$check" <<<"$out" || {
    printf '%s\n' "$out" >&2
    echo "clang-tidy did not report the planted $check in $planted" >&2
    exit 1
  }
done

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(python3 -c '
import json, os, sys
root = sys.argv[2]
for e in json.load(open(sys.argv[1])):
  f = os.path.normpath(os.path.join(e["directory"], e["file"]))
  if f.startswith(root + os.sep): print(f)
' "$build/compile_commands.json" "$root" | sort -u)
fi
echo "clang-tidy: ${#files[@]} files, $jobs at a time"
# Each file's report is printed whole, and only when it has findings. Units that were clean before and
# whose preprocessed text, compile command, .clang-tidy and tool versions are all unchanged are not
# analysed again (tools/tidy/tidy_units.py; the cache is outside the clone and holds only clean results).
python3 tools/tidy/tidy_units.py --tidy "$tidy" --build "$build" --root "$root" --header-filter "$headers" \
  --jobs "$jobs" --cache "${XDG_CACHE_HOME:-$HOME/.cache}/numberball/tidy" "${files[@]}" || {
  echo "clang-tidy: findings above (fix them; see .clang-tidy for why each check is on)" >&2
  exit 1
}
echo "clang-tidy: no findings"
