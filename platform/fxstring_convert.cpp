/*
 * Converts between the ICU-based FXString and the toolkit string through UTF-8 both ways. Lengths
 * are passed explicitly, so embedded NULs survive.
 */
#include "platform/fxstring_convert.h"

#include <cstring>
#include <string>

#include <unicode/stringpiece.h>

FX::FXString toFox(const FXString& s) {
  std::string utf8;
  s.toUTF8String(utf8);
  return FX::FXString(utf8.data(), static_cast<FX::FXint>(utf8.size()));
}

FXString fromFox(const FX::FXString& s) {
  return FXString(icu::UnicodeString::fromUTF8(icu::StringPiece(s.text(), s.length())));
}

FXString fromFox(const FX::FXchar* utf8) {
  if (!utf8) return FXString();
  return FXString(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8, static_cast<int32_t>(std::strlen(utf8)))));
}
