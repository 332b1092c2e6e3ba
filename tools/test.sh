#!/bin/bash
# Installs what the build and the tests need on Debian 12, builds, and runs
# every test. Run as root on a fresh machine; safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS="build-essential cmake pkg-config git libfox-1.6-dev libicu-dev libpng-dev zlib1g-dev
      libgtest-dev googletest libgmock-dev libbenchmark-dev
      xvfb xauth fonts-liberation fdisk dosfstools ntfs-3g mtools util-linux coreutils"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi

JOBS=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$JOBS"
cd build
ctest --output-on-failure -j"$JOBS" --timeout 600
