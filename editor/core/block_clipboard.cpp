#include "editor/core/block_clipboard.h"

#include "editor/core/block_progress.h"
#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_runs.h"
#include "editor/core/sector_view.h"
#include "engine/model/disk.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The source sectors a paste reads at a time, in bytes.
constexpr uint32_t paste_window_bytes = 65536;
// The target sectors it writes at a time, in bytes.
constexpr uint32_t paste_batch_bytes = 65536;

// The starts of the four partition entries.
constexpr uint32_t partition_entry_starts[] = {446, 462, 478, 494};

bool isPartitionEntryStart(uint32_t offset) {
  return std::find(std::begin(partition_entry_starts), std::end(partition_entry_starts), offset) !=
         std::end(partition_entry_starts);
}

// A copy of n bytes from a byte position of one disk to one of another (or
// the same) disk, through a window of whole source sectors, writing whole
// target sectors; the bytes of the first and last target sectors outside
// the copy are read first, so that they stay.
class sector_copy {
 public:
  sector_copy(stddisk* from, uint64_t fromByte, stddisk* to, uint64_t toByte, uint64_t n, bool backward)
      : src_(from),
        dst_(to),
        sa_(from->sector_size),
        sb_(to->sector_size),
        a0_(fromByte),
        b0_(toByte),
        n_(n),
        backward_(backward),
        srcFirst_(fromByte / sa_),
        srcLast_((fromByte + n - 1) / sa_),
        dstFirst_(toByte / sb_),
        dstLast_((toByte + n - 1) / sb_) {
    // Room for the window and for every source sector one target sector
    // needs, whatever the two sector sizes.
    capacity_ = std::max<uint64_t>(paste_window_bytes / sa_, sb_ / sa_ + 2);
    window_.resize(std::size_t(capacity_) * sa_);
    batch_ = std::max<uint32_t>(1, paste_batch_bytes / sb_);
    if (backward_) {
      // A batch never reaches source bytes it has not copied yet, whatever
      // part of a failing batch the disk takes: it spans no more sectors
      // than the target lies above the source.
      batch_ = uint32_t(std::clamp<uint64_t>((b0_ - a0_) / sb_, 1, batch_));
    }
    out_.resize(std::size_t(batch_) * sb_);
    lo_ = hi_ = backward_ ? srcLast_ + 1 : srcFirst_;
    readLo_ = srcLast_ + 1;
    readHi_ = srcFirst_;
    // Where the copy keeps the bytes' places in their sectors, each target
    // sector it fills whole is one whole source sector.
    if (sa_ == sb_ && a0_ % sa_ == b0_ % sb_) {
      wholeFirst_ = (b0_ + sb_ - 1) / sb_;
      wholeEnd_ = (b0_ + n_) / sb_;
    }
  }

  uint64_t targetSectors() const { return dstLast_ - dstFirst_ + 1; }
  uint64_t sourceSectors() const { return srcLast_ - srcFirst_ + 1; }
  uint64_t sourceUnread() const { return backward_ ? readLo_ - srcFirst_ : srcLast_ + 1 - readHi_; }

  // Runs the copy; false at a read or write error or at Cancel.
  bool run(qv_progress_run& progress, const bool& cancel) {
    uint64_t written = 0;
    uint64_t batchStart = 0;  // the batch's lowest (forwards) or highest (backwards) sector
    uint32_t inBatch = 0;
    auto flush = [&]() {
      const uint64_t low = backward_ ? batchStart - inBatch + 1 : batchStart;
      const qv_write_order order = backward_ ? qv_write_order::from_end : qv_write_order::forwards;
      if (!qv_writeSectors(dst_, uint32_t(low), batchAt(inBatch), inBatch, order)) return false;
      const uint64_t before = written;
      written += inBatch;
      progress.advance(written);
      if (progress.shown() && written / progress.step() != before / progress.step())
        progress.showSectorsLeft(sourceUnread());
      inBatch = 0;
      return true;
    };
    const uint64_t count = targetSectors();
    for (uint64_t k = 0; k < count;) {
      const uint64_t t = targetAt(k);
      if (inBatch == 0) batchStart = t;
      const uint64_t whole = inBatch == 0 ? wholeRunFrom(t, std::min<uint64_t>(batch_, count - k)) : 0;
      if (whole > 0) {
        // Read straight into the batch, with no window between.
        const uint64_t low = backward_ ? t - whole + 1 : t;
        if (!readSource((a0_ + (low * sb_ - b0_)) / sa_, batchAt(uint32_t(whole)), whole)) return false;
        inBatch = uint32_t(whole);
        k += whole;
      } else {
        uint8_t* sector = out_.data() + std::size_t(backward_ ? batch_ - 1 - inBatch : inBatch) * sb_;
        if (!assemble(t, sector)) return false;
        ++inBatch;
        ++k;
        // A batch that a run of whole sectors follows ends before it.
        if (inBatch < batch_ && k < count && wholeRunFrom(targetAt(k), 1) == 0) continue;
      }
      if (!flush()) return false;
      if (cancel && k < count) return false;
    }
    return true;
  }

 private:
  // The k-th target sector in the copy's order.
  uint64_t targetAt(uint64_t k) const { return backward_ ? dstLast_ - k : dstFirst_ + k; }

  // The start of a batch of `sectors` in the write buffer: batches fill it
  // from its start forwards and from its end backwards.
  uint8_t* batchAt(uint32_t sectors) { return out_.data() + (backward_ ? std::size_t(batch_ - sectors) * sb_ : 0); }

  // How many target sectors from t, in the copy's order and at most limit,
  // are whole sectors of the copy that come whole from source sectors.
  uint64_t wholeRunFrom(uint64_t t, uint64_t limit) const {
    if (t < wholeFirst_ || t >= wholeEnd_) return 0;
    return std::min(limit, backward_ ? t - wholeFirst_ + 1 : wholeEnd_ - t);
  }

  // Reads count source sectors from first, keeping count of what was read.
  bool readSource(uint64_t first, uint8_t* into, uint64_t count) {
    if (!qv_readSectors(src_, uint32_t(first), into, uint32_t(count))) return false;
    readLo_ = std::min(readLo_, first);
    readHi_ = std::max(readHi_, first + count);
    return true;
  }

  // Fills target sector t: its part of the copy from the window, the rest
  // from the disk.
  bool assemble(uint64_t t, uint8_t* sector) {
    const uint64_t sectorStart = t * sb_;
    const uint64_t partStart = std::max(b0_, sectorStart);
    const uint64_t partEnd = std::min(b0_ + n_, sectorStart + sb_);
    if (partEnd - partStart < sb_ && !qv_readSectors(dst_, uint32_t(t), sector, 1)) return false;
    const uint64_t fromStart = a0_ + (partStart - b0_);
    const uint64_t fromEnd = a0_ + (partEnd - b0_);
    if (!cover(fromStart, fromEnd)) return false;
    std::memcpy(sector + (partStart - sectorStart), windowAt(fromStart), std::size_t(partEnd - partStart));
    return true;
  }

  // Where source byte `at` (held by the window) lies in it. The window's
  // sectors sit at its start forwards and at its end backwards.
  const uint8_t* windowAt(uint64_t at) const {
    const uint64_t base = backward_ ? capacity_ - (hi_ - lo_) : 0;
    return window_.data() + std::size_t(base * sa_ + (at - lo_ * sa_));
  }

  // Makes the window hold the source bytes [from, to).
  bool cover(uint64_t from, uint64_t to) {
    const uint64_t needLo = from / sa_;
    const uint64_t needHi = (to + sa_ - 1) / sa_;
    if (lo_ <= needLo && hi_ >= needHi) return true;
    if (!backward_) {
      // Sectors before the one needed first are done with.
      const uint64_t keepLo = std::max(lo_, std::min(needLo, hi_));
      const uint64_t kept = hi_ - keepLo;
      if (kept && keepLo != lo_)
        std::memmove(window_.data(), window_.data() + std::size_t((keepLo - lo_) * sa_), std::size_t(kept * sa_));
      lo_ = keepLo;
      if (kept == 0) lo_ = hi_ = needLo;
      const uint64_t count = std::min(capacity_ - (hi_ - lo_), srcLast_ + 1 - hi_);
      if (count == 0 || !readSource(hi_, window_.data() + std::size_t((hi_ - lo_) * sa_), count)) return false;
      hi_ += count;
    } else {
      // Sectors after the one needed last are done with.
      const uint64_t keepHi = std::min(hi_, std::max(needHi, lo_));
      const uint64_t kept = keepHi - lo_;
      if (kept && keepHi != hi_) {
        const std::size_t oldBase = std::size_t(capacity_ - (hi_ - lo_)) * sa_;
        const std::size_t newBase = std::size_t(capacity_ - kept) * sa_;
        std::memmove(window_.data() + newBase, window_.data() + oldBase, std::size_t(kept * sa_));
      }
      hi_ = keepHi;
      if (kept == 0) lo_ = hi_ = needHi;
      const uint64_t count = std::min(capacity_ - (hi_ - lo_), lo_ - srcFirst_);
      const std::size_t at = std::size_t(capacity_ - (hi_ - lo_) - count) * sa_;
      if (count == 0 || !readSource(lo_ - count, window_.data() + at, count)) return false;
      lo_ -= count;
    }
    return lo_ <= needLo && hi_ >= needHi;
  }

  stddisk* src_;
  stddisk* dst_;
  uint64_t sa_, sb_;
  uint64_t a0_, b0_, n_;
  bool backward_;
  uint64_t srcFirst_, srcLast_, dstFirst_, dstLast_;
  uint64_t capacity_ = 0;  // sectors of the window
  std::vector<uint8_t> window_;
  uint64_t lo_ = 0, hi_ = 0;  // the window holds source sectors [lo, hi)
  uint64_t readLo_, readHi_;  // the source sectors read so far lie in [readLo, readHi)
  // The target sectors [wholeFirst, wholeEnd) read whole from the source;
  // none where the copy moves bytes to other places in their sectors.
  uint64_t wholeFirst_ = 0, wholeEnd_ = 0;
  uint32_t batch_ = 1;  // target sectors per write
  std::vector<uint8_t> out_;
};

}  // namespace

block_clipboard& qv_blockClipboard() {
  static block_clipboard clipboard;
  return clipboard;
}

bool block_clipboard::copyFrom(const disk_position& block, int view) {
  if (block.byteCount() == 0) return false;
  disk = block.disk;
  firstSector = block.previousSector;
  firstOffset = block.previousOffset;
  lastSector = block.sector;
  lastOffset = block.offset;
  size = block.byteCount();
  viewIndex = view;
  // Bytes kept from an earlier block must never stand in for this one.
  bytes.reset();
  if (firstSector != lastSector || !disk) return true;
  sector_buffer* buffer = qv_bufferAt(disk, firstSector);
  if (!buffer) return true;
  const uint8_t* data = buffer->data();
  if (!buffer->readable() || uint64_t(firstOffset) + size > buffer->size()) return true;
  bytes.reset(new uint8_t[std::size_t(size)]);
  std::memcpy(bytes.get(), data + firstOffset, std::size_t(size));
  return true;
}

void block_clipboard::clear() {
  size = 0;
  bytes.reset();
}

bool block_clipboard::overflowsSector(const disk_position& target) const {
  return uint64_t(target.offset) + size > target.sectorSize();
}

uint64_t block_clipboard::endSector(const disk_position& target) const { return target.sectorAfter(size ? size : 1); }

bool block_clipboard::isCompatible(const disk_position& target, int targetView) const {
  if (viewIndex == qv_hex_view_index || targetView == qv_hex_view_index) return true;
  if (viewIndex == qv_partition_table_view_index && targetView == qv_partition_table_view_index &&
      isPartitionEntryStart(target.offset) && isPartitionEntryStart(firstOffset))
    return true;
  if (viewIndex == qv_fat_folder_view_index && targetView == qv_fat_folder_view_index) return true;
  return viewIndex == targetView && target.offset == firstOffset;
}

bool block_clipboard::pasteAt(const disk_position& target) {
  if (empty() || !disk || !target.disk || !qv_bufferAt(target)) return false;
  return overflowsSector(target) ? pasteAcross(target) : pasteInSector(target);
}

bool block_clipboard::pasteInSector(const disk_position& target) {
  if (!bytes) {
    // The block's sectors as they are now (with unsaved edits). A target
    // sector larger than the source's takes a block of many source sectors.
    const uint32_t S = disk->sector_size;
    const uint64_t sectors = (uint64_t(firstOffset) + size + S - 1) / S;
    if (uint64_t(lastSector) + 1 - firstSector != sectors) return false;
    std::vector<uint8_t> read(std::size_t(sectors) * S);
    if (!qv_readSectors(disk, firstSector, read.data(), uint32_t(sectors))) return false;
    bytes.reset(new uint8_t[std::size_t(size)]);
    std::memcpy(bytes.get(), read.data() + firstOffset, std::size_t(size));
  }
  sector_buffer* buffer = qv_bufferAt(target);
  return buffer && buffer->setBytes(bytes.get(), uint32_t(size), target, target.offset, true);
}

bool block_clipboard::pasteAcross(const disk_position& target) {
  stddisk* to = target.disk;
  if (!to->exclusive) return false;
  const uint64_t lastTarget = endSector(target);
  if (lastTarget > to->last_sector) return false;
  const uint64_t fromByte = uint64_t(firstSector) * disk->sector_size + firstOffset;
  const uint64_t toByte = uint64_t(target.sector) * to->sector_size + target.offset;
  // A target that starts inside the block, after its first byte, is written
  // from the end, so that each source byte is read before it is overwritten;
  // one that starts before it, also in the same sector, from the start: a
  // copy that fails part-way then leaves every byte it has not copied yet.
  const bool backward = to == disk && toByte > fromByte && toByte < fromByte + size;
  if (!qv_settleTouchedSectors(to, target.sector, lastTarget)) return false;

  sector_copy copy(disk, fromByte, to, toByte, size, backward);
  bool cancel = false;
  qv_progress_run progress(catalogString(MSG_PASTE_PROGRESS), copy.targetSectors(), &cancel, false);
  if (progress.shown()) progress.showSectorsLeft(copy.sourceSectors());
  const bool copied = copy.run(progress, cancel);
  return qv_flushDirectWrites(to, target.sector, uint32_t(lastTarget)) && copied;
}
