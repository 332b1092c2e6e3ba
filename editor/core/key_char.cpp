/*
 * Converts between key text, UTF-16 and one ICU converter's code page, failing wherever the page
 * has no mapping instead of substituting. qv_convertKeyChar turns a code point into UTF-16 and
 * hands it to qv_codePageForm, while qv_byteToUnicode maps one byte the other way. Each conversion
 * swaps in ICU's stop callback, restores the caller's callback, and resets the converter so no
 * partial state reaches the next call.
 */
#include "editor/core/key_char.h"

#include <cstring>

#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

UChar32 qv_firstKeyChar(std::string_view utf8) {
  if (utf8.empty()) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const int32_t length = static_cast<int32_t>(utf8.size());
  int32_t at = 0;
  UChar32 c = 0;
  U8_NEXT(bytes, at, length, c);
  // U8_NEXT yields a negative c for a malformed sequence, which is reported as 0 like an empty
  // text.
  return c < 0 ? 0 : c;
}

bool qv_codePageForm(UConverter* converter, const UChar* text, int32_t length, std::string* bytes) {
  if (!converter || length < 0 || (length > 0 && !text)) return false;
  // Stop at a character the code page lacks instead of writing the
  // converter's substitute; the caller's converter gets its own callback
  // back afterwards.
  UErrorCode status = U_ZERO_ERROR;
  UConverterFromUCallback oldAction = nullptr;
  const void* oldContext = nullptr;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, &oldAction, &oldContext, &status);
  if (U_FAILURE(status)) return false;

  // Sized for the worst case by ICU's macro, so the single conversion call cannot run out of room.
  std::string out(std::size_t(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(converter))), '\0');
  status = U_ZERO_ERROR;
  const int32_t written = ucnv_fromUChars(converter, out.data(), int32_t(out.size()), text, length, &status);
  const bool converted = U_SUCCESS(status);

  UErrorCode restore = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, oldAction, oldContext, nullptr, nullptr, &restore);
  // The reset clears partial state a stopped conversion may leave behind.
  ucnv_resetFromUnicode(converter);
  if (!converted || written < 0 || std::size_t(written) > out.size()) return false;
  out.resize(std::size_t(written));
  if (bytes) *bytes = std::move(out);
  return true;
}

bool qv_convertKeyChar(UConverter* converter, uint8_t* out, int32_t capacity, UChar32 c, int32_t* length) {
  if (length) *length = 0;
  if (!out || capacity <= 0 || c < 0 || c > 0x10FFFF) return false;
  UChar units[2];
  int32_t count = 0;
  // A supplementary code point takes two UTF-16 units, hence the two-unit buffer.
  U16_APPEND_UNSAFE(units, count, c);
  std::string bytes;
  if (!qv_codePageForm(converter, units, count, &bytes) || bytes.empty() || bytes.size() > std::size_t(capacity))
    return false;
  std::memcpy(out, bytes.data(), bytes.size());
  if (length) *length = int32_t(bytes.size());
  return true;
}

bool qv_byteToUnicode(UConverter* converter, UChar* out, uint8_t byte) {
  if (!converter || !out) return false;
  // As for typed characters: stop where the code page would substitute,
  // and give the converter its own callback back afterwards.
  UErrorCode status = U_ZERO_ERROR;
  UConverterToUCallback oldAction = nullptr;
  const void* oldContext = nullptr;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, &oldAction, &oldContext, &status);
  if (U_FAILURE(status)) return false;
  // Reset before converting so leftover bytes from an earlier call cannot join with this one.
  ucnv_resetToUnicode(converter);

  const char source[1] = {static_cast<char>(byte)};
  const char* from = source;
  UChar units[2];
  UChar* target = units;
  status = U_ZERO_ERROR;
  // With flush true the input ends here, so a lead byte of a multibyte sequence fails instead of
  // waiting for more.
  ucnv_toUnicode(converter, &target, units + 2, &from, source + 1, nullptr, true, &status);
  // Exactly one unit is required; a byte that decodes to a surrogate pair is refused.
  const bool converted = U_SUCCESS(status) && target - units == 1;
  if (converted) *out = units[0];

  UErrorCode restore = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, oldAction, oldContext, nullptr, nullptr, &restore);
  ucnv_resetToUnicode(converter);
  return converted;
}
