#!/bin/bash
# Makes a sample disk image for the editor: an MBR with a FAT16, a FAT32
# and an NTFS partition and an extended partition holding a FAT16 logical
# drive, each formatted by the real tools, with free space left at the end.
#
#   bash tools/make_sample_disk.sh IMAGE
#
# Needs sfdisk (fdisk), mkfs.fat (dosfstools) and mkntfs (ntfs-3g).
set -euo pipefail
image="${1:?usage: make_sample_disk.sh IMAGE}"

MIB=2048  # sectors of 512 bytes in a MiB
# Partitions, in MiB: start and size.
FAT16_AT=1 FAT16_SIZE=64
FAT32_AT=65 FAT32_SIZE=96
NTFS_AT=161 NTFS_SIZE=64
EXT_AT=225 EXT_SIZE=24
LOGICAL_AT=226 LOGICAL_SIZE=23
DISK_SIZE=256

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rm -f "$image"
truncate -s "${DISK_SIZE}M" "$image"
sfdisk --quiet --label dos "$image" <<TABLE
start=$((FAT16_AT * MIB)), size=$((FAT16_SIZE * MIB)), type=6, bootable
start=$((FAT32_AT * MIB)), size=$((FAT32_SIZE * MIB)), type=c
start=$((NTFS_AT * MIB)), size=$((NTFS_SIZE * MIB)), type=7
start=$((EXT_AT * MIB)), size=$((EXT_SIZE * MIB)), type=5
start=$((LOGICAL_AT * MIB)), size=$((LOGICAL_SIZE * MIB)), type=6
TABLE

# mkfs.fat writes inside the image at the partition's offset; the hidden
# sectors field takes the partition's start.
fat() {
  local bits="$1" at="$2" size="$3" label="$4"
  mkfs.fat -F "$bits" -n "$label" -h "$((at * MIB))" --offset="$((at * MIB))" "$image" "$((size * 1024))" >/dev/null 2>&1 ||
    { echo "mkfs.fat failed on the $label partition" >&2; exit 1; }
}
fat 16 "$FAT16_AT" "$FAT16_SIZE" SAMPLE16
fat 32 "$FAT32_AT" "$FAT32_SIZE" SAMPLE32
fat 16 "$LOGICAL_AT" "$LOGICAL_SIZE" LOGICAL

# mkntfs formats a file of the partition's size, which goes into place.
truncate -s "${NTFS_SIZE}M" "$work/ntfs.img"
mkntfs -F -Q -q -s 512 -L SAMPLENTFS -p "$((NTFS_AT * MIB))" -H 255 -S 63 "$work/ntfs.img" >/dev/null 2>&1 ||
  { echo "mkntfs failed" >&2; exit 1; }
# Its blocks of zeros stay holes in the image, which a sparse copy skips.
dd if="$work/ntfs.img" of="$image" bs=1M seek="$NTFS_AT" conv=notrunc,sparse status=none

echo "$image"
