/*
 * Reads typed numbers with parseNumber in base 10 and writes values back as unsigned 64-bit
 * decimal text.
 */
#include "editor/dialogs/typed_number.h"

#include "platform/number_text.h"

typed_number qv_readTypedNumber(const FXString& text) {
  typed_number out;
  FXulong value = 0;
  out.parsed = parseNumber(value, text, 10);
  if (out.parsed) out.value = value;
  return out;
}

FXString qv_decimalText(uint64_t value) {
  FXString text;
  return text.format(u"%I64u", value);
}
