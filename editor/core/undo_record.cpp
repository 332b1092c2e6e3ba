#include "editor/core/undo_record.h"

#include "common/little_endian.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"

#include <cstring>

undo_record::undo_record(const disk_position& cursor, uint32_t at)
    : offset(at), cursorOffset(cursor.offset), cursorPane(cursor.pane), cursorNibble(cursor.nibble) {}

void undo_record::restore(sector_buffer* buffer, const uint8_t* bytes, uint32_t length) const {
  uint8_t* copy = buffer ? buffer->modifiedCopy() : nullptr;
  if (!copy || uint64_t(offset) + length > buffer->size()) return;
  std::memcpy(copy + offset, bytes, length);
}

undo_byte::undo_byte(const disk_position& cursor, uint32_t at, uint8_t value) : undo_record(cursor, at), old(value) {}

void undo_byte::apply(sector_buffer* buffer) const { restore(buffer, &old, 1); }

undo_word::undo_word(const disk_position& cursor, uint32_t at, uint16_t value) : undo_record(cursor, at), old(value) {}

void undo_word::apply(sector_buffer* buffer) const {
  uint8_t bytes[2];
  write_le16(bytes, old);
  restore(buffer, bytes, 2);
}

undo_dword::undo_dword(const disk_position& cursor, uint32_t at, uint32_t value)
    : undo_record(cursor, at), old(value) {}

void undo_dword::apply(sector_buffer* buffer) const {
  uint8_t bytes[4];
  write_le32(bytes, old);
  restore(buffer, bytes, 4);
}

undo_qword::undo_qword(const disk_position& cursor, uint32_t at, uint32_t low, uint32_t high)
    : undo_record(cursor, at), oldLow(low), oldHigh(high) {}

void undo_qword::apply(sector_buffer* buffer) const {
  uint8_t bytes[8];
  write_le32(bytes, oldLow);
  write_le32(bytes + 4, oldHigh);
  restore(buffer, bytes, 8);
}

undo_bytes::undo_bytes(const disk_position& cursor, const uint8_t* source, uint32_t count, uint32_t at)
    : undo_record(cursor, at), old(new uint8_t[count ? count : 1]), length(count) {
  if (count) std::memcpy(old.get(), source, count);
}

void undo_bytes::apply(sector_buffer* buffer) const { restore(buffer, old.get(), length); }
