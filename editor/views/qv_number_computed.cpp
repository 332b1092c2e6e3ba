/*
 * Shows read-only computed numbers: the byte form calls its function on the sector buffer and
 * shows hexadecimal, the word form calls its function alone and shows decimal.
 */
#include "editor/views/qv_number_computed.h"

#include "editor/core/field_numbers.h"

qv_number_computed::qv_number_computed(fx_form_view* f, FX::FXComposite* parent, byte_function b, FXuint opts,
                                       FXint width)
    : qv_number(f, 0, parent, opts, width), byteValue(b) {
  // Not editable, so applyText only redraws and write is never reached.
  setEditable(false);
}

qv_number_computed::qv_number_computed(fx_form_view* f, FX::FXComposite* parent, word_function w, FXuint opts,
                                       FXint width)
    : qv_number(f, 0, parent, opts, width), wordValue(w) {
  setEditable(false);
}

void qv_number_computed::format(FXString& out, uint64_t value) {
  out = byteValue ? qv_hexText(value) : qv_decimalText(value);
}

uint64_t qv_number_computed::read() {
  if (byteValue) return byteValue(buffer());
  return wordValue ? wordValue() : 0;
}
