// The system's settings object: the toolkit's sections of string entries,
// read from and written to the system's registry files (registry_files.h)
// instead of the toolkit's own settings files.
//
// Reading takes, from the machine root and then from the user root (so that
// the user's values win), the toolkit-wide group "Desktop", the vendor's
// group and the application's group.  Only the application's group from the
// user root, and what the program changes, is marked for writing back;
// writing replaces the application's file in the user root by exactly the
// marked entries.
#pragma once

#include "platform/app/registry_files.h"

#include <cstdarg>  // the toolkit's headers use va_list without including it
#include <string>

#include <fxver.h>
#include <FXDict.h>
#include <FXHash.h>
#include <FXObject.h>
#include <FXRegistry.h>
#include <FXSettings.h>
#include <FXStream.h>
#include <FXString.h>
#include <FXStringDict.h>
#include <fxdefs.h>
#include <unicode/unistr.h>

class FXZRegistry : public FX::FXRegistry {
  FXDECLARE(FXZRegistry)
 public:
  // Both keys are the application's and the vendor's names.  A name that
  // would leave its folder ('/', "." or "..") reads and writes nothing.
  explicit FXZRegistry(const icu::UnicodeString& applicationKey = icu::UnicodeString(),
                       const icu::UnicodeString& vendorKey = icu::UnicodeString());
  ~FXZRegistry() override;

  // True when any root gave a group file.  Hides the toolkit's read, which
  // is not virtual: call it on an FXZRegistry.
  bool read();
  // Nothing changed: true without touching any file.  No application key:
  // false.  Otherwise the application's file is replaced; false when that
  // failed (the old file then stays as it was).
  bool write();

 private:
  bool readGroup(registry_root root, const std::string& keyPath, bool mark);
  std::string applicationGroupKey() const;
};
