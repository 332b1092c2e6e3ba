/*
 * Gives every structure-form field its shared behaviour. A field binds to its form and a sector
 * offset, and answers whether it covers a byte or overlaps a range. It switches colours for the
 * marked block and for unreadable sectors. It passes lookups of the buffer, cursor, converter and
 * disk on to the form. Subclasses supply the widget, the size and the colours.
 */
#include "editor/views/field_link.h"

#include "editor/core/buffer_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/views/fx_form_view.h"

#include <fx.h>

field_link::field_link(fx_form_view* f, uint32_t o) : form(f), offset(o) {}

field_link::~field_link() {
  // Lets the form drop its pointer to this field before the field is gone.
  if (form) form->fieldGone(this);
}

void field_link::unhighlight() {
  setBackground(normalBackground());
  markUnreadable();
}

void field_link::markUnreadable() { setTextColour(readable() ? normalTextColour() : UnreadableColor); }

void field_link::highlight() {
  setBackground(HighlightColor);
  setTextColour(HighlightTextColor);
}

bool field_link::covers(uint32_t sectorOffset) {
  const uint32_t size = getSize();
  // Subtracts before comparing so the sum cannot overflow: at offset 11 with size 2, byte 12 gives
  // 1 < 2 and is covered, while byte 13 gives 2 and is not.
  return size != 0 && sectorOffset >= getOffset() && sectorOffset - getOffset() < size;
}

bool field_link::overlaps(uint32_t first, uint32_t size) {
  const uint64_t mine = getSize();
  return mine != 0 && size != 0 && uint64_t(getOffset()) < uint64_t(first) + size &&
         uint64_t(first) < getOffset() + mine;
}

void field_link::refreshLinked() {
  // Skips an empty slot and this field itself, so showing a value never comes back to the same
  // field through its own link.
  if (linked && *linked && *linked != this) (*linked)->showValue();
}

sector_buffer* field_link::buffer() { return form->bufferOfCursor(); }

bool field_link::readable() { return form->cursorReadable(); }

const disk_position& field_link::editCursor() { return *form->cursor; }

UConverter* field_link::converter() { return form->switcher ? form->switcher->converter() : nullptr; }

stddisk* field_link::disk() { return form->disk; }

void field_link::written() {
  // Cleared first so the value shown next counts as stored, not as a pending edit.
  edited = false;
  showValue();
  form->sectorWritten(this);
}
