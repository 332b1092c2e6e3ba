// The one pair of conversions between the system's UTF-16 FXString and the
// toolkit's UTF-8 FX::FXString, used at every toolkit call (texts in, texts
// out, SEL_CHANGED/SEL_VERIFY data).
#pragma once

#include "platform/FXString.h"

#include <cstdarg>

#include <FXString.h>

// Unpaired surrogates become U+FFFD.
FX::FXString toFox(const FXString& s);
// Bytes that are not UTF-8 become U+FFFD.  Embedded NULs are kept.
FXString fromFox(const FX::FXString& s);
// NUL-terminated UTF-8 as the toolkit passes it in message data; null gives
// the empty string.
FXString fromFox(const FX::FXchar* utf8);
