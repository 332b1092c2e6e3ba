#!/bin/bash
# Builds the editor and starts it on a sample disk image. Run as root on a
# fresh Debian 12 machine (it installs what is missing); safe to run again.
#
#   bash tools/run.sh [toolkit options]
#
# The image (an MBR with FAT16, FAT32 and NTFS partitions and an extended
# partition with a logical drive, made by sfdisk, mkfs.fat and mkntfs) is
# build/sample/sample-disk.img, made once, when it is to be opened. The
# editor reaches it through FRIMLOK_DISKS, after the machine's own whole
# disks that this user can read (as root; none for other users);
# QV_SAMPLE_DISKS names a ':'-separated list of images to open instead of
# both, and a FRIMLOK_DISKS already set is kept as it is. Without a
# display (DISPLAY unset) the program has nowhere to show its windows.
set -euo pipefail
cd "$(dirname "$0")/.."

PKGS="build-essential cmake ninja-build pkg-config libfox-1.6-dev libxft-dev libicu-dev libpng-dev zlib1g-dev
      libxxhash-dev libgtest-dev googletest libgmock-dev fonts-liberation fdisk dosfstools ntfs-3g"
. tools/install_packages.sh
# shellcheck disable=SC2086
qv_install_packages $PKGS

JOBS="${QV_JOBS:-$(nproc)}"
generator=()
[ -f build/CMakeCache.txt ] || generator=(-G Ninja)
# The program's own settings, whatever a build folder made before holds: a
# warning a newer compiler gives never stops it, and it keeps its whole
# debug information.
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" >/dev/null
cmake --build build -j"$JOBS" --target qv

# The sample image is made only when the program is to open it.
sample=build/sample/sample-disk.img
make_sample() {
  if [ ! -f "$sample" ]; then
    mkdir -p build/sample
    bash tools/make_sample_disk.sh "$sample.new" >/dev/null
    mv "$sample.new" "$sample"
  fi
}

# The machine's whole disks this user can read: no loop, RAM or
# compressed-RAM devices, none empty.
machine_disks() {
  local d name list=""
  for d in /sys/block/*; do
    name=${d##*/}
    case "$name" in loop*|ram*|zram*) continue ;; esac
    [ "$(cat "$d/size" 2>/dev/null || echo 0)" != 0 ] || continue
    [ -r "/dev/$name" ] && list="$list/dev/$name:"
  done
  printf '%s' "$list"
}

if [ -z "${FRIMLOK_DISKS:-}" ]; then
  if [ -n "${QV_SAMPLE_DISKS:-}" ]; then
    FRIMLOK_DISKS=$QV_SAMPLE_DISKS
  else
    make_sample
    FRIMLOK_DISKS="$(machine_disks)$PWD/$sample"
  fi
fi
export FRIMLOK_DISKS
exec build/qv "$@"
