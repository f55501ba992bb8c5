#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the content scripts need; skips what is there.
set -euo pipefail
PACKAGES=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev libegl-dev libegl-mesa0
  libgl1-mesa-dri libgles-dev libepoxy-dev libstb-dev fonts-dejavu-core libbullet-dev
  nlohmann-json3-dev libglm-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev sox clang-format clang-tidy
  libtinygltf-dev python3 chromium
  time  # GNU time: the launch's peak memory in scripts/bench_report.py
  clang libclang-rt-dev  # clang and its sanitizer and libFuzzer runtimes: the sanitizer build, scripts/fuzz.sh
  ccache lld)  # every build the scripts make: the compiler cache and a faster linker (scripts/build_env.sh)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
