#!/usr/bin/env bash
# Sets up a Debian 12 machine for Miraveth and builds it.
#
#   ./setup.sh              install what is missing, configure and build (build/)
#   ./setup.sh --deps-only  only install the packages
#
# Safe to run again: installed packages are skipped and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git
  lld                                 # the linker (much faster than ld.bfd)
  clang libclang-rt-14-dev            # fuzzing with libFuzzer
  # libraries the program links
  libsdl2-dev libpng-dev zlib1g-dev libdeflate-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libvorbis-dev libcurl4-openssl-dev libssl-dev ca-certificates
  liblua5.2-dev libluabind-dev libboost-dev
  libmsgpack-cxx-dev librapidxml-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  libpixman-1-dev                     # the particle benchmark's peer, never linked into the game
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--deps-only" ]; then
  exit 0
fi

# MV_BUILD_FLAGS, when set, replaces the compile flags of the build type
# (CI asks for lighter debug information).
flags=()
if [ -n "${MV_BUILD_FLAGS:-}" ]; then
  flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$MV_BUILD_FLAGS" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$MV_BUILD_FLAGS")
fi
# MV_CMAKE_OPTIONS, when set, adds options to the configure step (CI's tree
# is unity-built and has no benchmarks, which CI does not run).
read -r -a options <<<"${MV_CMAKE_OPTIONS:-}"
flags+=("${options[@]}")
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}"
cmake --build build
