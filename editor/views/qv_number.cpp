/*
 * Runs the shared cycle of the numeric fields. showValue fills the text from read and format, or
 * "?" for unreadable bytes. applyText, on leaving, checks an edited text against getMax and getMin
 * before write, and otherwise shows the stored value again. qv_number_value adds the little-endian
 * byte access.
 */
#include "editor/views/qv_number.h"

#include "editor/core/field_numbers.h"
#include "editor/views/field_values.h"
#include "platform/fxstring_convert.h"

#include <fx.h>

FXIMPLEMENT_ABSTRACT(qv_number, qv_text_field, nullptr, 0)

namespace {

// The pixels a field's width has beyond its characters.
constexpr FXint field_extra_width = 4;

}  // namespace

qv_number::qv_number(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts, FXint width)
    : qv_text_field(f, o, parent, width, opts), widthChars(width) {}

FXint qv_number::getDefaultWidth() {
  const FXint widest = widestCharacter(widthCharacters());
  // A widest glyph of 0 falls back to FXTextField's own default width.
  if (widest == 0) return FXTextField::getDefaultWidth();
  // For example, 10 columns with a widest glyph of 8 pixels give 10 * 8 + 4 = 84.
  return widthChars * widest + field_extra_width;
}

void qv_number::showValue() {
  FXString text;
  if (readable())
    format(text, read());
  else
    text = u"?";
  setText(toFox(text));
  // A freshly shown text counts as unedited, so leaving the field without typing writes nothing.
  edited = false;
  refreshLinked();
}

void qv_number::applyText() {
  // An untouched field writes nothing: what it shows is what is stored.
  if (!isEditable() || !edited) {
    if (!isEditable()) showValue();
    return;
  }
  uint64_t value = 0;
  // A getMax of 0 means any 64-bit value, so the minimum is checked only when there is a maximum.
  if (!qv_acceptNumber(typedText(), getMax(), &value) || (getMax() != 0 && value < getMin())) {
    showValue();
    return;
  }
  // A write that changes no bytes still redraws, so the text takes the field's own format again.
  if (write(value))
    written();
  else
    showValue();
}

// --- values of 1 to 8 bytes ---

qv_number_value::qv_number_value(fx_form_view* f, uint32_t o, FX::FXComposite* parent, FXuint opts, FXint width,
                                 unsigned b, bool h)
    : qv_number(f, o, parent, opts, width), bytes(b), hex(h) {}

// A 2-byte field gives (1 << 16) - 1 = 65535; 8 bytes returns 0, meaning any value, because a
// 64-bit shift would overflow.
uint64_t qv_number_value::getMax() { return bytes >= 8 ? 0 : (uint64_t(1) << (8 * bytes)) - 1; }

void qv_number_value::format(FXString& out, uint64_t value) { out = hex ? qv_hexText(value) : qv_decimalText(value); }

uint64_t qv_number_value::read() { return qv_readValue(buffer(), offset, bytes); }

bool qv_number_value::write(uint64_t value) { return qv_writeValue(buffer(), editCursor(), offset, bytes, value); }
