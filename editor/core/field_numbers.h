// Numbers as the editor's fields and dialogs show them and take them typed:
// the structure forms' number fields, the fill dialog's byte, the search
// dialog's offset and the file dialog's offset and size.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

// "%I64u" and "0%I64Xh".
FXString qv_decimalText(uint64_t value);
FXString qv_hexText(uint64_t value);
// The value of a typed number (decimal, or hexadecimal with a trailing "h"
// or a leading "0x") when a field with that maximum may take it: with a
// maximum (not 0) a value above it or above 32 bits is refused; without
// one, any 64-bit value is taken.
bool qv_acceptNumber(const FXString& text, uint64_t maximum, uint64_t* value);
