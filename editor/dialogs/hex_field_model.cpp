/*
 * Edits the caller's byte array and byte count in place and keeps a nibble cursor on a byte's high
 * or low digit, or on the high digit of the append position. Growing allocates a new array one
 * byte longer and moves it into the caller's pointer; removing shifts the bytes down and only
 * lowers the count. Every key and movement method except home and end first calls fitCursor, so
 * bytes the caller swapped in between calls are never read or written past their count. positionAt
 * turns pixels into a byte and a digit without needing an instance.
 */
#include "editor/dialogs/hex_field_model.h"

#include <algorithm>
#include <cstring>

// The capacity is rows times 16, so 4 rows give 64 bytes. A null array forces the count to 0 so
// that nothing reads through it.
hex_field_model::hex_field_model(std::unique_ptr<uint8_t[]>* bytes, uint32_t* count, uint32_t rows)
    : bytes_(bytes), count_(count), capacity_(rows * bytes_per_row) {
  // A count beyond what the field shows is cut to it; the bytes stay.
  if (*count_ > capacity_) *count_ = capacity_;
  if (!*bytes_) *count_ = 0;
}

void hex_field_model::insertZeroAt(uint32_t index) {
  const uint32_t n = *count_;
  // index may equal n (append). For n = 3 and index = 1, byte 0 is copied, a zero goes to slot 1,
  // and bytes 1..2 move to slots 2..3.
  std::unique_ptr<uint8_t[]> grown(new uint8_t[n + 1]);
  if (index) std::memcpy(grown.get(), bytes_->get(), index);
  grown[index] = 0;
  if (n > index) std::memcpy(grown.get() + index + 1, bytes_->get() + index, n - index);
  *bytes_ = std::move(grown);
  *count_ = n + 1;
}

void hex_field_model::removeAt(uint32_t index) {
  uint8_t* p = bytes_->get();
  // The caller ensures index < count. The array keeps its allocated size.
  std::memmove(p + index, p + index + 1, *count_ - index - 1);
  --*count_;
}

bool hex_field_model::typeDigit(unsigned value) {
  fitCursor();
  if (value > 15) return false;
  if (!low_) {
    // A byte is inserted only on a high digit. fitCursor keeps the cursor at or below the count,
    // so the insertion can be at the append position.
    if (!full()) insertZeroAt(cursor_);
    // Full, on the high digit of a byte: the digit overwrites it.
    if (cursor_ >= *count_) return false;
    uint8_t& b = (*bytes_)[cursor_];
    // This keeps the low nibble. Byte 0x3A with digit 7 becomes 0x7A; a freshly inserted byte
    // becomes 0x70.
    b = uint8_t((b & 0x0F) | (value << 4));
    low_ = true;
    return true;
  }
  uint8_t& b = (*bytes_)[cursor_];
  // Byte 0x7A with digit 5 becomes 0x75.
  b = uint8_t((b & 0xF0) | value);
  // Past the last byte of a full field the cursor stays on its low digit.
  if (cursor_ + 1 < capacity_) {
    ++cursor_;
    low_ = false;
  }
  return true;
}

bool hex_field_model::backspace() {
  fitCursor();
  if (cursor_ == 0 && !low_) return false;
  if (low_) {
    low_ = false;
  } else {
    --cursor_;
    low_ = true;
  }
  // The step back decides the effect. With bytes 12 34, the cursor on 34's low digit steps to its
  // high digit and deletes 34. The cursor on 34's high digit steps to 12's low digit and turns 12
  // into 10.
  if (cursor_ >= *count_) return false;
  if (low_) {
    (*bytes_)[cursor_] &= 0xF0;
  } else {
    removeAt(cursor_);
  }
  return true;
}

bool hex_field_model::deleteByte() {
  fitCursor();
  if (*count_ == 0 || cursor_ >= *count_) return false;
  removeAt(cursor_);
  // After the last byte is removed, the cursor is on the append position, which has only a high
  // digit.
  if (cursor_ >= *count_) low_ = false;
  return true;
}

void hex_field_model::home() {
  cursor_ = 0;
  low_ = false;
}

void hex_field_model::end() {
  if (full()) {
    cursor_ = capacity_ - 1;
    low_ = true;
  } else {
    cursor_ = *count_;
    low_ = false;
  }
}

void hex_field_model::left() {
  fitCursor();
  if (low_) {
    low_ = false;
  } else if (cursor_ > 0) {
    --cursor_;
    low_ = true;
  }
}

void hex_field_model::right() {
  fitCursor();
  if (!low_) {
    // On the append position there is no low digit, so the cursor stays.
    if (cursor_ < *count_) low_ = true;
  } else if (cursor_ + 1 < capacity_) {
    ++cursor_;
    low_ = false;
  }
}

void hex_field_model::up() {
  fitCursor();
  // From the first row the cursor goes to byte 0. Otherwise it keeps its digit one row up.
  if (cursor_ < bytes_per_row) {
    cursor_ = 0;
    low_ = false;
  } else {
    cursor_ -= bytes_per_row;
  }
}

void hex_field_model::down() {
  fitCursor();
  const uint32_t below = cursor_ + bytes_per_row;
  if (below >= capacity_) {
    // Past the capacity: the last byte's low digit, or the append position
    // of a field that is not full.
    end();
  } else if (below >= *count_) {
    cursor_ = *count_;
    low_ = false;
  } else {
    cursor_ = below;
  }
}

bool hex_field_model::click(uint32_t index, bool low) {
  if (index < *count_) {
    cursor_ = index;
    low_ = low;
    return true;
  }
  // The append position is reachable only on its high digit and only while the field is not full.
  if (index == *count_ && !low && index < capacity_) {
    cursor_ = index;
    low_ = false;
    return true;
  }
  return false;
}

void hex_field_model::fitCursor() {
  // With capacity 64 and count 10, a cursor at 30 goes to 10, high digit. In a full field with
  // count 64, a cursor at 64 goes to min(64, 63) = 63. With capacity 0 it goes to 0.
  if (cursor_ > *count_ || (cursor_ == *count_ && low_) || (capacity_ && cursor_ >= capacity_)) {
    cursor_ = std::min(*count_, capacity_ ? capacity_ - 1 : 0);
    low_ = false;
  }
}

void hex_field_model::positionAt(int x, int y, int cellWidth, int rowHeight, uint32_t* index, bool* low) {
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // The last cell of a row is the last byte's low digit.
  const int cell = std::min(cellWidth > 0 ? x / cellWidth : 0, int(3 * bytes_per_row) - 2);
  uint32_t i = uint32_t(cell / 3) + uint32_t(rowHeight > 0 ? y / rowHeight : 0) * bytes_per_row;
  bool l = false;
  // Cell remainder 0 is the high digit, 1 the low digit, 2 the blank. With cellWidth 8 and x = 21:
  // cell 2 is a blank, 21 % 8 = 5 ≥ 4, so byte 1's high digit. The index may lie beyond the bytes;
  // click then refuses it.
  switch (cell % 3) {
    case 0: break;
    case 1: l = true; break;
    default:
      if (cellWidth > 0 && x % cellWidth >= cellWidth / 2) ++i;
      break;
  }
  *index = i;
  *low = l;
}
