# shellcheck shell=bash
# Sourced by the scripts that build (test.sh, fuzz.sh, play.sh, bench.sh, web.sh): what their builds share.
#
# ccache: every compile of every build they make goes through it when it is installed (scripts/deps.sh
# installs it), with the cache outside the clone in ${XDG_CACHE_HOME:-~/.cache}/numberball/ccache.
# CMakeLists.txt does not force it: the scripts make it CMake's compiler launcher, with its settings in
# the launcher itself (`env CCACHE_...=... ccache`), so a build started by hand in the same folder
# uses the same cache and key. An entry is found by ccache's own key: the compiler's identity (size and
# time of its binary; for emscripten's wrapper script, web.sh names what it runs), the command line and
# the unit's text with everything it includes. No sloppiness: a unit using __DATE__ / __TIME__ is
# compiled again, not served, and debug info keys on the build folder (which CMakeLists.txt writes as
# "."). Paths under the clone are rewritten relative to it (CCACHE_BASEDIR), so a
# fresh clone in another folder is served what this one compiled; a unit whose text names a path of the
# clone (the test data folder, say) is compiled for each clone. A missing, damaged or full cache only
# costs time: ccache checks each entry it reads and evicts the oldest past CCACHE_MAXSIZE, and where the
# folder cannot be used the build goes on without it.
#
# Each build reports what ccache served it from a statistics log of its own (CCACHE_STATSLOG), so runs
# side by side, and ccache's global counters, do not disturb one another.

NB_LAUNCHER_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)  # without ccache: none
NB_CCACHE=()  # the launcher as a command (`env ... ccache`) for compiles outside CMake
# NB_CCACHE_PROBE_CC names the C compiler of the probe below when the settings are for another (web.sh).
nb_ccache_setup() {  # [CCACHE_SETTING=VALUE ...]: more settings, or ones that replace the defaults
  command -v ccache >/dev/null || { echo "ccache is not installed (scripts/deps.sh installs it): compiling without a cache"; return 0; }
  local dir=${XDG_CACHE_HOME:-$HOME/.cache}/numberball/ccache probe ok=1
  if ! mkdir -p "$dir" 2>/dev/null || ! [ -w "$dir" ]; then
    echo "ccache: $dir cannot be written: compiling without a cache"
    return 0
  fi
  # Whatever a system or user configuration says, the key stays strict: no sloppiness, the folder hashed.
  # The size: some ten generations of the four builds (plain, sanitizers, browser, benchmarks).
  local settings=("CCACHE_DIR=$dir" "CCACHE_BASEDIR=$PWD" "CCACHE_MAXSIZE=${NB_CCACHE_MAXSIZE:-2G}"
    "CCACHE_SLOPPINESS=" "CCACHE_HASHDIR=true" "$@")
  local unset=(-u CCACHE_NOHASHDIR -u CCACHE_COMPILERCHECK -u CCACHE_COMPILERTYPE -u CCACHE_DEPEND
    -u CCACHE_NODIRECT -u CCACHE_DISABLE -u CCACHE_RECACHE -u CCACHE_READONLY -u CCACHE_PREFIX)
  local launcher=("$(command -v env)" "${unset[@]}" "${settings[@]}" "$(command -v ccache)")
  # A cache damaged so that ccache cannot work in it shows on a probe: then the build goes on without.
  probe=$(mktemp -d)
  echo 'int nb_ccache_probe;' >"$probe/probe.c"
  "${launcher[@]}" "${NB_CCACHE_PROBE_CC:-cc}" -c "$probe/probe.c" -o "$probe/probe.o" >/dev/null 2>&1 || ok=0
  rm -rf "$probe"
  if [ $ok = 0 ]; then
    echo "ccache: cannot use $dir: compiling without a cache"
    return 0
  fi
  local list
  list=$(IFS=';'; echo "${launcher[*]}")
  NB_LAUNCHER_ARGS=("-DCMAKE_C_COMPILER_LAUNCHER=$list" "-DCMAKE_CXX_COMPILER_LAUNCHER=$list")
  NB_CCACHE=("${launcher[@]}")
}

nb_ccache_log_start() {  # a fresh statistics log for the build that follows
  [ ${#NB_CCACHE[@]} -gt 0 ] || return 0
  CCACHE_STATSLOG=$(mktemp "${TMPDIR:-/tmp}/numberball-ccache-stats.XXXXXX")
  export CCACHE_STATSLOG
}

nb_ccache_log_report() {  # LABEL: one line on what ccache served the build since nb_ccache_log_start
  [ -n "${CCACHE_STATSLOG:-}" ] && [ -f "$CCACHE_STATSLOG" ] || return 0
  local units hits misses
  units=$(grep -c '^# ' "$CCACHE_STATSLOG" || true)
  hits=$(grep -cxE 'direct_cache_hit|preprocessed_cache_hit' "$CCACHE_STATSLOG" || true)
  misses=$(grep -cx 'cache_miss' "$CCACHE_STATSLOG" || true)
  local other=$((units - hits - misses))
  [ "$units" -gt 0 ] || { echo "ccache ($1): nothing to compile"; rm -f "$CCACHE_STATSLOG"; unset CCACHE_STATSLOG; return 0; }
  echo "ccache ($1): $hits of $units units served from the cache, $misses compiled$([ $other -eq 0 ] ||
    echo ", $other not cacheable")"
  rm -f "$CCACHE_STATSLOG"
  unset CCACHE_STATSLOG
}

# A faster linker where deps.sh installed it (lld links the test executables in a third of the time).
nb_linker_arg() { command -v ld.lld >/dev/null && echo -DNB_LINKER=lld || echo -DNB_LINKER=; }

# The plain build (build/): test.sh and play.sh configure it alike, so neither undoes the other's work.
nb_configure_plain() {  # folder
  # -g1: line tables and functions, enough for backtraces (a quarter less compile time than -g, a fifth
  # of the object size). A build by hand keeps CMake's -g.
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "${NB_LAUNCHER_ARGS[@]}" "$(nb_linker_arg)" >/dev/null
}

# The sanitizer build (build-sanitize/): clang with AddressSanitizer + UBSan, the whole suite and the
# libFuzzer harnesses in one folder. test.sh runs the suite from it, fuzz.sh the harnesses; whichever
# comes first configures it. A folder configured with another compiler is made anew.
nb_configure_sanitize() {
  local dir=build-sanitize compiler=()
  command -v clang++ >/dev/null || { echo "clang++ is needed for the sanitizer build (scripts/deps.sh installs it)" >&2; return 1; }
  if [ -f "$dir/CMakeCache.txt" ] \
      && ! grep -qs 'set(CMAKE_CXX_COMPILER_ID "Clang")' "$dir"/CMakeFiles/*/CMakeCXXCompiler.cmake; then
    echo "$dir was configured with another compiler: configuring it anew with clang"
    rm -rf "$dir"
  fi
  [ -f "$dir/CMakeCache.txt" ] || compiler=(-DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)")
  cmake -S . -B "$dir" "${compiler[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNB_SANITIZE=ON -DNB_BUILD_FUZZERS=ON \
    -DNB_BUILD_TESTS=ON -DNB_BUILD_BENCH=OFF "${NB_LAUNCHER_ARGS[@]}" "$(nb_linker_arg)" >/dev/null
}
