// ICU's default locale set for one scope and restored after it: what the
// number, date and time formats made in that scope are made for.
#pragma once

#include <gtest/gtest.h>
#include <unicode/locid.h>

class ScopedIcuLocale {
 public:
  explicit ScopedIcuLocale(const char* name) : saved_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
    EXPECT_TRUE(U_SUCCESS(status)) << name;
  }
  ~ScopedIcuLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved_, status);
  }
  ScopedIcuLocale(const ScopedIcuLocale&) = delete;
  ScopedIcuLocale& operator=(const ScopedIcuLocale&) = delete;

 private:
  icu::Locale saved_;
};
