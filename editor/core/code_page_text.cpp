#include "editor/core/code_page_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

FXString qv_codePageText(const uint8_t* bytes, uint32_t n, UConverter* converter) {
  FXString out;
  if (!converter) {
    for (uint32_t i = 0; i < n; ++i) out.append(char16_t(bytes[i]));
    return out;
  }
  std::vector<UChar> units(std::size_t(n) * 2 + 2);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter, units.data(), int32_t(units.size()),
                                       reinterpret_cast<const char*>(bytes), int32_t(n), &status);
  if (U_SUCCESS(status)) out.setTo(units.data(), length);
  return out;
}

namespace {

// The code page's bytes of the first `units` units of the text; false when
// a character has no form there. The converter stops at such a character
// instead of putting a substitute in its place.
bool convertPrefix(UConverter* converter, const FXString& text, int32_t units, std::vector<char>& out) {
  out.assign(std::size_t(units) * 8 + 8, 0);
  UConverterFromUCallback oldAction = nullptr;
  const void* oldContext = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, &oldAction, &oldContext, &status);
  status = U_ZERO_ERROR;
  const int32_t length = ucnv_fromUChars(converter, out.data(), int32_t(out.size()), text.getBuffer(), units, &status);
  UErrorCode restored = U_ZERO_ERROR;
  ucnv_setFromUCallBack(converter, oldAction, oldContext, nullptr, nullptr, &restored);
  if (U_FAILURE(status)) return false;
  out.resize(std::size_t(length));
  return true;
}

}  // namespace

bool qv_codePageBytes(const FXString& text, UConverter* converter, uint8_t fill, uint8_t* out, uint32_t n) {
  std::memset(out, fill, n);
  if (!converter) {
    for (int32_t i = 0; i < text.length(); ++i) {
      const char16_t c = text.charAt(i);
      if (c > 0xFF) return false;
      if (uint32_t(i) < n) out[i] = uint8_t(c);
    }
    return true;
  }
  // The longest run of whole characters whose bytes fit; every character
  // of the text must have a form in the code page.
  std::vector<char> bytes, kept;
  int32_t at = 0;
  bool full = false;
  while (at < text.length()) {
    const int32_t next = text.moveIndex32(at, 1);
    if (!convertPrefix(converter, text, next, bytes)) return false;
    if (!full && bytes.size() <= n)
      kept = bytes;
    else
      full = true;
    at = next;
  }
  // An emptied field keeps no byte: its vector may then have no storage,
  // whose null pointer memcpy must not be given.
  std::copy(kept.begin(), kept.end(), out);
  return true;
}
