// Reader of single values of the system's registry files, made on the stack
// for one read: a key path below which the reads happen and the root they
// read from.
#pragma once

#include "platform/FXString.h"
#include "platform/app/registry_files.h"

class FXZRegistryPath {
 public:
  explicit FXZRegistryPath(registry_root root);

  // base\part, or whichever of the two is not empty.
  static FXString join(const FXString& base, const FXString& part);

  // The byte size of a string value as UTF-16 with its terminator.  Only
  // string values exist; any other type fails.
  bool querySize(const FXString& keyPath, const FXString& valueName, FXuint& byteSize, FXuint type) const;
  // The value as UTF-16 with its terminator into `buffer`, which holds
  // `byteSize` bytes; `byteSize` becomes the value's size.  A buffer too
  // small for the value fails and receives nothing.
  bool queryValue(const FXString& keyPath, const FXString& valueName, void* buffer, FXuint& byteSize,
                  FXuint type) const;

  // The string value at `keyPath` below this object's path, or the default
  // text when the key or the value is missing.
  FXString readString(const FXString& keyPath, const FXString& valueName, const FXString& defaultText) const;

  FXString path;
  registry_root root;

 private:
  bool lookUp(const FXString& keyPath, const FXString& valueName, icu::UnicodeString& value) const;
};
