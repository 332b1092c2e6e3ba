// Numbers in the fields of the editor's block dialogs: typed as parseNumber
// reads them (decimal, or hexadecimal with a trailing "h" or a leading
// "0x") and shown in decimal.
#pragma once

#include <cstdint>

#include "platform/FXString.h"

struct typed_number {
  bool parsed = false;  // the text is a number (of at most 64 bits)
  uint64_t value = 0;
  bool fits32() const { return parsed && value <= 0xFFFFFFFFull; }
  uint32_t low32() const { return uint32_t(value); }
};

typed_number qv_readTypedNumber(const FXString& text);
FXString qv_decimalText(uint64_t value);
