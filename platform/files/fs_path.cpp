#include "platform/files/fs_path.h"

#include <unicode/utf16.h>

namespace {

// Longest name a Linux file system takes, in bytes.
constexpr int32_t max_name_bytes = 255;

bool is_dot(const icu::UnicodeString& c) { return c.length() == 1 && c[0] == u'.'; }
bool is_dot_dot(const icu::UnicodeString& c) { return c.length() == 2 && c[0] == u'.' && c[1] == u'.'; }

// Bytes of the component in UTF-8, or -1 when it holds a unit no name may
// hold (NUL, a lone surrogate).
int32_t name_bytes(const icu::UnicodeString& c) {
  int32_t bytes = 0;
  const int32_t n = c.length();
  for (int32_t i = 0; i < n; ++i) {
    const char16_t u = c[i];
    if (u == 0) return -1;
    if (U16_IS_LEAD(u)) {
      if (i + 1 >= n || !U16_IS_TRAIL(c[i + 1])) return -1;
      bytes += 4;
      ++i;
    } else if (U16_IS_TRAIL(u)) {
      return -1;
    } else {
      bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
  }
  return bytes;
}

bool is_directory_path(const icu::UnicodeString& dir) {
  return dir.length() > 0 && dir[0] == u'/' && dir[dir.length() - 1] == u'/';
}

}  // namespace

bool fs_valid_name(const FXString& name) {
  if (name.isEmpty() || is_dot(name) || is_dot_dot(name)) return false;
  if (name.indexOf(u'/') >= 0) return false;
  return name_bytes(name) >= 0;
}

bool fs_normalize_path(const FXString& dir, const FXString& path, FXString& result) {
  result.remove();
  if (path.isEmpty()) return false;
  icu::UnicodeString r;
  if (path[0] == u'/') {
    r = u"/";
  } else if (is_directory_path(dir)) {
    r = dir;
  }  // else: a relative path against no directory; its first name fails below
  const int32_t n = path.length();
  int32_t i = 0;
  while (i < n) {
    while (i < n && path[i] == u'/') ++i;
    const int32_t start = i;
    while (i < n && path[i] != u'/') ++i;
    if (i == start) continue;
    const icu::UnicodeString component(path, start, i - start);
    const int32_t bytes = name_bytes(component);
    if (bytes < 0) return false;
    if (is_dot(component)) continue;
    if (is_dot_dot(component)) {
      // Back to just after the previous '/'; "/" has no parent.
      if (r.length() > 1) r.truncate(r.lastIndexOf(u'/', 0, r.length() - 1) + 1);
      continue;
    }
    if (r.isEmpty() || bytes > max_name_bytes) return false;
    r.append(component).append(u'/');
  }
  if (r.isEmpty()) return false;
  result = r;
  return true;
}

bool fs_long_path(const FXString& dir, const FXString& path, FXString& result) {
  if (!fs_normalize_path(dir, path, result)) return false;
  if (result.length() > 1) result.truncate(result.length() - 1);
  return true;
}
