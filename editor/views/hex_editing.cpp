#include "editor/views/hex_editing.h"

#include "editor/core/disk_position.h"
#include "editor/core/key_char.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_view.h"

namespace {

// Room for any character's form in any code page of the table.
constexpr int32_t key_bytes_capacity = 16;

// Keys below this are control characters, never typed into a sector.
constexpr UChar32 first_typed_char = 0x20;

}  // namespace

hex_editing::hex_editing(sector_view& view, const hex_layout& layout, UConverter* converter)
    : view_(view), layout_(layout), converter_(converter) {}

bool hex_editing::moveTo(const disk_position& target) {
  view_.cursor->moveTo(target);
  view_.cursorMoved(nullptr);
  return true;
}

bool hex_editing::cursorDown() {
  const disk_position& c = *view_.cursor;
  const hex_row_step step = layout_.rowDown(c.offset);
  if (step.sectorStep > 0 && c.sector >= view_.lastSector) return false;
  disk_position target = c;
  target.sector += step.sectorStep;
  target.offset = step.offset;
  return moveTo(target);
}

bool hex_editing::cursorUp() {
  const disk_position& c = *view_.cursor;
  const hex_row_step step = layout_.rowUp(c.offset);
  if (step.sectorStep < 0 && c.sector <= view_.firstSector) return false;
  disk_position target = c;
  target.sector -= step.sectorStep < 0 ? 1 : 0;
  target.offset = step.offset;
  return moveTo(target);
}

// While a block is being extended, a step in the hex pane takes a second
// nibble with it, so that the block grows by whole bytes.
bool hex_editing::nibbleStep(bool forward) {
  const auto step = [&](disk_position& p) {
    return forward ? p.nextNibble(view_.lastSector) : p.prevNibble(view_.firstSector);
  };
  disk_position target = *view_.cursor;
  if (!step(target)) return false;
  const bool byWholeBytes = view_.markingStarted || (view_.blockMarked && view_.shiftHeld);
  if (target.pane == PANE_HEX && byWholeBytes) {
    disk_position second = target;
    if (step(second)) target = second;
  }
  return moveTo(target);
}

bool hex_editing::cursorRight() { return nibbleStep(true); }

bool hex_editing::cursorLeft() { return nibbleStep(false); }

void hex_editing::switchPane() {
  view_.cursor->togglePane();
  view_.redrawCursor(false);
  view_.redrawCursor(true);
}

bool hex_editing::sectorStart() {
  if (view_.cursor->offset == 0) return false;
  disk_position target = *view_.cursor;
  target.offset = 0;
  return moveTo(target);
}

bool hex_editing::sectorEnd() {
  const uint32_t last = layout_.sectorSize - 1;
  if (view_.cursor->offset >= last) return false;
  disk_position target = *view_.cursor;
  target.offset = last;
  return moveTo(target);
}

void hex_editing::rangeStart() {
  disk_position target = *view_.cursor;
  target.sector = view_.firstSector;
  target.offset = 0;
  moveTo(target);
}

void hex_editing::rangeEnd() {
  disk_position target = *view_.cursor;
  target.sector = view_.lastSector;
  target.offset = layout_.sectorSize - 1;
  moveTo(target);
}

namespace {

// The nearest row `distance` or less away (down or up) whose cell in the
// cursor's column holds a byte of the range.
bool pageTarget(const hex_layout& layout, const disk_position& cursor, FXlong distance, bool down, disk_position* out) {
  FXint x = 0;
  FXlong y = 0;
  layout.pointOf(cursor, &x, &y);
  for (FXlong d = distance; d > 0; d -= layout.rowHeight) {
    const FXlong at = down ? y + d : y - d;
    if (at < 0) continue;
    const hex_hit hit = layout.positionAt(x, at, cursor.pane, cursor.nibble);
    if (hit.header || hit.sector < layout.firstSector || hit.sector > layout.lastSector) continue;
    disk_position p = cursor;
    p.sector = static_cast<uint32_t>(hit.sector);
    p.offset = hit.offset;
    p.pane = hit.pane;
    p.nibble = hit.nibble;
    FXint px = 0;
    FXlong py = 0;
    layout.pointOf(p, &px, &py);
    if (px != x) continue;  // the short row has no byte in this column
    *out = p;
    return true;
  }
  return false;
}

}  // namespace

bool hex_editing::pageDown(FXint viewHeight) {
  disk_position target;
  if (!pageTarget(layout_, *view_.cursor, FXlong(viewHeight) - layout_.rowHeight, true, &target)) return false;
  return moveTo(target);
}

bool hex_editing::pageUp(FXint viewHeight) {
  disk_position target;
  if (!pageTarget(layout_, *view_.cursor, FXlong(viewHeight) - 2 * FXlong(layout_.rowHeight), false, &target))
    return false;
  return moveTo(target);
}

void hex_editing::showEdit() {
  if (converter_ && ucnv_getMaxCharSize(converter_) > 1) qv_redrawAllViews();
}

void hex_editing::typeChar(uint8_t c) {
  disk_position& cursor = *view_.cursor;
  sector_buffer* buffer = view_.bufferOfCursor();
  uint8_t value = c;
  if (cursor.pane == PANE_HEX) {
    const uint8_t* bytes = buffer->data();
    if (!qv_typedNibble(bytes[cursor.offset], c, cursor.nibble == NIBBLE_LOW, &value)) return;
  }
  if (buffer->setByte(cursor, cursor.offset, value, true)) showEdit();
  cursorRight();
}

bool hex_editing::typeBytes(const uint8_t* bytes, uint32_t count) {
  disk_position& cursor = *view_.cursor;
  if (count == 0 || uint64_t(cursor.offset) + count > layout_.sectorSize) return false;
  if (view_.bufferOfCursor()->setBytes(bytes, count, cursor, cursor.offset, true)) showEdit();
  // On past the character; at the range's end the cursor stops on its last
  // byte.
  disk_position target = cursor;
  bool moved = false;
  for (uint32_t i = 0; i < count && target.nextByte(view_.lastSector); ++i) moved = true;
  if (moved) moveTo(target);
  return true;
}

bool hex_editing::typeKeyChar(UChar32 c) {
  uint8_t bytes[key_bytes_capacity];
  int32_t length = 0;
  if (converter_) {
    if (!qv_convertKeyChar(converter_, bytes, key_bytes_capacity, c, &length)) return false;
  } else {
    // No code page chosen yet: plain ASCII only.
    if (c <= 0 || c >= 0x80) return false;
    bytes[0] = static_cast<uint8_t>(c);
    length = 1;
  }
  if (length == 1 ? bytes[0] < first_typed_char : c < first_typed_char) return false;
  view_.shiftHeld = false;
  if (view_.cursor->pane == PANE_HEX) {
    // Digits are the typed character itself, whatever its code-page form.
    typeChar(c < 0x80 ? static_cast<uint8_t>(c) : uint8_t(0xFF));
    return true;
  }
  if (length == 1)
    typeChar(bytes[0]);
  else
    typeBytes(bytes, static_cast<uint32_t>(length));
  return true;
}

void hex_editing::revertCursorByte() {
  cursorLeft();
  sector_buffer* buffer = view_.bufferOfCursor();
  if (buffer->modifiedCopy()) {
    buffer->revertByte(view_.cursor->offset);
    showEdit();
  }
}
