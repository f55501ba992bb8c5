# Sourced by the scripts that build (test.sh, fuzz.sh, play.sh, bench.sh, web.sh): what their builds share.
#
# ccache: every compile of every build they make goes through it when it is installed (scripts/deps.sh
# installs it), with the cache outside the clone in ${XDG_CACHE_HOME:-~/.cache}/numberball/ccache.
# CMakeLists.txt does not force it: the scripts pass it as CMake's compiler launcher ($NB_CMAKE_LAUNCHER).
# An entry is found by ccache's own key: the compiler's identity (size and time of its binary; for
# emscripten's wrapper script, web.sh names what it runs), the command line and the unit's text with
# everything it includes. Left at ccache's safe defaults: a unit using __DATE__ / __TIME__ is compiled
# again, not served; debug info keys on the build folder (which CMakeLists.txt writes as "." when the
# launcher is ccache). Paths under the clone are rewritten relative to it (CCACHE_BASEDIR), so a fresh
# clone in another folder is served what this one compiled; a unit whose text names a path of the
# clone (the test data folder, say) is compiled for each clone. A missing, damaged or full cache only
# costs time: ccache checks each entry it reads, evicts the oldest past CCACHE_MAXSIZE, and where the
# folder cannot be written the build goes on without it.
#
# Each build reports what ccache served it from a statistics log of its own (CCACHE_STATSLOG), so runs
# side by side, and the global counters, do not disturb one another.

NB_CMAKE_LAUNCHER=()
nb_ccache_setup() {
  command -v ccache >/dev/null || { echo "ccache is not installed (scripts/deps.sh installs it): compiling without a cache"; return 0; }
  export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/numberball/ccache
  if ! mkdir -p "$CCACHE_DIR" 2>/dev/null || ! [ -w "$CCACHE_DIR" ]; then
    echo "ccache: $CCACHE_DIR cannot be written: compiling without a cache"
    return 0
  fi
  # A cache whose folders were damaged so that ccache cannot write: found on a probe, built without.
  local probe
  probe=$(mktemp -d)
  echo 'int nb_ccache_probe;' >"$probe/probe.c"
  if ! ccache cc -c "$probe/probe.c" -o "$probe/probe.o" >/dev/null 2>&1; then
    echo "ccache: cannot use $CCACHE_DIR: compiling without a cache"
    rm -rf "$probe"
    return 0
  fi
  rm -rf "$probe"
  export CCACHE_BASEDIR=$PWD
  # About four generations of the four builds (plain, sanitizers, browser, release benchmarks).
  export CCACHE_MAXSIZE=${NB_CCACHE_MAXSIZE:-4G}
  # Whatever a system or user configuration says, the key stays strict: no sloppiness, the folder hashed.
  export CCACHE_SLOPPINESS=
  export CCACHE_HASHDIR=true
  unset CCACHE_NOHASHDIR CCACHE_COMPILERCHECK CCACHE_DEPEND CCACHE_NODIRECT
  NB_CMAKE_LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}
# Without ccache, a folder that was configured with it builds without it.
NB_CMAKE_LAUNCHER_OFF=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
nb_launcher_args() { [ ${#NB_CMAKE_LAUNCHER[@]} -gt 0 ] && echo "${NB_CMAKE_LAUNCHER[@]}" || echo "${NB_CMAKE_LAUNCHER_OFF[@]}"; }

# The plain build (build/): test.sh and play.sh configure it alike, so neither undoes the other's work.
nb_configure_plain() {  # folder
  # shellcheck disable=SC2046
  # -g1: line tables and functions, enough for backtraces (a quarter less compile time than -g, a fifth
  # of the object size). A build by hand keeps CMake's -g.
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" $(nb_launcher_args) >/dev/null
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
  # shellcheck disable=SC2046
  cmake -S . -B "$dir" "${compiler[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNB_SANITIZE=ON -DNB_BUILD_FUZZERS=ON \
    -DNB_BUILD_TESTS=ON -DNB_BUILD_BENCH=OFF $(nb_launcher_args) >/dev/null
}

nb_ccache_log_start() {  # a fresh statistics log for the build that follows
  [ ${#NB_CMAKE_LAUNCHER[@]} -gt 0 ] || return 0
  CCACHE_STATSLOG=$(mktemp "${TMPDIR:-/tmp}/numberball-ccache-stats.XXXXXX")
  export CCACHE_STATSLOG
}

nb_ccache_log_report() {  # LABEL: one line on what ccache served the build since nb_ccache_log_start
  [ -n "${CCACHE_STATSLOG:-}" ] && [ -f "$CCACHE_STATSLOG" ] || return 0
  local units hits misses
  units=$(grep -c '^# ' "$CCACHE_STATSLOG" || true)
  hits=$(grep -cxE 'direct_cache_hit|preprocessed_cache_hit' "$CCACHE_STATSLOG" || true)
  misses=$(grep -cx 'cache_miss' "$CCACHE_STATSLOG" || true)
  echo "ccache ($1): $hits of $units compiler runs served from the cache, $misses compiled and stored," \
    "$((units - hits - misses)) not cacheable (links, probes)"
  rm -f "$CCACHE_STATSLOG"
  unset CCACHE_STATSLOG
}
