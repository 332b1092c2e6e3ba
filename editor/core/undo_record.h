// One edit of a sector's modified copy: where the bytes changed, what they
// held before, and where the cursor that made the edit stood, so that undo
// can put both back. Multi-byte values are little-endian in the sector.
#pragma once

#include "editor/core/qv_object.h"

#include <cstdint>
#include <memory>

struct disk_position;
class sector_buffer;

class undo_record : public qv_object {
 public:
  undo_record(const disk_position& cursor, uint32_t offset);

  // Writes the saved old value back into the buffer's modified copy.
  virtual void apply(sector_buffer* buffer) const = 0;
  // The sector's disk data was read again: it held `before` (size bytes)
  // and holds `now`. Each byte of the old value that was the disk's (equal
  // to before's at its offset) becomes now's.
  virtual void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) = 0;

  uint32_t offset;        // of the changed bytes in the sector
  uint32_t cursorOffset;  // the cursor's offset, pane and nibble at the edit
  uint8_t cursorPane;
  uint8_t cursorNibble;

 protected:
  // Writes length bytes at the record's offset of the buffer's modified copy
  // (nothing when there is no copy or the bytes would not fit).
  void restore(sector_buffer* buffer, const uint8_t* bytes, uint32_t length) const;
  // rebase for the length bytes of an old value (nothing when they would
  // not fit the sector).
  void rebaseBytes(uint8_t* old, uint32_t length, const uint8_t* before, const uint8_t* now, uint32_t size) const;
};

class undo_byte : public undo_record {
 public:
  undo_byte(const disk_position& cursor, uint32_t offset, uint8_t old);
  void apply(sector_buffer* buffer) const override;
  void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) override;
  uint8_t old;
};

class undo_word : public undo_record {
 public:
  undo_word(const disk_position& cursor, uint32_t offset, uint16_t old);
  void apply(sector_buffer* buffer) const override;
  void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) override;
  uint16_t old;
};

class undo_dword : public undo_record {
 public:
  undo_dword(const disk_position& cursor, uint32_t offset, uint32_t old);
  void apply(sector_buffer* buffer) const override;
  void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) override;
  uint32_t old;
};

class undo_qword : public undo_record {
 public:
  undo_qword(const disk_position& cursor, uint32_t offset, uint32_t oldLow, uint32_t oldHigh);
  void apply(sector_buffer* buffer) const override;
  void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) override;
  uint32_t oldLow;
  uint32_t oldHigh;
};

class undo_bytes : public undo_record {
 public:
  // Copies length bytes from source: the bytes before the edit.
  undo_bytes(const disk_position& cursor, const uint8_t* source, uint32_t length, uint32_t offset);
  void apply(sector_buffer* buffer) const override;
  void rebase(const uint8_t* before, const uint8_t* now, uint32_t size) override;
  std::unique_ptr<uint8_t[]> old;
  uint32_t length;
};
