#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: packages already present are skipped.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libbullet-dev libssl-dev nlohmann-json3-dev libpugixml-dev
  libflatbuffers-dev flatbuffers-compiler
  libxnnpack-dev libpthreadpool-dev
  libarmnn-dev libarmnntfliteparser-dev libarmnn-cpuref-backend22
  libsdl2-dev libpng-dev libfreetype-dev fonts-dejavu-core libcli11-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  xvfb
  libtorch-dev libopenblas0-openmp
  libcurl4-openssl-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
