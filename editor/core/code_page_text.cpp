/*
 * Converts field bytes to text and back: without a converter each byte is the character of its
 * value, both ways; with one, ICU converts. On the way back a text that does not fit is cut at the
 * last whole character that fits.
 */
#include "editor/core/code_page_text.h"

#include "editor/core/key_char.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

FXString qv_codePageText(const uint8_t* bytes, uint32_t n, UConverter* converter) {
  FXString out;
  if (!converter) {
    for (uint32_t i = 0; i < n; ++i) out.append(char16_t(bytes[i]));
    return out;
  }
  // Room for two UTF-16 units per byte and two more; on overflow or any other failing status the
  // text stays empty.
  std::vector<UChar> units(std::size_t(n) * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter, units.data(), int32_t(units.size()),
                                       reinterpret_cast<const char*>(bytes), int32_t(n), &status);
  if (U_SUCCESS(status)) out.setTo(units.data(), length);
  return out;
}

bool qv_codePageBytes(const FXString& text, UConverter* converter, uint8_t fill, uint8_t* out, uint32_t n) {
  std::memset(out, fill, n);
  if (!converter) {
    for (int32_t i = 0; i < text.length(); ++i) {
      const char16_t c = text.charAt(i);
      // Every character is checked, even those past n that are not stored, so any character above
      // 0xFF fails the whole text.
      if (c > 0xFF) return false;
      if (uint32_t(i) < n) out[i] = uint8_t(c);
    }
    return true;
  }
  // The longest run of whole characters whose bytes fit; every character
  // of the text must have a form in the code page.
  std::string bytes, kept;
  int32_t at = 0;
  bool full = false;
  while (at < text.length()) {
    const int32_t next = text.moveIndex32(at, 1);
    if (!qv_codePageForm(converter, text.getBuffer(), next, &bytes)) return false;
    // Once one prefix is too long, full stays set and later prefixes are never kept, but the loop
    // still checks that every character converts. Example: n = 3, two-byte characters: 2 bytes
    // kept, 4 too many.
    if (!full && bytes.size() <= n)
      kept = bytes;
    else
      full = true;
    at = next;
  }
  // Bytes after kept keep the fill value set by memset.
  std::copy(kept.begin(), kept.end(), out);
  return true;
}
