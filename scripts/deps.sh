#!/usr/bin/env bash
# Installs the Debian packages the show and its tests need, only those that are missing.
# Usage: scripts/deps.sh [play|test|win]   (win: the Windows cross build and Wine, alone)
set -euo pipefail
mode=${1:-test}

pkgs=(cmake make g++ pkg-config
      libsdl1.2-dev libgl-dev libgl1-mesa-dri libglx-mesa0 libpng-dev zlib1g-dev
      libopenmpt-dev libvorbis-dev
      libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
      xvfb xauth)
if [ "$mode" = test ]; then
  pkgs+=(googletest libgtest-dev libbenchmark-dev
         clang-14 libclang-rt-14-dev llvm-14
         libassimp-dev assimp-utils assimp-testmodels glmark2-data
         ffmpeg libopenmpt-dev apitrace python3
         parallel rsync  # scripts/capture-farm.sh
         qtbase5-dev qt5-qmake qtbase5-dev-tools  # the sync-tracker editor the tests run
         xdotool)  # and drive as a person would
fi
if [ "$mode" = win ]; then
  pkgs=(mingw-w64 g++-mingw-w64-x86-64-posix wine dpkg-dev xvfb xauth python3)
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
