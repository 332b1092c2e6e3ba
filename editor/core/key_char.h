// Typed characters as bytes of a code page: the first character of a key's
// text (UTF-8, as the toolkit delivers it) and its form in the converter's
// code page. A character the code page cannot map fails: no substitute byte
// ever stands in for it.
#pragma once

#include <unicode/ucnv.h>

#include <cstdint>
#include <string_view>

// The first character of UTF-8 text; 0 for an empty text or bytes that are
// no UTF-8.
UChar32 qv_firstKeyChar(std::string_view utf8);

// Converts c to the converter's code page into out (capacity bytes) and
// stores the byte count in *length (may be null). False when the code page
// has no form for c, the form does not fit, or there is no converter.
bool qv_convertKeyChar(UConverter* converter, uint8_t* out, int32_t capacity, UChar32 c,
                       int32_t* length = nullptr);
