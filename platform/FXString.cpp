/*
 * Implements the UTF-16 string type on ICU's UnicodeString, together with field splitting, a
 * printf-style formatter, ICU messages, number and text conversion, case-insensitive comparison,
 * toolkit stream I/O and 8-bit code page conversion. For formatting, vformat scans the format,
 * parseSpec reads each conversion into a ConversionSpec, and the write functions append the result
 * through Output, which drops everything past FormatLimit. Number text and locale parsing share
 * one process-wide NumberFormat, made during static initialisation; numberFormat() creates it
 * again if it is still missing. Message formatting reports through the thread-local formatStatus.
 * Each function here that opens an ICU converter closes it before returning, except
 * fxOpenConverter, which hands it to its caller.
 */
#include "platform/FXString.h"

#include "platform/oslayer/codepages.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include <fxver.h>
#include <FXHash.h>
#include <FXStream.h>
#include <fxdefs.h>
#include <unicode/msgfmt.h>
#include <unicode/ustring.h>

// ---------------------------------------------------------------------------
// Process-wide objects, made before main in this order.

const FXString realFormats[3] = {FXString(u"%.*f"), FXString(u"%.*G"), FXString(u"%.*E")};

// Status of the latest attempt to create defaultNumberFormat; makeDefaultNumberFormat clears it
// before each try.
UErrorCode defaultNumberFormatStatus = U_ZERO_ERROR;

namespace {
// Creates the default locale's NumberFormat; on failure it deletes whatever ICU returned and gives
// null, so callers fall back to ASCII digits or a failed parse.
icu::NumberFormat* makeDefaultNumberFormat() {
  defaultNumberFormatStatus = U_ZERO_ERROR;
  icu::NumberFormat* f = icu::NumberFormat::createInstance(defaultNumberFormatStatus);
  if (U_FAILURE(defaultNumberFormatStatus)) {
    delete f;
    return nullptr;
  }
  return f;
}
}  // namespace

// Dynamic initialisation runs after realFormats, because objects in one file are initialised in
// their order of definition.
icu::NumberFormat* defaultNumberFormat = makeDefaultNumberFormat();

thread_local UErrorCode formatStatus = U_ZERO_ERROR;

namespace {

// A caller running before this file's own initialisers still gets a format.
const icu::NumberFormat* numberFormat() {
  // While creation keeps failing, each call tries again.
  if (!defaultNumberFormat) defaultNumberFormat = makeDefaultNumberFormat();
  return defaultNumberFormat;
}

// Gives text() and vformat an empty terminated string when there is no buffer or no format.
const char16_t kEmpty[1] = {0};

}  // namespace

// ---------------------------------------------------------------------------
// FXString

FXString::FXString(const char16_t* s) {
  // A null pointer leaves the default-constructed empty string.
  if (s) setTo(s, static_cast<int32_t>(std::char_traits<char16_t>::length(s)));
}

FXString::FXString(char16_t unit) : icu::UnicodeString(unit) {}

FXString::FXString(const char16_t* s, FXint n) {
  // Takes exactly n units, NULs included; a null pointer or n <= 0 gives an empty string.
  if (s && n > 0) setTo(s, n);
}

FXString::~FXString() = default;

FXString& FXString::operator=(const FXString& s) {
  icu::UnicodeString::operator=(s);
  return *this;
}

FXString& FXString::operator=(FXString&& s) noexcept {
  icu::UnicodeString::operator=(std::move(s));
  return *this;
}

FXString& FXString::operator=(const icu::UnicodeString& s) {
  icu::UnicodeString::operator=(s);
  return *this;
}

FXString& FXString::operator=(icu::UnicodeString&& s) noexcept {
  icu::UnicodeString::operator=(std::move(s));
  return *this;
}

// A null pointer empties the string instead of being read.
FXString& FXString::operator=(const char16_t* s) {
  if (s)
    setTo(s, static_cast<int32_t>(std::char_traits<char16_t>::length(s)));
  else
    remove();
  return *this;
}

// The address of this function-local static is the class ID, distinct for FXString, as ICU's
// run-time type checks use it.
UClassID FXString::getStaticClassID() {
  static char classID = 0;
  return &classID;
}

UClassID FXString::getDynamicClassID() const { return getStaticClassID(); }

const char16_t* FXString::text() const {
  // Writing the terminator changes the storage, not the value.
  const char16_t* p = const_cast<FXString*>(this)->getTerminatedBuffer();
  // getTerminatedBuffer yields null for a bogus string; the caller then gets kEmpty rather than
  // null.
  return p ? p : kEmpty;
}

FXString& FXString::assignNarrow(const char* bytes, FXint length, const char* codepage) {
  // Emptied first, so every early return and every failed decode leaves an empty string.
  remove();
  if (!bytes || length <= 0) return *this;
  UErrorCode status;
  UConverter* cnv = fxOpenConverter(codepage, status);
  if (!cnv) return *this;
  status = U_ZERO_ERROR;
  // Decodes through the opened converter, which is closed right after whatever the status.
  icu::UnicodeString decoded(bytes, length, cnv, status);
  ucnv_close(cnv);
  if (U_SUCCESS(status)) icu::UnicodeString::operator=(std::move(decoded));
  return *this;
}

FXString& FXString::assignNarrowString(const char* bytes, const char* codepage) {
  // A null pointer passes length 0, which assignNarrow turns into an empty string.
  return assignNarrow(bytes, bytes ? static_cast<FXint>(std::strlen(bytes)) : 0, codepage);
}

// Example: on "a,b,c" with ',', n = 1 skips one delimiter to start 2, finds end 3 and returns "b";
// n = 2 finds no further delimiter and runs to the end, giving "c"; n = 3 runs out of delimiters
// and gives an empty string.
FXString FXString::extract(FXint n, char16_t delimiter) const {
  if (n < 0) return FXString();
  int32_t start = 0;
  for (FXint k = 0; k < n; ++k) {
    int32_t pos = indexOf(delimiter, start);
    if (pos < 0) return FXString();
    start = pos + 1;
  }
  int32_t end = indexOf(delimiter, start);
  if (end < 0) end = length();
  // A real copy: a temporary substring would alias this string's storage.
  return FXString(icu::UnicodeString(*this, start, end - start));
}

FXString FXString::extractStripped(FXint n, char16_t delimiter, char16_t remove) const {
  // The field is found first and only then filtered; units equal to remove are dropped wherever
  // they stand in it.
  FXString field = extract(n, delimiter);
  FXString out;
  for (int32_t i = 0; i < field.length(); ++i)
    if (field.charAt(i) != remove) out.append(field.charAt(i));
  return out;
}

FXString FXString::left(FXint n) const {
  if (n <= 0) return FXString();
  // The substring constructor pins n to the length, so a larger n copies everything.
  return FXString(icu::UnicodeString(*this, 0, n));
}

FXString FXString::right(FXint n) const {
  if (n <= 0) return FXString();
  if (n >= length()) return *this;
  // Copies from index length() - n to the end; the checks above keep that index between 1 and
  // length() - 1.
  return FXString(icu::UnicodeString(*this, length() - n));
}

FXString operator+(const FXString& a, const FXString& b) {
  FXString r(a);
  r.append(b);
  return r;
}

FXString operator+(const FXString& a, const char16_t* b) {
  FXString r(a);
  if (b) r.append(b, static_cast<int32_t>(std::char_traits<char16_t>::length(b)));
  return r;
}

// ---------------------------------------------------------------------------
// printf-style formatting

FXFormatArg::FXFormatArg(const char16_t* s) : kind(Text16), s16(s) {
  // A null pointer is marked by the null flag, so writeText prints "(null)" instead of reading it.
  if (s)
    len = std::char_traits<char16_t>::length(s);
  else
    null = true;
}

// Keeps a pointer into s's own storage, not a copy, so s must live until the formatting call
// returns.
FXFormatArg::FXFormatArg(const icu::UnicodeString& s)
    : kind(Text16), s16(s.getBuffer()), len(static_cast<std::size_t>(s.length())) {
  if (!s16) len = 0;  // a bogus string prints as empty
}

FXFormatArg::FXFormatArg(const char* s) : kind(Text8), s8(s) {
  if (s)
    len = std::strlen(s);
  else
    null = true;
}

namespace {

// Length modifiers after parsing; asSigned and asUnsigned treat Int32 like Default.
enum class Size { Default, Char, Short, Long64, Int32 };

// Everything parseSpec reads from one conversion; the write functions take their flags, width and
// precision from it.
struct ConversionSpec {
  bool minus = false, plus = false, space = false, hash = false, zero = false;
  int width = 0;
  int precision = -1;  // none
  Size size = Size::Default;
  bool narrow = false;  // 'h' on c/s: 8-bit argument
  char16_t conversion = 0;
};

// Appends to the result, dropping what goes past the limit.
class Output {
 public:
  explicit Output(icu::UnicodeString& s) : out(s) {}
  // Once full, every put is dropped and vformat stops scanning.
  bool full() const { return out.length() >= FXString::FormatLimit; }
  void put(char16_t c) {
    if (!full()) out.append(c);
  }
  void put(const char16_t* p, int32_t n) {
    // A piece that would cross FormatLimit is cut to the room left; with no room n is not positive
    // and nothing is appended.
    int32_t room = FXString::FormatLimit - out.length();
    if (n > room) n = room;
    if (n > 0) out.append(p, n);
  }
  void putAscii(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n && !full(); ++i) put(static_cast<char16_t>(static_cast<unsigned char>(p[i])));
  }
  void pad(char16_t c, int n) {
    for (int i = 0; i < n && !full(); ++i) put(c);
  }

 private:
  icu::UnicodeString& out;
};

// Width, precision and '*' values are clamped to this, so padding never asks for more than the
// output can hold.
constexpr int kMaxField = FXString::FormatLimit;

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a decimal run and moves p past all of its digits; once the value reaches kMaxField it
// stops growing, so "99999" gives 32767 and no digit run can overflow.
int readNumber(const char16_t*& p) {
  long long v = 0;
  while (isDigit(*p)) {
    if (v < kMaxField) v = v * 10 + (*p - u'0');
    ++p;
  }
  return static_cast<int>(v > kMaxField ? kMaxField : v);
}

// Only integer and pointer arguments yield raw bits; None, Real and text make the caller write
// nothing.
bool integerArg(const FXFormatArg& a, unsigned long long& raw) {
  switch (a.kind) {
    case FXFormatArg::Signed: raw = static_cast<unsigned long long>(a.i); return true;
    case FXFormatArg::Unsigned:
    case FXFormatArg::Pointer: raw = a.u; return true;
    default: return false;
  }
}

// Reinterprets the raw 64 bits at the conversion's size: with no size modifier, 4294967297 prints
// as 1 under %d.
long long asSigned(unsigned long long raw, Size size) {
  switch (size) {
    case Size::Char: return static_cast<signed char>(raw);
    case Size::Short: return static_cast<short>(raw);
    case Size::Long64: return static_cast<long long>(raw);
    default: return static_cast<int>(raw);
  }
}

// The same narrowing for unsigned conversions: %hhu of 300 gives 44.
unsigned long long asUnsigned(unsigned long long raw, Size size) {
  switch (size) {
    case Size::Char: return static_cast<unsigned char>(raw);
    case Size::Short: return static_cast<unsigned short>(raw);
    case Size::Long64: return raw;
    default: return static_cast<unsigned int>(raw);
  }
}

// Sign or prefix, zeros, digits and padding, by the C rules.
void writeInteger(Output& out, const ConversionSpec& spec, unsigned long long magnitude, bool negative, bool isSigned) {
  // Example: %#06x of 255 gives digits "ff", prefix "0x", body 4 and fill 2; zeroFill puts the
  // zeros after the prefix, giving "0x00ff".
  unsigned base = 10;
  const char* digitSet = "0123456789abcdef";
  switch (spec.conversion) {
    case u'o': base = 8; break;
    case u'x': base = 16; break;
    case u'X':
    case u'p':
      base = 16;
      digitSet = "0123456789ABCDEF";
      break;
    default: break;
  }
  char digits[64];
  int n = 0;
  // Digits are collected least significant first and written back in reverse; 64 slots hold the 22
  // octal digits of the largest value.
  for (unsigned long long v = magnitude; v != 0; v /= base) digits[n++] = digitSet[v % base];
  int precision = spec.precision;
  // %p always shows 16 upper-case hex digits and no 0x, whatever precision was given, so 255
  // prints as 00000000000000FF.
  if (spec.conversion == u'p') precision = 16;
  int zeros = 0;
  // With an explicit precision of 0, a zero value shows no digits at all, as in C.
  if (precision < 0) {
    if (n == 0) zeros = 1;  // a zero value still shows one digit
  } else if (precision > n) {
    zeros = precision - n;
  }
  char prefix[3] = {0, 0, 0};
  int prefixLength = 0;
  if (isSigned) {
    if (negative)
      prefix[prefixLength++] = '-';
    else if (spec.plus)
      prefix[prefixLength++] = '+';
    else if (spec.space)
      prefix[prefixLength++] = ' ';
  }
  if (spec.hash) {
    // Example: %#o of 8 writes "10" after one added zero, giving "010"; when the precision already
    // adds zeros, none is added.
    if (base == 8 && zeros == 0) zeros = 1;  // '#' makes an octal number start with 0
    if (base == 16 && magnitude != 0 && spec.conversion != u'p') {
      prefix[prefixLength++] = '0';
      prefix[prefixLength++] = spec.conversion == u'X' ? 'X' : 'x';
    }
  }
  int body = prefixLength + zeros + n;
  int fill = spec.width > body ? spec.width - body : 0;
  // As in C, '-' or any precision turns the 0 flag off, and the fill is then spaces.
  bool zeroFill = spec.zero && !spec.minus && spec.precision < 0;
  if (!spec.minus && !zeroFill) out.pad(u' ', fill);
  out.putAscii(prefix, static_cast<std::size_t>(prefixLength));
  if (zeroFill) out.pad(u'0', fill);
  out.pad(u'0', zeros);
  for (int i = n - 1; i >= 0; --i) out.put(static_cast<char16_t>(digits[i]));
  if (spec.minus) out.pad(u' ', fill);
}

void writePadded(Output& out, const ConversionSpec& spec, const char16_t* p, int32_t n) {
  // Pads with spaces only, on the left unless '-' is given; the 0 flag plays no part for text and
  // characters.
  int fill = spec.width > n ? spec.width - n : 0;
  if (!spec.minus) out.pad(u' ', fill);
  out.put(p, n);
  if (spec.minus) out.pad(u' ', fill);
}

void writeText(Output& out, const ConversionSpec& spec, const FXFormatArg& a) {
  static const char16_t kNull[] = u"(null)";
  icu::UnicodeString decoded;
  const char16_t* p;
  int32_t n;
  if (a.null) {
    p = kNull;
    n = 6;
  } else if (a.kind == FXFormatArg::Text16) {
    p = a.s16;
    n = a.len > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(a.len);
  } else {
    // 8-bit text is decoded with the default code page; the precision then
    // counts the units written, as the wide printf counts characters.
    std::size_t len = a.len > static_cast<std::size_t>(INT32_MAX) ? INT32_MAX : a.len;
    FXString s;
    // A null code page selects ICU's default converter; bytes that fail to decode leave s empty,
    // so only padding is written.
    s.assignNarrow(a.s8, static_cast<FXint>(len), nullptr);
    decoded = s;
    p = decoded.getBuffer();
    n = decoded.length();
    if (!p) n = 0;
  }
  // The precision counts UTF-16 units, applied after any decoding.
  if (spec.precision >= 0 && spec.precision < n) n = spec.precision;
  writePadded(out, spec, p, n);
}

void writeCharacter(Output& out, const ConversionSpec& spec, const FXFormatArg& a) {
  unsigned long long raw;
  // A non-integer argument writes nothing, not even padding.
  if (!integerArg(a, raw)) return;
  char16_t unit;
  if (spec.narrow) {
    char byte = static_cast<char>(raw & 0xFF);
    FXString s;
    s.assignNarrow(&byte, 1, nullptr);
    // A byte the default code page cannot decode shows as '?'.
    unit = s.isEmpty() ? u'?' : s.charAt(0);
  } else {
    // Only the low 16 bits are kept: 0x41 gives 'A'.
    unit = static_cast<char16_t>(raw & 0xFFFF);
  }
  writePadded(out, spec, &unit, 1);
}

void writeReal(Output& out, const ConversionSpec& spec, const FXFormatArg& a) {
  double value;
  // Integer arguments are converted to double, so %f of 3 prints 3.000000; text and pointers write
  // nothing.
  if (a.kind == FXFormatArg::Real)
    value = a.d;
  else if (a.kind == FXFormatArg::Signed)
    value = static_cast<double>(a.i);
  else if (a.kind == FXFormatArg::Unsigned)
    value = static_cast<double>(a.u);
  else
    return;
  // The C library does the digits.  The format handed to it is built here
  // from checked flags and one conversion letter, never taken from a caller.
  char fmt[16];
  int k = 0;
  fmt[k++] = '%';
  if (spec.minus) fmt[k++] = '-';
  if (spec.plus) fmt[k++] = '+';
  if (spec.space) fmt[k++] = ' ';
  if (spec.hash) fmt[k++] = '#';
  if (spec.zero) fmt[k++] = '0';
  // Width and precision go in as '*' arguments, so no number is printed into the format itself; at
  // most 11 of the 16 bytes are used.
  fmt[k++] = '*';
  fmt[k++] = '.';
  fmt[k++] = '*';
  fmt[k++] = static_cast<char>(spec.conversion);
  fmt[k] = 0;
  // No precision means 6, the C default.
  int precision = spec.precision < 0 ? 6 : spec.precision;
  // A first call with no buffer measures the text, so the buffer is sized exactly, NUL included.
  int needed = std::snprintf(nullptr, 0, fmt, spec.width, precision, value);
  if (needed <= 0) return;
  std::unique_ptr<char[]> buf(new char[static_cast<std::size_t>(needed) + 1]);
  std::snprintf(buf.get(), static_cast<std::size_t>(needed) + 1, fmt, spec.width, precision, value);
  // The decimal point of some locales is not ASCII; the C library writes it
  // in the locale's encoding, which is UTF-8 or a superset of ASCII here.
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(buf.get(), needed));
  // The C library has already padded to the width; Output still cuts the text at FormatLimit.
  out.put(s.getBuffer(), s.length());
}

// Parses one conversion after its '%'; p ends past it.  False when the text
// ends inside it.
bool parseSpec(const char16_t*& p, ConversionSpec& spec, const FXFormatArg* args, std::size_t count,
               std::size_t& next) {
  // Reads a '*' value from the next argument, clamped to plus or minus kMaxField; a missing or
  // non-integer argument returns false and leaves v unchanged, though a non-integer one is still
  // consumed.
  auto takeInt = [&](int& v) -> bool {
    if (next >= count) return false;
    unsigned long long raw;
    if (!integerArg(args[next++], raw)) return false;
    long long s = asSigned(raw, Size::Default);
    v = static_cast<int>(s < -kMaxField ? -kMaxField : s > kMaxField ? kMaxField : s);
    return true;
  };
  // Flags may repeat and come in any order; the loop stops at the first other unit.
  for (;; ++p) {
    if (*p == u'-')
      spec.minus = true;
    else if (*p == u'+')
      spec.plus = true;
    else if (*p == u' ')
      spec.space = true;
    else if (*p == u'#')
      spec.hash = true;
    else if (*p == u'0')
      spec.zero = true;
    else
      break;
  }
  if (*p == u'*') {
    ++p;
    int w = 0;
    takeInt(w);
    // A negative '*' width means left-justify with its magnitude, as in C.
    if (w < 0) {
      spec.minus = true;
      w = -w;
    }
    spec.width = w;
  } else {
    spec.width = readNumber(p);
  }
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      ++p;
      int v = -1;
      if (!takeInt(v)) v = -1;
      // A negative or missing '*' precision counts as none.
      spec.precision = v < 0 ? -1 : v;
    } else {
      spec.precision = readNumber(p);
    }
  }
  // Size prefixes, C and Windows spellings.
  if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    // The && stops at a NUL, so p[2] is read only after p[1] matched; I64 and I32 are tried before
    // the bare I.
    spec.size = Size::Long64;
    p += 3;
  } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
    spec.size = Size::Int32;
    p += 3;
  } else if (*p == u'I' || *p == u'z' || *p == u'j' || *p == u't' || *p == u'L' || *p == u'q') {
    // I, z, j, t, L and q all mean 64 bits here, as do l and ll below.
    spec.size = Size::Long64;
    ++p;
  } else if (*p == u'l') {
    spec.size = Size::Long64;
    ++p;
    if (*p == u'l') ++p;
  } else if (*p == u'h') {
    spec.size = Size::Short;
    // 'h' also marks %c as 8-bit; for integers it means short, and hh means char.
    spec.narrow = true;
    ++p;
    if (*p == u'h') {
      spec.size = Size::Char;
      ++p;
    }
  } else if (*p == u'w') {
    // 'w' is accepted and ignored.
    ++p;
  }
  // The text ended after the flags, width, precision or size; vformat then writes the partial
  // conversion literally and stops.
  if (*p == 0) return false;
  spec.conversion = *p++;
  return true;
}

}  // namespace

// Builds the result in a local string and assigns it at the end, so a format or argument pointing
// into this string still reads its old contents.
FXString& FXString::vformat(const char16_t* fmt, const FXFormatArg* args, std::size_t count) {
  icu::UnicodeString result;
  Output out(result);
  std::size_t next = 0;
  const char16_t* p = fmt ? fmt : kEmpty;
  // Stops as soon as FormatLimit units are written; later conversions then consume no arguments.
  while (*p && !out.full()) {
    if (*p != u'%') {
      const char16_t* run = p;
      while (*p && *p != u'%') ++p;
      out.put(run, static_cast<int32_t>(p - run));
      continue;
    }
    const char16_t* start = p++;
    if (*p == u'%') {
      out.put(u'%');
      ++p;
      continue;
    }
    ConversionSpec spec;
    // Any '*' in the conversion has already taken its argument, so the value argument comes next.
    if (!parseSpec(p, spec, args, count, next)) {
      out.put(start, static_cast<int32_t>(p - start));
      break;
    }
    // Given when the arguments run out; its kind None makes every writer output nothing.
    static const FXFormatArg kMissing{};
    // Each conversion takes one argument even when it then writes nothing, so arguments stay in
    // step with conversions.
    auto take = [&]() -> const FXFormatArg& { return next < count ? args[next++] : kMissing; };
    switch (spec.conversion) {
      case u'd':
      case u'i': {
        unsigned long long raw;
        if (!integerArg(take(), raw)) break;
        long long v = asSigned(raw, spec.size);
        // Negating in unsigned arithmetic gives the magnitude of the most negative value without
        // overflow.
        unsigned long long magnitude =
            v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        writeInteger(out, spec, magnitude, v < 0, true);
        break;
      }
      case u'u':
      case u'o':
      case u'x':
      case u'X': {
        unsigned long long raw;
        if (!integerArg(take(), raw)) break;
        writeInteger(out, spec, asUnsigned(raw, spec.size), false, false);
        break;
      }
      case u'p': {
        unsigned long long raw;
        if (!integerArg(take(), raw)) break;
        // The pointer's full 64 bits are used whatever size modifier was given.
        writeInteger(out, spec, raw, false, false);
        break;
      }
      case u'c':
      case u'C':
        // %C swaps the width: %C takes an 8-bit unit and %hC a UTF-16 one.
        if (spec.conversion == u'C') spec.narrow = !spec.narrow;
        writeCharacter(out, spec, take());
        break;
      case u's':
      case u'S': {
        const FXFormatArg& a = take();
        // The argument's own kind, not 'h' or S, decides whether the text is 16-bit or 8-bit; any
        // other kind writes nothing.
        if (a.kind == FXFormatArg::Text16 || a.kind == FXFormatArg::Text8) writeText(out, spec, a);
        break;
      }
      case u'e':
      case u'E':
      case u'f':
      case u'F':
      case u'g':
      case u'G':
      case u'a':
      case u'A': writeReal(out, spec, take()); break;
      case u'n':
        // Writing through a caller's pointer is not offered.
        take();
        break;
      // An unknown conversion letter is copied out as written, from its '%' on.
      default: out.put(start, static_cast<int32_t>(p - start)); break;
    }
  }
  icu::UnicodeString::operator=(std::move(result));
  return *this;
}

// ---------------------------------------------------------------------------
// Messages

FXFormattable::FXFormattable(const char16_t* s)
    : icu::Formattable(s ? icu::UnicodeString(s, static_cast<int32_t>(std::char_traits<char16_t>::length(s)))
                         : icu::UnicodeString()) {}

FXFormattable::~FXFormattable() = default;

UClassID FXFormattable::getStaticClassID() {
  static char classID = 0;
  return &classID;
}

UClassID FXFormattable::getDynamicClassID() const { return getStaticClassID(); }

FXString& FXString::formatMessage(const icu::UnicodeString& pattern, const FXFormattable& arg) {
  return formatMessage(pattern, &arg, 1);
}

FXString& FXString::formatMessage(const icu::UnicodeString& pattern, const FXFormattable* args, FXint count) {
  // Emptied first because MessageFormat::format appends to the string it is given; a failure
  // empties it again.
  remove();
  formatStatus = U_ZERO_ERROR;
  // The FXFormattable array is passed as an icu::Formattable array, which the header's size check
  // keeps valid past the first element; a negative count formats with no arguments.
  icu::MessageFormat::format(pattern, args, count < 0 ? 0 : count, *this, formatStatus);
  if (U_FAILURE(formatStatus)) remove();
  return *this;
}

// ---------------------------------------------------------------------------
// Numbers to text

namespace {

// The value in decimal, through the process's number format, or in plain
// ASCII digits when there is none.
FXString decimalText(int64_t value) {
  FXString out;
  // Applies the default locale's digits and grouping; in an English locale 1234567 prints as
  // 1,234,567.
  if (const icu::NumberFormat* f = numberFormat()) {
    f->format(value, out);
  } else {
    char buf[24];
    // 24 bytes hold the longest 64-bit decimal text, 20 characters and the NUL.
    int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    for (int i = 0; i < n; ++i) out.append(static_cast<char16_t>(buf[i]));
  }
  return out;
}

}  // namespace

FXString FXStringValUnsigned(FXuint value, FXuint base) {
  // Bases no caller uses (0, 1, above 16) would never end the digit loop
  // or index past the digit set; they get decimal digits.
  if (base == 10 || base < 2 || base > 16) return decimalText(value);
  // Example: 255 in base 16 fills "FF" from the end of buf backwards; 33 units hold the 32 binary
  // digits of the largest value.
  static const char16_t digits[] = u"0123456789ABCDEF";
  char16_t buf[33];
  int pos = 33;
  // A do-while, so a value of 0 still gives the single digit "0".
  do {
    buf[--pos] = digits[value % base];
    value /= base;
  } while (value != 0);
  return FXString(buf + pos, 33 - pos);
}

FXString FXStringValInt(FXint value, FXint base) {
  // Other bases show the value's 32-bit two's-complement bits: -1 in base 16 gives FFFFFFFF, with
  // no minus sign.
  if (base != 10) return FXStringValUnsigned(static_cast<FXuint>(value), static_cast<FXuint>(base));
  return decimalText(value);
}

FXString FXStringValReal(FXdouble value, FXint precision, FXuchar style) {
  FXString out;
  // A style of 3 or more falls back to fixed; the precision fills the format's '*', so precision 2
  // and 3.14159 give "3.14".
  out.format(realFormats[style < 3 ? style : 0].text(), precision, value);
  return out;
}

// ---------------------------------------------------------------------------
// Text to numbers

namespace {

bool isParseBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The text without its blanks as bytes; false for a unit above 255.
bool toParseBytes(const FXString& s, std::unique_ptr<char[]>& buf) {
  // Sized for the whole text plus a NUL, since dropping blanks only shrinks it.
  buf.reset(new char[static_cast<std::size_t>(s.length()) + 1]);
  int32_t k = 0;
  for (int32_t i = 0; i < s.length(); ++i) {
    char16_t c = s.charAt(i);
    // Blanks are dropped wherever they stand, so " 1 2" parses as 12.
    if (isParseBlank(c)) continue;
    // A unit above 255 rejects the text at once; the callers then return 0 with ok false.
    if (c > 255) return false;
    buf[k++] = static_cast<char>(c);
  }
  buf[k] = 0;
  return true;
}

}  // namespace

FXint FXIntVal(const FXString& s, FXint base, FXbool* ok) {
  if (ok) *ok = false;
  if (s.isEmpty()) return 0;
  std::unique_ptr<char[]> buf;
  if (!toParseBytes(s, buf)) return 0;
  char* end = buf.get();
  errno = 0;
  // The 64-bit strtoll shows values beyond 32 bits, so the lines below can clamp them.
  long long v = std::strtoll(buf.get(), &end, base);
  // A 32-bit strtol saturates; so does this.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  // end counts bytes of the blank-free copy while length() counts the original units, so ok is
  // true only when the text has no blanks and strtoll used all of it.
  if (ok) *ok = (end - buf.get()) == s.length();
  return static_cast<FXint>(v);
}

FXuint FXUIntVal(const FXString& s, FXint base, FXbool* ok) {
  if (ok) *ok = false;
  if (s.isEmpty()) return 0;
  std::unique_ptr<char[]> buf;
  if (!toParseBytes(s, buf)) return 0;
  char* end = buf.get();
  errno = 0;
  unsigned long long v = std::strtoull(buf.get(), &end, base);
  bool overflow = errno == ERANGE;
  FXuint result = 0;
  // When nothing was parsed, the result stays 0.
  if (end != buf.get()) {
    // strtoull has negated a leading '-'; a 32-bit strtoul saturates on the
    // magnitude and negates what fits.
    const char* q = buf.get();
    bool negative = *q == '-';
    // Example: "-1" gives v = 2^64 - 1 and magnitude 1, hence 0xFFFFFFFF; "-4294967296" has
    // magnitude 2^32, too large, and also gives 0xFFFFFFFF.
    unsigned long long magnitude = negative ? 0ull - v : v;
    if (overflow || magnitude > 0xFFFFFFFFull)
      result = 0xFFFFFFFFu;
    else
      result = negative ? static_cast<FXuint>(0u - static_cast<FXuint>(magnitude)) : static_cast<FXuint>(magnitude);
  }
  if (ok) *ok = (end - buf.get()) == s.length();
  return result;
}

namespace {
bool parseLocale(const FXString& s, double& out) {
  // With no number format available every parse fails, and the callers give 0.
  const icu::NumberFormat* f = numberFormat();
  if (!f) return false;
  icu::Formattable result;
  UErrorCode status = U_ZERO_ERROR;
  // This overload fails unless a number starts the text.
  f->parse(s, result, status);
  if (U_FAILURE(status)) return false;
  status = U_ZERO_ERROR;
  out = result.getDouble(status);
  return U_SUCCESS(status);
}
}  // namespace

FXint FXIntValLocale(const FXString& s) {
  double d;
  if (!parseLocale(s, d) || std::isnan(d)) return 0;
  // Truncates toward zero, then clamps to the 32-bit range: in an English locale "1,234.9" gives
  // 1234.
  d = std::trunc(d);
  if (d >= 2147483647.0) return INT_MAX;
  if (d <= -2147483648.0) return INT_MIN;
  return static_cast<FXint>(d);
}

FXdouble FXDoubleVal(const FXString& s) {
  double d;
  return parseLocale(s, d) ? d : 0.0;
}

// ---------------------------------------------------------------------------
// Comparison

FXint comparecase(const FXString& a, const FXString& b) {
  // Lower-cases copies with the default locale, then compares UTF-16 code units, giving -1, 0 or
  // 1.
  icu::UnicodeString x(a), y(b);
  x.toLower();
  y.toLower();
  return x.compare(y);
}

// FXString(const char16_t*) turns a null pointer into the empty string.
FXint comparecaseChars(const char16_t* a, const char16_t* b) { return comparecase(FXString(a), FXString(b)); }

// Both sides are cut to n units before comparing; n <= 0 makes both empty and equal.
FXint comparecaseN(const FXString& a, const FXString& b, FXint n) { return comparecase(a.left(n), b.left(n)); }

FXint compareN(const FXString& a, const FXString& b, FXint n) { return a.left(n).compare(b.left(n)); }

// ---------------------------------------------------------------------------
// Toolkit streams

FX::FXStream& operator<<(FX::FXStream& store, const FXString& s) {
  // The count is in UTF-16 units, not bytes or code points.
  FXuint n = static_cast<FXuint>(s.length());
  store << n;
  if (n) store.save(reinterpret_cast<const FXushort*>(s.getBuffer()), n);
  return store;
}

FX::FXStream& operator>>(FX::FXStream& store, FXString& s) {
  FXuint n = 0;
  store >> n;
  // A failed read of the count leaves s untouched.
  if (store.status() != FX::FXStreamOK) return store;
  // The count comes from the stream: read in pieces, so that a damaged count
  // costs no more memory than the data really there.
  FXushort chunk[2048];
  // Units are appended to whatever s already holds; a failed read stops here and keeps the pieces
  // read so far.
  while (n > 0) {
    FXuint piece = n < 2048 ? n : 2048;
    // Stops before the string would pass the largest ICU length.
    if (static_cast<long long>(s.length()) + piece > INT32_MAX) break;
    store.load(chunk, piece);
    if (store.status() != FX::FXStreamOK) break;
    s.append(reinterpret_cast<const char16_t*>(chunk), static_cast<int32_t>(piece));
    n -= piece;
  }
  return store;
}

// ---------------------------------------------------------------------------
// 8-bit conversions

UConverter* fxOpenConverter(const char* codepage, UErrorCode& status) {
  status = U_ZERO_ERROR;
  // Matched without regard to case, so "UTF-16" maps as well.
  if (codepage && strcasecmp(codepage, "utf-16") == 0) codepage = "UTF-16LE";
  // A null name opens ICU's default converter.
  UConverter* cnv = ucnv_open(codepage, &status);
  if (U_FAILURE(status)) {
    if (cnv) ucnv_close(cnv);
    return nullptr;
  }
  return cnv;
}

namespace {

UConverter* openAnsiConverter() {
  UErrorCode status;
  // fxOpenConverter clears status itself, so it is not set here.
  return fxOpenConverter(osAnsiConverterName().c_str(), status);
}

// The units of `in` to convert: up to its first NUL, the NUL going along,
// within inSize units (the whole NUL-terminated text when inSize < 0).
template <class Unit>
int32_t unitsWithTerminator(const Unit* in, FXint inSize) {
  // A negative size counts on the input being NUL-terminated and includes the NUL.
  if (inSize < 0) return static_cast<int32_t>(std::char_traits<Unit>::length(in)) + 1;
  // Example: "ab\0cd" with inSize 5 gives 3, the NUL included; with inSize 2 it gives 2 and no
  // NUL; inSize 0 gives 0.
  int32_t n = 0;
  while (n < inSize && in[n] != 0) ++n;
  if (n < inSize) ++n;
  return n;
}

// Converts between UTF-16 and the ANSI code page through `convert`
// (ucnv_fromUChars or ucnv_toUChars): with outSize 0 it tells how many
// units the result needs; else it writes the result when it fits and tells
// how many units it wrote; 0 when it cannot.
template <class Out, class In>
FXint convertWithAnsi(int32_t (*convert)(UConverter*, Out*, int32_t, const In*, int32_t, UErrorCode*), Out* out,
                      FXint outSize, const In* in, FXint inSize) {
  if (!in || outSize < 0) return 0;
  const int32_t n = unitsWithTerminator(in, inSize);
  if (n == 0) return 0;
  UConverter* cnv = openAnsiConverter();
  if (!cnv) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // Preflight with no buffer: ICU reports the size needed, usually with U_BUFFER_OVERFLOW_ERROR,
  // which counts as success here.
  int32_t needed = convert(cnv, nullptr, 0, in, n, &status);
  FXint result = 0;
  if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
    // outSize 0 returns the size even when out is given; an output that is too small returns 0 and
    // receives nothing.
    if (outSize == 0) {
      result = needed;
    } else if (out && needed <= outSize) {
      status = U_ZERO_ERROR;
      // Exactly the units needed: nothing is written past the converted text.
      int32_t written = convert(cnv, out, needed, in, n, &status);
      if (U_SUCCESS(status)) result = written;
    }
  }
  ucnv_close(cnv);
  return result;
}

}  // namespace

FXint fxwidetonarrow(char* out, FXint outSize, const char16_t* in, FXint inSize) {
  // Wide to ANSI; the count includes the converted NUL when the input had one.
  return convertWithAnsi(ucnv_fromUChars, out, outSize, in, inSize);
}

FXint fxnarrowtowide(char16_t* out, FXint outSize, const char* in, FXint inSize) {
  return convertWithAnsi(ucnv_toUChars, out, outSize, in, inSize);
}

void fxnarrowdup(char** out, const char16_t* in) {
  if (!out) return;
  if (!in) {
    *out = nullptr;
    return;
  }
  FXint len = u_strlen(in);
  // Three bytes per unit are reserved, so 4 units get 13 bytes; a longer ANSI form makes the
  // conversion return 0 and the copy empty.
  FXint size = 3 * len + 1;
  char* buf = new char[static_cast<std::size_t>(size)];
  // The input size len + 1 carries the NUL through the conversion, so the output is terminated
  // when it fits.
  if (fxwidetonarrow(buf, size, in, len + 1) == 0) buf[0] = 0;
  // The last byte is a NUL whatever the conversion wrote.
  buf[size - 1] = 0;
  *out = buf;
}

FXNarrowBuffer::FXNarrowBuffer(const FXString& s) {
  // An empty string keeps buffer null, so text() gives null rather than an empty text.
  if (s.isEmpty()) return;
  // Three bytes per UTF-16 unit; buffer has one byte more for the NUL.
  int32_t capacity = 3 * s.length();
  buffer = new char[static_cast<std::size_t>(capacity) + 1];
  buffer[0] = 0;
  UErrorCode status;
  UConverter* cnv = fxOpenConverter(nullptr, status);
  // If the converter cannot be opened, buffer holds an empty text, not null.
  if (!cnv) return;
  status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(cnv, buffer, capacity, s.getBuffer(), s.length(), &status);
  ucnv_close(cnv);
  if (n < 0) n = 0;
  // ICU returns the full length needed even when it did not fit, so the NUL then goes at capacity
  // and the text is cut there.
  buffer[n < capacity ? n : capacity] = 0;
}

FXNarrowBuffer::~FXNarrowBuffer() { delete[] buffer; }
