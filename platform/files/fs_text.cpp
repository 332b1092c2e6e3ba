/*
 * Converts between UTF-16 and UTF-8 with ICU in two passes. A first call without a buffer reports
 * the needed length and signals U_BUFFER_OVERFLOW_ERROR, then a second call fills a buffer of
 * exactly that size.
 */
#include "platform/files/fs_text.h"

#include <unicode/ustring.h>

bool fs_to_utf8(const icu::UnicodeString& text, std::string& out) {
  out.clear();
  if (text.isBogus()) return false;
  if (text.isEmpty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strToUTF8(nullptr, 0, &needed, text.getBuffer(), text.length(), &status);
  // Any other failure of the sizing pass, such as an unpaired surrogate, stops before anything is
  // allocated.
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  out.resize(static_cast<size_t>(needed));
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), needed, &needed, text.getBuffer(), text.length(), &status);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  return true;
}

bool fs_from_utf8(std::string_view bytes, FXString& out) {
  out.remove();
  if (bytes.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  int32_t needed = 0;
  u_strFromUTF8(nullptr, 0, &needed, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  char16_t* buffer = out.getBuffer(needed);
  if (!buffer) return false;
  status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(buffer, needed, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  // On failure the buffer is released with length 0, so out is left empty.
  out.releaseBuffer(U_SUCCESS(status) ? length : 0);
  return U_SUCCESS(status);
}
