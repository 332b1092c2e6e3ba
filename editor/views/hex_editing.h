// What the keys and the mouse do to the hex view's cursor and bytes, apart
// from any window: cursor moves over the layout's rows, typing into both
// panes and BackSpace, all through a view's sector_view and the sector
// cache. The hex view makes one for each key it handles.
//
// Every move stays inside the opened range and ends with the view's
// cursorMoved; a move the range refuses changes nothing.
#pragma once

#include "editor/views/hex_layout.h"

#include <cstdint>

#include <unicode/ucnv.h>

class sector_view;
struct disk_position;

class hex_editing {
 public:
  // converter: the code page of the character pane (may be null).
  hex_editing(sector_view& view, const hex_layout& layout, UConverter* converter);

  bool cursorDown();
  bool cursorUp();
  // One nibble (hex pane) or byte (character pane); in the hex pane a
  // second nibble while a block is being extended, so that it grows by
  // whole bytes.
  bool cursorRight();
  bool cursorLeft();
  // Tab: the other pane, at the same byte; only the cursor cells repaint.
  void switchPane();
  bool sectorStart();
  bool sectorEnd();
  void rangeStart();
  void rangeEnd();
  // A viewport `viewHeight` pixels tall down or up, to the nearest row that
  // has a byte in the cursor's column.
  bool pageDown(FXint viewHeight);
  bool pageUp(FXint viewHeight);

  // A typed byte: in the character pane the new byte; in the hex pane a
  // hex digit in place of the digit under the cursor (anything else is
  // ignored). The byte is stored with an undo record even when it does not
  // change, and the cursor moves on.
  void typeChar(uint8_t c);
  // The bytes of one typed character in the character pane, stored whole
  // with one undo record when they fit in the sector from the cursor on
  // (false, and nothing changes, when they do not); the cursor moves past
  // them.
  bool typeBytes(const uint8_t* bytes, uint32_t count);
  // A key's character: false when the key is not the view's (a control
  // character, or one the code page cannot write). In the hex pane only
  // hex digits count; in the character pane the character's code-page form
  // is stored whole, never a part or a substitute of it.
  bool typeKeyChar(UChar32 c);
  // BackSpace: one step left, then that byte takes back the disk's value;
  // the undo records stay.
  void revertCursorByte();

 private:
  bool moveTo(const disk_position& target);
  bool nibbleStep(bool forward);
  // After an edit at offset: in a code page of several bytes per character
  // the bytes after it may read differently now.
  void showEdit();

  sector_view& view_;
  hex_layout layout_;
  UConverter* converter_;
};
