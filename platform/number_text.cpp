/*
 * Formats byte counts with a unit from bytes to TB, writes unsigned values as UTF-16 decimal
 * digits, and parses unsigned numbers in a given base with two hexadecimal notations. formatSize
 * picks its unit with sizeUnitFor and its decimals with sizeDecimals, both driven by the same
 * divisor and threshold tables, then formats through the locale's digit format.
 */
#include "platform/number_text.h"

#include "platform/locale_services.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr double kilo = 1024.0;

}  // namespace

const double sizeDivisors[5] = {1.0, kilo, kilo* kilo, kilo* kilo* kilo, kilo* kilo* kilo* kilo};
// A count moves to the next unit once it passes 999 of the current one.
const double sizeThresholds[5] = {999.0, 999.0 * kilo, 999.0 * kilo* kilo, 999.0 * kilo* kilo* kilo,
                                  999.0 * kilo* kilo* kilo* kilo};
const char16_t* const sizeUnitNames[5] = {u" bytes", u" KB", u" MB", u" GB", u" TB"};

FXString formatNumber(const icu::NumberFormat* format, double value) {
  FXString text;
  // A null format gives an empty string.
  if (format) format->format(value, text);
  return text;
}

int sizeUnitFor(double byteCount, int lowestUnit) {
  int unit = sizeUnitTB;
  for (int u = sizeUnitBytes; u < sizeUnitTB; ++u) {
    // First unit whose threshold reaches the count: 1,000,000 bytes passes 999 but not 1,022,976,
    // so KB. Larger counts, and a NaN, which fails every comparison, end at TB.
    if (sizeThresholds[u] >= byteCount) {
      unit = u;
      break;
    }
  }
  // lowestUnit can only raise the unit; the result is clamped to the tables' range.
  return std::clamp(std::max(unit, lowestUnit), int(sizeUnitBytes), int(sizeUnitTB));
}

unsigned sizeDecimals(double byteCount, int unit, unsigned mostDecimals) {
  if (unit < sizeUnitBytes || unit > sizeUnitTB) unit = sizeUnitFor(byteCount, sizeUnitBytes);
  double inUnit = byteCount / sizeDivisors[unit];
  // About four significant digits: 976.6 KB gets 1 decimal, 5.2 gets 3; 1000 or more in the unit
  // gets none.
  unsigned decimals = inUnit >= 1000 ? 0 : inUnit >= 100 ? 1 : inUnit >= 10 ? 2 : 3;
  return std::min(decimals, mostDecimals);
}

FXString formatSize(double byteCount, int unit, int decimals) {
  if (unit < sizeUnitBytes || unit > sizeUnitTB) unit = sizeUnitFor(byteCount, sizeUnitBytes);
  // -1 asks for the automatic count with no cap.
  if (decimals == -1) decimals = static_cast<int>(sizeDecimals(byteCount, unit, std::numeric_limits<unsigned>::max()));
  FXString text = formatNumber(getDigitsFormat(decimals), byteCount / sizeDivisors[unit]);
  // Unit names begin with a space, so 1,000,000 bytes gives 976.6 in the digit format followed by
  // " KB".
  text.append(sizeUnitNames[unit]);
  return text;
}

namespace {

FXint writeDigits(char16_t* buffer, std::uint32_t value, FXuint flags) {
  char16_t reversed[10];
  FXint count = 0;
  // The do-while writes one digit for 0; a 32-bit value has at most 10 digits, the size of
  // `reversed`.
  do {
    reversed[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (FXint i = 0; i < count; ++i) buffer[i] = reversed[count - 1 - i];
  // The terminator is not counted in the returned length, so the buffer needs one more place with
  // digitsTerminate.
  if (flags & digitsTerminate) buffer[count] = u'\0';
  return count;
}

bool isBlank(char16_t c) { return c == u' '; }
bool isHexMark(char16_t c) { return c == u'h' || c == u'H'; }
bool isPrefixMark(char16_t c) { return c == u'x' || c == u'X'; }

// The value of a digit or letter, or -1 for anything else.
int digitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

}  // namespace

// Only the low byte is written: 0x1FF gives "255".
FXint byteToDigits(char16_t* buffer, FXuint value, FXuint flags) { return writeDigits(buffer, value & 0xFFu, flags); }

FXint uintToDigits(char16_t* buffer, FXuint value, FXuint flags) { return writeDigits(buffer, value, flags); }

bool parseNumber(FXulong& out, const icu::UnicodeString& text, FXuint base) {
  out = 0;
  // out is zeroed first, so every failure leaves it 0.
  if (base < 2 || base > 36) return false;
  const FXint length = text.length();

  // The end of the number proper, before trailing blanks; a trailing "h"
  // there (not as the very first character) makes the number hexadecimal.
  FXint end = length;
  while (end > 0 && isBlank(text.charAt(end - 1))) --end;
  // end >= 2 keeps a lone "h" from setting the base; it then fails for want of a digit. "  1Fh "
  // gives 31.
  if (end >= 2 && isHexMark(text.charAt(end - 1))) base = 16;

  FXint pos = 0;
  while (pos < length && isBlank(text.charAt(pos))) ++pos;
  // Empty or blank-only text is no number.
  if (pos == length) return false;

  FXulong value = 0;
  bool sawPrefix = false, sawHexMark = false;
  bool digitAfterPrefix = false;  // with no prefix: any digit at all
  for (; pos < length; ++pos) {
    char16_t c = text.charAt(pos);
    if (isBlank(c)) {
      // A blank ends the number; only blanks may follow it.
      if (pos < end) return false;
      break;
    }
    // h is tested before digits, so it is never a digit even in bases above 17; it is accepted
    // once, only as the last character before trailing blanks, and not after an x prefix.
    if (isHexMark(c)) {
      if (sawHexMark || sawPrefix || pos != end - 1) return false;
      sawHexMark = true;
      continue;
    }
    if (isPrefixMark(c)) {
      // x needs leading zeros only: "0x1F" and "00x1F" give 31, while "1x5" and "x5" fail.
      if (sawPrefix || sawHexMark || !digitAfterPrefix || value != 0) return false;
      sawPrefix = true;
      digitAfterPrefix = false;
      base = 16;
      continue;
    }
    int digit = digitValue(c);
    if (digit < 0 || static_cast<FXuint>(digit) >= base) return false;
    // Rejects a digit that would push value * base + digit past the largest FXulong.
    if (value > (std::numeric_limits<FXulong>::max() - static_cast<FXulong>(digit)) / base) return false;
    value = value * base + static_cast<FXulong>(digit);
    digitAfterPrefix = true;
  }
  // A text of marks and blanks alone ("h ", "0x ") is no number: taking it
  // as 0 would let a field store 0 that nobody typed.
  if (!digitAfterPrefix) return false;
  out = value;
  return true;
}
