#!/bin/bash
# Builds the editor and starts it on a sample disk image. Run as root on a
# fresh Debian 12 machine (it installs what is missing); safe to run again.
#
#   bash tools/run.sh [toolkit options]
#
# The image (an MBR with FAT16, FAT32 and NTFS partitions and an extended
# partition with a logical drive, made by sfdisk, mkfs.fat and mkntfs) is
# build/sample/sample-disk.img, made once. The editor reaches it as its
# only drive through FRIMLOK_DISKS; set QV_SAMPLE_DISKS to a ':'-separated
# list of other images to open those instead. Without a display of its own
# (DISPLAY unset) the program has nowhere to show its windows.
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS="build-essential cmake ninja-build pkg-config libfox-1.6-dev libxft-dev libicu-dev libpng-dev zlib1g-dev
      libgtest-dev googletest libgmock-dev fonts-liberation fdisk dosfstools ntfs-3g"
. tools/install_packages.sh
# shellcheck disable=SC2086
qv_install_packages $PKGS

JOBS="${QV_JOBS:-$(nproc)}"
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$JOBS" --target qv

sample=build/sample/sample-disk.img
if [ ! -f "$sample" ]; then
  mkdir -p build/sample
  bash tools/make_sample_disk.sh "$sample.new" >/dev/null
  mv "$sample.new" "$sample"
fi

export FRIMLOK_DISKS="${QV_SAMPLE_DISKS:-$PWD/$sample}"
exec build/qv "$@"
