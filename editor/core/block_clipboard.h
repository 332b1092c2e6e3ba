// The editor's block clipboard: the last block copied (its disk, first and
// last byte, size and the view it was copied in), with the block's bytes
// kept when it lies inside one sector.
//
// A paste that stays inside the target's sector goes into that sector's
// modified copy as one undo record. A paste across sectors writes every
// target sector straight to the disk (after the dispatcher's confirmation),
// through a window of 64 KiB of source sectors; it runs backwards when the
// target starts inside the block, after its first byte, on the same disk,
// so that no source byte is overwritten before it is read, also when a
// write fails part-way. Unsaved edits in the target sectors are neither
// written nor dropped without the save prompt.
#pragma once

#include <cstdint>
#include <memory>

class stddisk;
struct disk_position;

// The view indexes the compatibility rules know.
inline constexpr int qv_hex_view_index = 0;
inline constexpr int qv_partition_table_view_index = 1;

class block_clipboard {
 public:
  // Records the block (previous values: its first byte; current: its last)
  // and the view it was copied in. A block inside one cached sector keeps a
  // copy of its bytes (with the sector's unsaved edits); any other block
  // keeps none and is read at paste time. A block of no bytes (its last
  // byte before its first) is refused: false, and the clipboard keeps what
  // it held.
  bool copyFrom(const disk_position& block, int viewIndex);
  void clear();
  bool empty() const { return size == 0; }

  // The block does not fit between the target and the end of its sector
  // (a block of 4 GiB or more never fits).
  bool overflowsSector(const disk_position& target) const;
  // The sector that would receive the block's last byte.
  uint64_t endSector(const disk_position& target) const;
  // Whether the block may be pasted at target in the view: anywhere in or
  // from the hex view, partition entry onto partition entry, folder entries
  // in the FAT folder view, else only at the offset it came from in the
  // same view.
  bool isCompatible(const disk_position& target, int targetView) const;

  // Pastes the block at target, whose sector must be cached (nothing
  // happens otherwise). true when all of it was pasted; false when nothing
  // or only a part was: a read or write error (reported), Cancel in the
  // progress dialog, or the save prompt answered Cancel (nothing written).
  bool pasteAt(const disk_position& target);

  uint64_t size = 0;                 // bytes; 0: empty
  std::unique_ptr<uint8_t[]> bytes;  // kept bytes, or null
  stddisk* disk = nullptr;
  uint32_t firstSector = 0;
  uint32_t firstOffset = 0;
  uint32_t lastSector = 0;
  uint32_t lastOffset = 0;
  int viewIndex = 0;

 private:
  bool pasteInSector(const disk_position& target);
  bool pasteAcross(const disk_position& target);
};

// The process-wide clipboard.
block_clipboard& qv_blockClipboard();
