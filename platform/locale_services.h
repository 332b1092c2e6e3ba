// What the program needs to turn numbers into text for the user's locale,
// set up while the application is created: four number formats with at most
// 0 to 3 fraction digits, the run-time library's locale, and the converter
// for 8-bit texts in the system's ANSI code page.
#pragma once

#include "platform/fxtypes.h"

#include <unicode/numfmt.h>
#include <unicode/ucnv.h>

// Format i is the default locale's number format showing at most i fraction
// digits (no trailing zeros); null when it could not be made.
extern icu::NumberFormat* digitsFormats[4];

// Sets everything up afresh (a second call first releases the first one's).
// The two texts are not used.  False when a number format could not be
// made; the others are still usable.
bool initLocaleServices(const char* unused1, const char* unused2);
// Deletes the formats and closes the converter.  Safe to call at any time.
void releaseLocaleServices();

// The format with at most `index` (0..3) fraction digits, or null.
icu::NumberFormat* getDigitsFormat(int index);

// The converter for the ANSI code page, opened on the first call (under the
// name that matches the code page, else the fallback "iso-8859-1"); null
// when neither opens.  Kept until releaseLocaleServices.
UConverter* getAnsiConverter();

// The converter name that matches a Windows ANSI code page, or null when
// the code page has no converter of its own (the fallback "iso-8859-1"
// then serves).
const char* ansiConverterNameFor(FXuint codepage);
