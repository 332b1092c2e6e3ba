/*
 * Formats numbers as decimal or trailing-h hexadecimal text and checks typed numbers against a
 * field's maximum.
 */
#include "editor/core/field_numbers.h"

#include "platform/number_text.h"

namespace {

constexpr uint64_t max32 = 0xFFFFFFFFu;

}  // namespace

FXString qv_decimalText(uint64_t value) {
  FXString out;
  out.format(u"%I64u", value);
  return out;
}

FXString qv_hexText(uint64_t value) {
  FXString out;
  out.format(u"0%I64Xh", value);
  return out;
}

bool qv_acceptNumber(const FXString& text, uint64_t maximum, uint64_t* value) {
  FXulong parsed = 0;
  if (!parseNumber(parsed, text, 10)) return false;
  // Maximum 0 means unbounded; any other maximum also caps the value at 32 bits.
  if (maximum != 0 && (parsed > maximum || parsed > max32)) return false;
  *value = parsed;
  return true;
}
