/*
 * Stores the old bytes of one sector edit and writes them back into the buffer's modified copy.
 * Each typed record encodes its value little-endian and goes through restore and rebaseBytes,
 * which check the bounds against the sector's size. rebase lets a record follow a fresh read of
 * the disk. A byte of the old value that matched the disk's byte before the read takes the new
 * disk byte, and a byte the user had already changed keeps its value.
 */
#include "editor/core/undo_record.h"

#include "common/little_endian.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"

#include <cstring>

undo_record::undo_record(const disk_position& cursor, uint32_t at)
    : offset(at), cursorOffset(cursor.offset), cursorPane(cursor.pane), cursorNibble(cursor.nibble) {}

void undo_record::restore(sector_buffer* buffer, const uint8_t* bytes, uint32_t length) const {
  uint8_t* copy = buffer ? buffer->modifiedCopy() : nullptr;
  // The sum is done in 64 bits so a large offset cannot wrap; with size 512, offset 510 and length
  // 4 the sum is 514 > 512, so nothing is written.
  if (!copy || uint64_t(offset) + length > buffer->size()) return;
  std::memcpy(copy + offset, bytes, length);
}

void undo_record::rebaseBytes(uint8_t* old, uint32_t length, const uint8_t* before, const uint8_t* now,
                              uint32_t size) const {
  if (!before || !now || uint64_t(offset) + length > size) return;
  // Example: before[offset] is 0x41, old[0] is 0x41 and now[offset] is 0x42, so old[0] becomes
  // 0x42; an old byte of 0x00 there would stay 0x00.
  for (uint32_t i = 0; i < length; ++i)
    if (old[i] == before[offset + i]) old[i] = now[offset + i];
}

undo_byte::undo_byte(const disk_position& cursor, uint32_t at, uint8_t value) : undo_record(cursor, at), old(value) {}

void undo_byte::apply(sector_buffer* buffer) const { restore(buffer, &old, 1); }

void undo_byte::rebase(const uint8_t* before, const uint8_t* now, uint32_t size) {
  rebaseBytes(&old, 1, before, now, size);
}

undo_word::undo_word(const disk_position& cursor, uint32_t at, uint16_t value) : undo_record(cursor, at), old(value) {}

void undo_word::apply(sector_buffer* buffer) const {
  uint8_t bytes[2];
  write_le16(bytes, old);
  restore(buffer, bytes, 2);
}

void undo_word::rebase(const uint8_t* before, const uint8_t* now, uint32_t size) {
  uint8_t bytes[2];
  write_le16(bytes, old);
  rebaseBytes(bytes, 2, before, now, size);
  // The value is read back from the bytes, because rebase may have replaced some of them.
  old = read_le16(bytes);
}

undo_dword::undo_dword(const disk_position& cursor, uint32_t at, uint32_t value)
    : undo_record(cursor, at), old(value) {}

void undo_dword::apply(sector_buffer* buffer) const {
  uint8_t bytes[4];
  write_le32(bytes, old);
  restore(buffer, bytes, 4);
}

void undo_dword::rebase(const uint8_t* before, const uint8_t* now, uint32_t size) {
  uint8_t bytes[4];
  write_le32(bytes, old);
  rebaseBytes(bytes, 4, before, now, size);
  old = read_le32(bytes);
}

// The 64-bit value is kept as two 32-bit halves, with low at offset and high at offset + 4.
undo_qword::undo_qword(const disk_position& cursor, uint32_t at, uint32_t low, uint32_t high)
    : undo_record(cursor, at), oldLow(low), oldHigh(high) {}

void undo_qword::apply(sector_buffer* buffer) const {
  uint8_t bytes[8];
  write_le32(bytes, oldLow);
  write_le32(bytes + 4, oldHigh);
  restore(buffer, bytes, 8);
}

void undo_qword::rebase(const uint8_t* before, const uint8_t* now, uint32_t size) {
  uint8_t bytes[8];
  write_le32(bytes, oldLow);
  write_le32(bytes + 4, oldHigh);
  rebaseBytes(bytes, 8, before, now, size);
  oldLow = read_le32(bytes);
  oldHigh = read_le32(bytes + 4);
}

undo_bytes::undo_bytes(const disk_position& cursor, const uint8_t* source, uint32_t count, uint32_t at)
    : undo_record(cursor, at), old(new uint8_t[count ? count : 1]), length(count) {
  if (count) std::memcpy(old.get(), source, count);
}

void undo_bytes::apply(sector_buffer* buffer) const { restore(buffer, old.get(), length); }

void undo_bytes::rebase(const uint8_t* before, const uint8_t* now, uint32_t size) {
  rebaseBytes(old.get(), length, before, now, size);
}
