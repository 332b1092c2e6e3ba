// What the keys and the mouse do to the bytes and the nibble cursor of the
// hex byte field (qv_hex_field.h), apart from any window. The bytes are the
// caller's: an array it owns, replaced when it grows, and its byte count,
// both edited in place. The cursor runs from byte 0 to the append position
// (the count); it stands on the high or the low digit of its byte.
//
// Every operation answers whether the bytes changed (the field then tells
// its dialog); the cursor may move either way.
//
// The caller may put other bytes in place of the field's at any time (the
// search dialog converts its text again when the code page changes): every
// operation first brings the cursor back inside the bytes there are now, so
// that no key reads or writes past them.
#pragma once

#include <cstdint>
#include <memory>

class hex_field_model {
 public:
  static constexpr uint32_t bytes_per_row = 16;

  hex_field_model(std::unique_ptr<uint8_t[]>* bytes, uint32_t* count, uint32_t rows);

  // A hexadecimal digit's value (0..15) at the cursor: on a high digit a
  // zero byte is inserted first unless the field is full (then the digit
  // overwrites); the digit replaces the nibble and the cursor moves right.
  bool typeDigit(unsigned value);
  // One nibble back; a low nibble is then cleared, a byte on its high
  // nibble deleted. Nothing at the start.
  bool backspace();
  // Removes the byte under the cursor; nothing at the append position.
  bool deleteByte();
  void home();
  void end();
  void left();
  void right();
  void up();
  void down();
  // A click on byte `index`, digit `low`: the cursor goes there when it is
  // a byte, or the append position's high digit. false when it stays.
  bool click(uint32_t index, bool low);
  // Focus in: a cursor past the bytes (or on the low digit of the append
  // position) goes to the append position's high digit.
  void focusIn() { fitCursor(); }
  // The same, whenever the caller has changed the bytes: the cursor stays
  // on a byte or on the append position's high digit (on the last byte of
  // a full field).
  void fitCursor();

  // The byte and digit under a point, for cells `cellWidth` wide and rows
  // `rowHeight` high: the blank after a byte's digits belongs to that
  // byte's high digit in its left half and to the next byte's in its right.
  static void positionAt(int x, int y, int cellWidth, int rowHeight, uint32_t* index, bool* low);

  uint32_t capacity() const { return capacity_; }
  uint32_t count() const { return *count_; }
  const uint8_t* bytes() const { return bytes_->get(); }
  uint32_t cursor() const { return cursor_; }
  bool onLowNibble() const { return low_; }
  bool full() const { return *count_ >= capacity_; }

 private:
  void insertZeroAt(uint32_t index);
  void removeAt(uint32_t index);

  std::unique_ptr<uint8_t[]>* bytes_;
  uint32_t* count_;
  uint32_t capacity_;
  uint32_t cursor_ = 0;
  bool low_ = false;
};
