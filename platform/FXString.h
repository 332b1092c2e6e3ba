// The system's one string type: UTF-16 text on ICU's UnicodeString, with the
// helpers the rest of the program calls on it (fields, printf-style and
// locale number text, parsing, case-insensitive comparison, toolkit streams,
// 8-bit conversions) and the argument type of formatted messages.
//
// The toolkit's own FX::FXString is UTF-8; platform/fxstring_convert.h turns
// one into the other at every toolkit call.
#pragma once

#include "platform/fxtypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace FX {
class FXStream;
}

class FXString;

// One argument of FXString::format.  The variadic front end wraps every
// argument in one of these, so the formatter always knows what it was given
// and a conversion that does not match its argument writes nothing instead
// of reading the wrong bytes.
class FXFormatArg {
 public:
  enum Kind : unsigned char { None, Signed, Unsigned, Real, Text16, Text8, Pointer };

  FXFormatArg() = default;

  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) FXFormatArg(T v) {
    if constexpr (std::is_signed_v<T>) {
      kind = Signed;
      i = static_cast<long long>(v);
    } else {
      kind = Unsigned;
      u = static_cast<unsigned long long>(v);
    }
  }
  template <typename T>
  requires std::is_enum_v<T> FXFormatArg(T v) : FXFormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
  FXFormatArg(bool v) : kind(Unsigned), u(v ? 1u : 0u) {}
  FXFormatArg(double v) : kind(Real), d(v) {}
  FXFormatArg(float v) : kind(Real), d(v) {}
  FXFormatArg(long double v) : kind(Real), d(static_cast<double>(v)) {}
  FXFormatArg(const char16_t* s);  // NUL-terminated; null prints "(null)"
  FXFormatArg(char16_t* s) : FXFormatArg(static_cast<const char16_t*>(s)) {}
  FXFormatArg(const icu::UnicodeString& s);
  FXFormatArg(std::u16string_view s) : kind(Text16), s16(s.data()), len(s.size()) {}
  FXFormatArg(const std::u16string& s) : kind(Text16), s16(s.data()), len(s.size()) {}
  FXFormatArg(const char* s);  // NUL-terminated 8-bit text; null prints "(null)"
  FXFormatArg(char* s) : FXFormatArg(static_cast<const char*>(s)) {}
  FXFormatArg(const void* p) : kind(Pointer), u(reinterpret_cast<std::uintptr_t>(p)) {}

  Kind kind = None;
  union {
    long long i;
    unsigned long long u = 0;
    double d;
  };
  const char16_t* s16 = nullptr;  // Text16: the units (not necessarily terminated)
  const char* s8 = nullptr;       // Text8: the bytes (not necessarily terminated)
  std::size_t len = 0;            // Text16/Text8: count of units or bytes
  bool null = false;              // Text16/Text8 given as a null pointer
};

class FXString : public icu::UnicodeString {
 public:
  // Longest text FXString::format produces; more is cut off.
  static constexpr FXint FormatLimit = 0x7FFF;

  FXString() = default;
  FXString(const char16_t* s);  // NUL-terminated; null gives the empty string
  FXString(char16_t* s) : FXString(static_cast<const char16_t*>(s)) {}
  explicit FXString(char16_t unit);
  FXString(const char16_t* s, FXint n);
  FXString(const icu::UnicodeString& s) : icu::UnicodeString(s) {}
  FXString(icu::UnicodeString&& s) noexcept : icu::UnicodeString(std::move(s)) {}
  FXString(const FXString& s) = default;
  FXString(FXString&& s) noexcept = default;
  // 8-bit text has a code page; say which one with assignNarrowString.
  FXString(const char*) = delete;
  ~FXString() override;

  // ICU's own overloads stay reachable beside the ones added here.
  using icu::UnicodeString::extract;
  using icu::UnicodeString::operator=;

  FXString& operator=(const FXString& s);
  FXString& operator=(FXString&& s) noexcept;
  FXString& operator=(const icu::UnicodeString& s);
  FXString& operator=(icu::UnicodeString&& s) noexcept;
  FXString& operator=(const char16_t* s);  // null gives the empty string
  FXString& operator=(const char*) = delete;

  static UClassID getStaticClassID();
  UClassID getDynamicClassID() const override;

  // The units, NUL-terminated in the string's own storage (made one unit
  // longer when needed; the length stays).  Valid until the string changes.
  const char16_t* text() const;

  // Replaces the contents by `length` bytes decoded with the named code page
  // (null: ICU's default converter).  An unknown code page leaves the string
  // empty.
  FXString& assignNarrow(const char* bytes, FXint length, const char* codepage);
  FXString& assignNarrowString(const char* bytes, const char* codepage);

  // Field n (from 0) of the text split at every `delimiter`; empty when the
  // text has fewer than n delimiters.
  FXString extract(FXint n, char16_t delimiter) const;
  // The same field with every `remove` unit taken out of it.
  FXString extractStripped(FXint n, char16_t delimiter, char16_t remove) const;

  FXString left(FXint n) const;   // the first n units (all of them when n is larger)
  FXString right(FXint n) const;  // the last n units (all of them when n is larger)

  // printf-style formatting of UTF-16 text.  Conversions: d i u o x X c s p
  // e E f F g G a A and %%; flags - + space # 0; width and precision as
  // numbers or '*'; sizes hh h l ll I32 I64 I z j t L.  %s takes UTF-16
  // text (char16_t*, FXString, u16string), %hs 8-bit text in ICU's default
  // code page; %c takes a UTF-16 unit, %hc an 8-bit one.  The result
  // replaces the contents and is cut at FormatLimit units.
  template <typename... Args>
  FXString& format(const char16_t* fmt, const Args&... args) {
    const FXFormatArg list[] = {FXFormatArg(args)..., FXFormatArg()};
    return vformat(fmt, list, sizeof...(Args));
  }
  FXString& vformat(const char16_t* fmt, const FXFormatArg* args, std::size_t count);

  // Empties the string, then formats the message pattern (ICU MessageFormat
  // syntax) with the arguments; a pattern that fails leaves it empty.
  FXString& formatMessage(const icu::UnicodeString& pattern, const class FXFormattable& arg);
  FXString& formatMessage(const icu::UnicodeString& pattern, const class FXFormattable* args, FXint count);
};

static_assert(sizeof(FXString) == sizeof(icu::UnicodeString), "FXString adds no data member");

FXString operator+(const FXString& a, const FXString& b);
FXString operator+(const FXString& a, const char16_t* b);

// One argument of a formatted message: a text, a signed or an unsigned
// integer.  Unsigned values show over their whole range 0..4294967295.
class FXFormattable : public icu::Formattable {
 public:
  FXFormattable() = default;
  FXFormattable(const char16_t* s);  // copies the text; null gives the empty text
  FXFormattable(const icu::UnicodeString& s) : icu::Formattable(s) {}
  FXFormattable(FXint v) : icu::Formattable(static_cast<int32_t>(v)) {}
  FXFormattable(FXuint v) : icu::Formattable(static_cast<int64_t>(v)) {}
  // Wider integers keep their value too.
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, FXint> &&
           !std::is_same_v<T, FXuint> && !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
           !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t>)
      FXFormattable(T v)
      : icu::Formattable(wide(v)) {}
  FXFormattable(const FXFormattable&) = default;
  FXFormattable& operator=(const FXFormattable&) = default;
  ~FXFormattable() override;

  static UClassID getStaticClassID();
  UClassID getDynamicClassID() const override;

 private:
  template <typename T>
  static icu::Formattable wide(T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      if (v > static_cast<T>(INT64_MAX)) return icu::Formattable(static_cast<double>(v));
    }
    return icu::Formattable(static_cast<int64_t>(v));
  }
};

static_assert(sizeof(FXFormattable) == sizeof(icu::Formattable),
              "arrays of FXFormattable are handed to ICU as Formattable arrays");

// Formats made before main: "%.*f", "%.*G", "%.*E" (fixed, general, exponent).
extern const FXString realFormats[3];
// The default locale's number format, made before main and never deleted.
extern icu::NumberFormat* defaultNumberFormat;
extern UErrorCode defaultNumberFormatStatus;
// Status word of the system's message formatting.  Each formatting call
// clears it first.  One per thread, so that threads do not share it.
extern thread_local UErrorCode formatStatus;

// Number to text.  Base 10 uses defaultNumberFormat (locale digits and
// grouping); other bases 2..16 write plain upper-case digits.
FXString FXStringValUnsigned(FXuint value, FXuint base = 10);
FXString FXStringValInt(FXint value, FXint base = 10);
// style 0 fixed, 1 general, 2 exponent (capital letters)
FXString FXStringValReal(FXdouble value, FXint precision = 6, FXuchar style = 0);

// Text to number in the given base (0: C prefixes); ok (may be null) is true
// only when the whole text, blanks included, was the number.  Values beyond
// 32 bits clamp like the 32-bit C library does.
FXint FXIntVal(const FXString& s, FXint base = 10, FXbool* ok = nullptr);
FXuint FXUIntVal(const FXString& s, FXint base = 10, FXbool* ok = nullptr);
// Locale-aware parse (grouping and decimal point); 0 when the text does not
// begin with a number.
FXint FXIntValLocale(const FXString& s);
FXdouble FXDoubleVal(const FXString& s);

// Case-insensitive comparisons (default locale's lower-casing, then unit by
// unit); negative, 0 or positive.
FXint comparecase(const FXString& a, const FXString& b);
FXint comparecaseChars(const char16_t* a, const char16_t* b);  // null counts as empty
FXint comparecaseN(const FXString& a, const FXString& b, FXint n);
FXint compareN(const FXString& a, const FXString& b, FXint n);

// Toolkit streams: an unsigned 32-bit count of units, then the units.
FX::FXStream& operator<<(FX::FXStream& store, const FXString& s);
FX::FXStream& operator>>(FX::FXStream& store, FXString& s);

// Conversions with the system's ANSI code page (platform/oslayer/codepages.h).
// Both stop after a NUL within the input (converting it); a negative input
// size means "up to and including the NUL".  An output size of 0 asks for the
// size needed; otherwise the result is the count written, 0 when it does not
// fit or the conversion fails.
FXint fxwidetonarrow(char* out, FXint outSize, const char16_t* in, FXint inSize);
FXint fxnarrowtowide(char16_t* out, FXint outSize, const char* in, FXint inSize);
// *out = a new[]'d NUL-terminated ANSI copy of `in` (null for null).
void fxnarrowdup(char** out, const char16_t* in);

// Owns the 8-bit copy (ICU's default code page) of a string; null for an
// empty string.
class FXNarrowBuffer {
 public:
  explicit FXNarrowBuffer(const FXString& s);
  ~FXNarrowBuffer();
  FXNarrowBuffer(const FXNarrowBuffer&) = delete;
  FXNarrowBuffer& operator=(const FXNarrowBuffer&) = delete;

  const char* text() const { return buffer; }
  operator const char*() const { return buffer; }

 private:
  char* buffer = nullptr;
};

// Opens an ICU converter by the system's code-page name: "utf-16" means
// UTF-16 little-endian without a byte-order mark; null opens the default
// converter.  `status` is cleared first.
UConverter* fxOpenConverter(const char* codepage, UErrorCode& status);
