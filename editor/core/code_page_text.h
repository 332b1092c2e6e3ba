// Texts in a code page: the bytes of a text field (a name, a label) shown as
// text, and a typed text made into the field's bytes.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

#include <unicode/ucnv.h>

// n bytes in the converter's code page (without one, each byte is the
// character of its value).
FXString qv_codePageText(const uint8_t* bytes, uint32_t n, UConverter* converter);
// The text in the code page in n bytes filled with `fill` after it; a text
// that takes more is cut after its last whole character that fits. false
// (out undefined) when a character has no form in the code page.
bool qv_codePageBytes(const FXString& text, UConverter* converter, uint8_t fill, uint8_t* out, uint32_t n);
