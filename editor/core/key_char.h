// Characters and bytes of a code page: the first character of a key's text
// (UTF-8, as the toolkit delivers it) and its form in the converter's code
// page, and the character one byte stands for. What the code page cannot
// map fails: no substitute ever stands in for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/ucnv.h>

// The first character of UTF-8 text; 0 for an empty text or bytes that are
// no UTF-8.
UChar32 qv_firstKeyChar(std::string_view utf8);

// The bytes of the text (length UTF-16 units) in the converter's code page
// into *bytes (may be null). False when the code page has no form for one
// of its characters (a lone surrogate included), or there is no converter.
bool qv_codePageForm(UConverter* converter, const UChar* text, int32_t length, std::string* bytes);

// Converts c to the converter's code page into out (capacity bytes) and
// stores the byte count in *length (may be null). False when the code page
// has no form for c, the form does not fit, or there is no converter.
bool qv_convertKeyChar(UConverter* converter, uint8_t* out, int32_t capacity, UChar32 c, int32_t* length = nullptr);

// The character the single byte stands for in the converter's code page,
// into *out. False when the code page has no character for the byte alone
// (unmapped, or only the start of a longer sequence), when it is beyond
// the 16-bit range, or when there is no converter.
bool qv_byteToUnicode(UConverter* converter, UChar* out, uint8_t byte);
