// Numbers and byte counts as text for the user, and the small number helpers
// of the editor's fields and dialogs.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

// Size units; sizeUnitAuto asks for the unit to be chosen from the count.
enum : int {
  sizeUnitBytes = 0,
  sizeUnitKB = 1,
  sizeUnitMB = 2,
  sizeUnitGB = 3,
  sizeUnitTB = 4,
  sizeUnitAuto = 5,
};

// By unit: 1024 to the power of the unit, and 999 of that unit, the largest
// count shown in it.
extern const double sizeDivisors[5];
extern const double sizeThresholds[5];
// " bytes", " KB", " MB", " GB", " TB": not translated.
extern const char16_t* const sizeUnitNames[5];

// The format's text for the value; empty for a null format.
FXString formatNumber(const icu::NumberFormat* format, double value);

// The smallest unit (from bytes up to TB) whose threshold the count does
// not exceed, but at least `lowestUnit`.
int sizeUnitFor(double byteCount, int lowestUnit);
// Fraction digits for the count in that unit: 3 below 10 units, 2 below
// 100, 1 below 1000, else 0; never more than `mostDecimals`.
unsigned sizeDecimals(double byteCount, int unit, unsigned mostDecimals);
// The count in the unit with that many decimals (-1: as sizeDecimals
// chooses), followed by the unit's name.  Until the locale services are set
// up, only the unit's name.
FXString formatSize(double byteCount, int unit, int decimals);

// Flag of byteToDigits and uintToDigits: write a NUL after the digits.
constexpr FXuint digitsTerminate = 4;
// The decimal digits of the value without leading zeros (one 0 for zero);
// the buffer holds 4 units for a byte and 11 for a 32-bit value.  Returns
// the number of digits.
FXint byteToDigits(char16_t* buffer, FXuint value, FXuint flags);  // low 8 bits
FXint uintToDigits(char16_t* buffer, FXuint value, FXuint flags);

// A number typed by the user: decimal (in `base`), or hexadecimal with a
// trailing "h" or a leading "0x", with blanks before and after it.  Fails
// on a text without a digit (after the "0x"), on a digit outside the base
// and on a value beyond 64 bits.
bool parseNumber(FXulong& out, const icu::UnicodeString& text, FXuint base);
