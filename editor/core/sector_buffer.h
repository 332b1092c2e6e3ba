// The cached state of one sector of one disk: the bytes as read from the
// disk (read lazily, on first use), the private modified copy made by the
// first edit, the undo records of every edit, and the map of where
// characters of the chosen code page start.
//
// The sector counts as modified while it has undo records. Edits are refused
// on a sector that could not be read and on a disk without the access flag
// (the editor never edits what it could not write back). Nothing is written
// to the disk but by commit, which is done when the sector is on the device
// (the disk is flushed), and a commit that fails keeps the edits.
#pragma once

#include "editor/core/ptr_list.h"
#include "editor/core/qv_object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

class stddisk;
class undo_record;
struct disk_position;

class sector_buffer : public qv_object {
 public:
  // One view-state integer per 32-byte directory entry of a 512-byte sector.
  static constexpr int view_state_count = 16;

  sector_buffer(stddisk* disk, uint32_t sector);
  ~sector_buffer() override;

  stddisk* disk() const { return disk_; }
  uint32_t sector() const { return sector_; }
  uint32_t size() const { return size_; }  // the disk's sector size

  // True until a read of the sector failed (a sector never read is readable).
  bool readable() const { return readable_; }

  // The bytes to show: the modified copy, else the disk data, reading the
  // sector first when it has not been read. An unreadable sector's bytes are
  // whatever the read left and are never to be shown.
  const uint8_t* data();
  const uint8_t* diskData() const { return disk_data_.get(); }
  uint8_t* modifiedCopy() { return copy_.get(); }

  // Two hexadecimal digits (upper case) and a terminating 0, or "??" when
  // the sector is unreadable.
  void hexCell(char16_t out[3], uint32_t offset);
  // The character of the code page that starts at offset: '?' when the
  // sector is unreadable, a blank inside a multi-byte character, '.' for
  // what cannot be shown. A character beyond the 16-bit range comes whole.
  UChar32 charCell(uint32_t offset, UConverter* converter);
  // The modified copy differs from the disk data at offset.
  bool isByteModified(uint32_t offset) const;
  bool isModified() const { return !undo_.empty(); }
  std::size_t undoCount() const { return undo_.count(); }
  const undo_record* lastUndo() const;

  // Reads the sector when needed and makes the modified copy when there is
  // none. false (no copy made) when the sector is unreadable.
  bool beginEdit();
  // Appends a record of an edit made directly in the modified copy.
  void addUndo(undo_record* record);

  // The edits. Each stores the value little-endian at offset and records
  // the old value with the cursor's offset, pane and nibble; an unchanged
  // value is recorded only with force. false when nothing was stored:
  // unreadable sector, disk without the access flag, bytes beyond the
  // sector, or an unchanged value without force.
  bool setByte(const disk_position& cursor, uint32_t offset, uint8_t value, bool force);
  bool setWord(const disk_position& cursor, uint32_t offset, uint16_t value, bool force);
  bool setDword(const disk_position& cursor, uint32_t offset, uint32_t value, bool force);
  bool setQword(const disk_position& cursor, uint32_t offset, uint32_t low, uint32_t high, bool force);
  // source may lie inside the modified copy itself.
  bool setBytes(const uint8_t* source, uint32_t length, const disk_position& cursor, uint32_t offset, bool force);

  // Takes back the newest edit and puts the cursor where that edit was made
  // (in the cursor's current sector). false when there is nothing to undo.
  bool undoLast(disk_position& cursor);
  // Drops the modified copy and every undo record; the disk data stays.
  void revertAll();
  // The byte at offset takes back the disk's value; the undo records stay.
  void revertByte(uint32_t offset);
  // Forgets everything; the sector is read again on next use.
  void discard();
  // Writes the modified copy to the disk, flushes the disk and then forgets
  // everything; the disk's other names drop their copies of the sector
  // (qv_dropWrittenSectors). false when the copy could not be written (disk
  // without the access flag, a failed write, or a failed flush, which lost
  // the write on its way to the device): the copy and its undo records are
  // kept, over the disk data as the disk holds it after the failure
  // (forgetFailedWrite).
  bool commit();
  // The write of commit alone: the modified copy goes to the disk, and the
  // buffer keeps everything. true when there is no copy to write.
  bool writeBack();
  // Reads the disk data again: after a write or a flush of the sector that
  // failed, what was read before need not be what the disk holds. The bytes
  // of the modified copy that the user did not change, and those of the
  // undo records' old values that were the disk's, take the bytes read
  // now, so that the edits stay the user's alone over what the disk holds.
  // false, with everything kept, when the sector cannot be read.
  bool rereadDiskData();
  // After a write or a flush of the sector that failed (the kernel may keep
  // bytes there that its write-back lost): the disk data is read again, the
  // copies of the sector on the disk's other names are dropped
  // (qv_dropWrittenSectors), and every view is redrawn. qv_forgetFailedWrite
  // does the same for a run of sectors.
  void forgetFailedWrite();

  // Stores the kind of each directory entry of the sector's data in the
  // view-state integers.
  void classifyFatEntries();

  int references = 0;
  int viewState[view_state_count] = {};

 private:
  bool read();
  bool readSector(uint8_t* into) const;
  bool editable(uint32_t offset, uint64_t width);
  bool storeValue(const disk_position& cursor, uint32_t offset, uint64_t value, unsigned width, bool force);
  void forgetCharStarts() { map_named_ = false; }
  void buildCharStarts(UConverter* converter, const char* name);

  stddisk* disk_;
  uint32_t sector_;
  uint32_t size_;
  bool readable_ = true;
  std::unique_ptr<uint8_t[]> disk_data_;
  std::unique_ptr<uint8_t[]> copy_;
  ptr_list undo_{true};  // oldest first
  // 0 where a character of the code page starts, 1 inside one.
  std::unique_ptr<uint8_t[]> char_starts_;
  // The converter the map was built for; without a name the map is rebuilt.
  bool map_named_ = false;
  std::string map_name_;
};

// Commits the buffers as one save: each modified copy is written in turn,
// up to the first that fails, then each disk written is flushed once. A
// buffer whose write or whose disk's flush failed keeps its edits (over its
// disk data read again); the others are committed. Answers the first buffer that kept its edits (the
// one to tell the user about), or null when all were committed.
sector_buffer* qv_commitBuffers(const std::vector<sector_buffer*>& buffers);
