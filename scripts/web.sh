#!/usr/bin/env bash
# Builds the browser version of the game into build-web/site/ (our page, the .wasm, the packed content).
#   bash scripts/web.sh            build
#   bash scripts/web.sh --serve    build, then serve build-web/site/ on 127.0.0.1 (--port N, default 8080)
#   bash scripts/web.sh --test     build, then run the browser test in headless Chromium (CI runs this)
# SDL2 and Bullet are compiled to wasm from Debian's own source packages, once, into a cache outside the
# clone keyed by their versions (${XDG_CACHE_HOME:-~/.cache}/numberball/web/), so later builds reuse them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

serve=0
test=0
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --test) test=1 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --port=*) port=${1#--port=} ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
case "$port" in ''|*[!0-9]*) echo "web.sh: --port wants a number, got '$port'" >&2; exit 2 ;; esac

JOBS=${NB_WEB_JOBS:-$(nproc)}
[ "$JOBS" -gt 8 ] && JOBS=8

# --- what is missing ---------------------------------------------------------------------------------
# The compiler, the header-only libraries the game shares with the desktop build, the fonts it packs,
# fontTools to cut the fonts down, and Node.js to serve the site.
PACKAGES=(emscripten cmake make libglm-dev nlohmann-json3-dev libcli11-dev libstb-dev libtinygltf-dev fonts-dejavu-core nodejs
  xz-utils python3-fonttools ccache)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian; any node on PATH will do.
if command -v node >/dev/null; then
  left=(); for p in "${missing[@]}"; do [ "$p" = nodejs ] || left+=("$p"); done; missing=("${left[@]}")
fi
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "web.sh: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Debian's emscripten finds its JavaScript tools through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

EMVER=$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null | tr -d '"\n' || true)
[ -n "$EMVER" ] || EMVER=$(emcc -dumpversion)
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/numberball/web
DEPS=$CACHE/emscripten-$EMVER
mkdir -p "$DEPS"

# --- ccache (scripts/build_env.sh) for every wasm compile ------------------------------------------------
# em++ is a wrapper script: its own size and time say nothing of the compiler it runs. The key names
# instead what compiling does here: emscripten's and clang's versions, the clang binary it runs (size and
# time), emscripten's configuration, and the exact command it hands clang for a probe file.
source scripts/build_env.sh
probe=$DEPS/ccache-probe
mkdir -p "$probe"
echo 'int nb_probe;' >"$probe/probe.cpp"
# (Run from the probe's folder: the command names the folder it runs in, which is no part of the compiler.)
em_clang=$(cd "$probe" && em++ -### -c probe.cpp -o probe.o 2>&1 | sed -n 's/^ *"\([^"]*\)" "-cc1".*/\1/p' | head -n1 || true)
if [ -n "$em_clang" ] && [ -x "$em_clang" ]; then
  em_identity=$(cd "$probe" && { em++ -v 2>&1 || true; em++ -### -c probe.cpp -o probe.o 2>&1 || true
    stat -L -c '%s %Y' "$em_clang"; cat "$(em-config EMSCRIPTEN_ROOT 2>/dev/null)/.emscripten" 2>/dev/null || true
  } | sha256sum | cut -c1-32)
  em_settings=("CCACHE_COMPILERCHECK=string:emscripten-$EMVER-$em_identity" CCACHE_COMPILERTYPE=clang)
  NB_CCACHE_PROBE_CC=emcc nb_ccache_setup "${em_settings[@]}"
else
  echo "web.sh: cannot tell which clang em++ runs: compiling without ccache"
fi

# --- third-party code, built once per version ---------------------------------------------------------
candidate() {  # the version apt would install of a binary package
  apt-cache policy "$1" | sed -n 's/^ *Candidate: //p' | head -n1
}

# apt-get source needs deb-src entries. They are made from this machine's own deb entries into a private
# list, so the system's configuration is left as it is.
APT_DIR=$CACHE/apt
APT_OPTS=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
  -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache" -o "APT::Sandbox::User=root")
apt_sources_ready=0
fetch_source() {  # source package, version, destination folder for the unpacked tree
  local pkg=$1 ver=$2 dest=$3 work
  if [ $apt_sources_ready = 0 ]; then
    mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
    rm -f "$APT_DIR"/sources.list.d/*
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types:.*$/Types: deb-src/' "$f" >"$APT_DIR/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && sed -n 's/^deb \(.*\)$/deb-src \1/p' "$f" >"$APT_DIR/sources.list.d/$(basename "$f")"
    done
    apt-get "${APT_OPTS[@]}" update -qq
    apt_sources_ready=1
  fi
  work=$(mktemp -d "$CACHE/fetch.XXXXXX")
  (cd "$work" && apt-get "${APT_OPTS[@]}" source --download-only -qq "$pkg=$ver")
  local orig
  orig=$(ls "$work"/*.orig.tar.* | head -n1)
  mkdir -p "$dest"
  tar -xf "$orig" -C "$dest" --strip-components=1
  rm -rf "$work"
}

SDL_VER=$(candidate libsdl2-dev)
BULLET_VER=$(candidate libbullet-dev)
[ -n "$SDL_VER" ] && [ -n "$BULLET_VER" ] || { echo "web.sh: apt knows no libsdl2-dev / libbullet-dev (run apt-get update)" >&2; exit 1; }
# The folder names carry the version and the revision of the recipe below; a change to either builds anew.
SDL_DIR=$DEPS/sdl2-$SDL_VER-r1
BULLET_DIR=$DEPS/bullet-$BULLET_VER-r1

build_sdl2() {
  local src=$SDL_DIR/src-tree out=$SDL_DIR
  rm -rf "$out"
  echo "web.sh: building SDL2 $SDL_VER for wasm (once)"
  fetch_source libsdl2 "$SDL_VER" "$src"
  # emscripten's own SDL2 port, file for file, with the files this newer SDL2 adds.
  local files=(SDL.c SDL_assert.c SDL_dataqueue.c SDL_error.c SDL_hints.c SDL_log.c SDL_guid.c SDL_list.c SDL_utils.c
    atomic/SDL_atomic.c atomic/SDL_spinlock.c audio/SDL_audio.c audio/SDL_audiocvt.c audio/SDL_audiodev.c
    audio/SDL_audiotypecvt.c audio/SDL_mixer.c audio/SDL_wave.c cpuinfo/SDL_cpuinfo.c dynapi/SDL_dynapi.c
    events/SDL_clipboardevents.c events/SDL_displayevents.c events/SDL_dropevents.c events/SDL_events.c
    events/SDL_gesture.c events/SDL_keyboard.c events/SDL_mouse.c events/SDL_quit.c events/SDL_touch.c
    events/SDL_windowevents.c file/SDL_rwops.c haptic/SDL_haptic.c joystick/SDL_gamecontroller.c
    joystick/SDL_joystick.c joystick/controller_type.c power/SDL_power.c render/SDL_d3dmath.c
    render/SDL_render.c render/SDL_yuv_sw.c render/software/SDL_blendfillrect.c render/software/SDL_blendline.c
    render/software/SDL_blendpoint.c render/software/SDL_drawline.c render/software/SDL_drawpoint.c
    render/software/SDL_render_sw.c render/software/SDL_rotate.c render/software/SDL_triangle.c
    render/opengles2/SDL_render_gles2.c render/opengles2/SDL_shaders_gles2.c
    sensor/SDL_sensor.c sensor/dummy/SDL_dummysensor.c stdlib/SDL_crc16.c stdlib/SDL_crc32.c
    stdlib/SDL_getenv.c stdlib/SDL_iconv.c stdlib/SDL_malloc.c stdlib/SDL_qsort.c stdlib/SDL_stdlib.c
    stdlib/SDL_string.c stdlib/SDL_strtokr.c thread/SDL_thread.c timer/SDL_timer.c video/SDL_RLEaccel.c
    video/SDL_blit.c video/SDL_blit_0.c video/SDL_blit_1.c video/SDL_blit_A.c video/SDL_blit_N.c
    video/SDL_blit_auto.c video/SDL_blit_copy.c video/SDL_blit_slow.c video/SDL_bmp.c video/SDL_clipboard.c
    video/SDL_egl.c video/SDL_fillrect.c video/SDL_pixels.c video/SDL_rect.c video/SDL_shape.c
    video/SDL_stretch.c video/SDL_surface.c video/SDL_video.c video/SDL_yuv.c
    video/emscripten/SDL_emscriptenevents.c video/emscripten/SDL_emscriptenframebuffer.c
    video/emscripten/SDL_emscriptenmouse.c video/emscripten/SDL_emscriptenopengles.c
    video/emscripten/SDL_emscriptenvideo.c audio/emscripten/SDL_emscriptenaudio.c video/dummy/SDL_nullevents.c
    video/dummy/SDL_nullframebuffer.c video/dummy/SDL_nullvideo.c video/yuv2rgb/yuv_rgb.c
    audio/disk/SDL_diskaudio.c audio/dummy/SDL_dummyaudio.c loadso/dlopen/SDL_sysloadso.c
    power/emscripten/SDL_syspower.c joystick/emscripten/SDL_sysjoystick.c
    filesystem/emscripten/SDL_sysfilesystem.c timer/unix/SDL_systimer.c haptic/dummy/SDL_syshaptic.c
    main/dummy/SDL_dummy_main.c locale/SDL_locale.c locale/emscripten/SDL_syslocale.c misc/SDL_url.c
    misc/dummy/SDL_sysurl.c thread/generic/SDL_syscond.c thread/generic/SDL_sysmutex.c
    thread/generic/SDL_syssem.c thread/generic/SDL_systhread.c thread/generic/SDL_systls.c)
  mkdir -p "$out/obj" "$out/include/SDL2" "$out/lib"
  cp "$src"/include/*.h "$out/include/SDL2/"
  printf '%s\n' "${files[@]}" | xargs -P "$JOBS" -I{} sh -c \
    'src=$1 out=$2 file=$3; shift 3; "$@" emcc -c "$src/src/$file" -o "$out/obj/$(echo "$file" | tr / _).o" -I"$src/include" -O2 -w' \
    _ "$src" "$out" {} "${NB_CCACHE[@]}"
  emar rcs "$out/lib/libSDL2.a" "$out"/obj/*.o
  rm -rf "$out/obj" "$src"
  touch "$out/.built"
}

build_bullet() {
  local src=$BULLET_DIR/src-tree out=$BULLET_DIR
  rm -rf "$out"
  echo "web.sh: building Bullet $BULLET_VER for wasm (once)"
  fetch_source bullet "$BULLET_VER" "$src"
  # Only the libraries the game links (collision, dynamics, linear math), in single precision like
  # Debian's build.
  emcmake cmake -S "$src" -B "$src/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET3=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DCMAKE_C_FLAGS=-w -DCMAKE_CXX_FLAGS=-w "${NB_LAUNCHER_ARGS[@]}" >/dev/null
  cmake --build "$src/build" -j "$JOBS" --target BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$out/lib" "$out/include"
  cp "$src"/build/src/BulletDynamics/libBulletDynamics.a "$src"/build/src/BulletCollision/libBulletCollision.a \
    "$src"/build/src/LinearMath/libLinearMath.a "$out/lib/"
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$out/include/" \;)
  rm -rf "$src"
  touch "$out/.built"
}

[ -f "$SDL_DIR/.built" ] || build_sdl2
[ -f "$BULLET_DIR/.built" ] || build_bullet

# Header-only libraries from Debian, reached without putting the host's /usr/include on the path.
HEADERS=$DEPS/headers
mkdir -p "$HEADERS"
for d in glm nlohmann CLI stb; do
  [ -d "/usr/include/$d" ] || { echo "web.sh: /usr/include/$d is missing" >&2; exit 1; }
  ln -sfn "/usr/include/$d" "$HEADERS/$d"
done
[ -f /usr/include/tiny_gltf.h ] || { echo "web.sh: /usr/include/tiny_gltf.h is missing" >&2; exit 1; }
ln -sfn /usr/include/tiny_gltf.h "$HEADERS/tiny_gltf.h"

# --- the game ------------------------------------------------------------------------------------------
# Through ccache, without the precompiled header (web/WebSite.cmake): it holds the clone's paths, so a
# clone in another folder would be served none of the units that use it. Measured cold, ccache without it
# costs about 40 % more CPU than the precompiled header; warm in another folder, a tenth of it.
web_pch=ON
[ ${#NB_CCACHE[@]} -gt 0 ] && web_pch=OFF
BUILD=$ROOT/build-web
emcmake cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DNB_BUILD_TESTS=OFF -DNB_BUILD_BENCH=OFF \
  -DNB_WEB_SDL2="$SDL_DIR" -DNB_WEB_BULLET="$BULLET_DIR" -DNB_WEB_HEADERS="$HEADERS" \
  -DNB_WEB_FONTS=/usr/share/fonts/truetype/dejavu "${NB_LAUNCHER_ARGS[@]}" "-DNB_WEB_PCH=$web_pch" >/dev/null
nb_ccache_log_start
cmake --build "$BUILD" -j "$JOBS" --target numberball_site
nb_ccache_log_report "browser build"
echo "web.sh: the site is in $BUILD/site/"
node web/compress-site.mjs "$BUILD/site"

if [ $test = 1 ]; then
  # A rebuild with no change to the sources must leave every file as it was, or returning players would
  # download the game again.
  before=$(cd "$BUILD/site" && sha256sum -- * | sha256sum)
  cmake --build "$BUILD" -j "$JOBS" --target numberball_site >/dev/null
  node web/compress-site.mjs "$BUILD/site" >/dev/null
  if [ "$(cd "$BUILD/site" && sha256sum -- * | sha256sum)" != "$before" ]; then
    echo "web.sh: FAIL a rebuild with no change wrote other files (the version stamp must come from content)" >&2
    exit 1
  fi
  echo "web.sh: ok   a rebuild with no change keeps every file and the version stamp"
  # The browser test drives Debian's Chromium with playwright-core, kept in a cache outside the clone.
  if ! command -v chromium >/dev/null && [ -z "${NB_CHROMIUM:-}" ]; then
    echo "web.sh: no chromium (scripts/deps.sh installs it): the browser test is skipped"
  else
    PW_VERSION=1.66.1
    PW_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/numberball/node/playwright-core-$PW_VERSION
    if [ ! -f "$PW_DIR/node_modules/playwright-core/package.json" ]; then
      echo "web.sh: installing playwright-core $PW_VERSION into $PW_DIR"
      mkdir -p "$PW_DIR"
      npm install --prefix "$PW_DIR" --no-audit --no-fund --no-save --silent "playwright-core@$PW_VERSION"
    fi
    NB_PLAYWRIGHT_DIR=$PW_DIR/node_modules node web/test/browser-test.mjs "$BUILD/site" \
      --screenshot "$BUILD/browser-test.png"
  fi
fi

if [ $serve = 1 ]; then
  exec node web/serve.mjs "$BUILD/site" --port "$port"
fi
