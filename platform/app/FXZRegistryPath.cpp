/*
 * Reads one string value at a time from a registry root and hands it out as UTF-16 bytes. The
 * caller first asks for the size, then has the value copied into a buffer of that size. readString
 * chains these steps: it joins the object's path with the key path, asks for the size, sizes a
 * buffer, copies the value and terminates it.
 */
#include "platform/app/FXZRegistryPath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

FXZRegistryPath::FXZRegistryPath(registry_root root) : root(root) {}

// Example: join("A", "B") gives A\B; join("", "B") gives B.
FXString FXZRegistryPath::join(const FXString& base, const FXString& part) {
  if (base.isEmpty()) return part;
  if (part.isEmpty()) return base;
  FXString joined(base);
  joined.append(u'\\').append(part);
  return joined;
}

bool FXZRegistryPath::lookUp(const FXString& keyPath, const FXString& valueName, icu::UnicodeString& value) const {
  std::string text;
  if (!read_registry_value(root, utf8(keyPath), utf8(valueName), text)) return false;
  value = icu::UnicodeString::fromUTF8(text);
  return true;
}

bool FXZRegistryPath::querySize(const FXString& keyPath, const FXString& valueName, FXuint& byteSize,
                                FXuint type) const {
  icu::UnicodeString value;
  if (type != registry_type_string || !lookUp(keyPath, valueName, value)) return false;
  // Counts UTF-16 units plus the terminator, two bytes each: "abc" gives (3 + 1) * 2 = 8.
  byteSize = static_cast<FXuint>(value.length() + 1) * 2;
  return true;
}

bool FXZRegistryPath::queryValue(const FXString& keyPath, const FXString& valueName, void* buffer, FXuint& byteSize,
                                 FXuint type) const {
  icu::UnicodeString value;
  if (type != registry_type_string || !lookUp(keyPath, valueName, value)) return false;
  FXuint needed = static_cast<FXuint>(value.length() + 1) * 2;
  FXuint room = byteSize;
  // Set before either check, so a caller refused for lack of room learns how much to give.
  byteSize = needed;
  // A null buffer turns this into a size query that succeeds.
  if (!buffer) return true;
  if (room < needed) return false;
  std::memcpy(buffer, value.getTerminatedBuffer(), needed);
  return true;
}

FXString FXZRegistryPath::readString(const FXString& keyPath, const FXString& valueName,
                                     const FXString& defaultText) const {
  FXString fullPath = join(path, keyPath);
  FXuint size = 0;
  if (!querySize(fullPath, valueName, size, registry_type_string) || size == 0) return defaultText;
  // Two bytes more than the value, so that a terminator fits even after an
  // odd byte count.
  std::vector<char16_t> buffer(size / 2 + 1);
  // The value is looked up a second time; if it grew since the size query, the room falls short
  // and the default is returned.
  if (!queryValue(fullPath, valueName, buffer.data(), size, registry_type_string)) return defaultText;
  // With size 8 the buffer holds 5 units, and this zero lands at index 4, one past the copied
  // terminator; it also ends the text when size is odd.
  buffer[size / 2] = u'\0';
  return FXString(buffer.data());
}
