// Pins ICU's default locale to en_US for every platform test, and remakes
// the process-wide number format, which was made before main for whatever
// locale the environment named.
#include "platform/FXString.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace {

class LocaleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    delete defaultNumberFormat;
    defaultNumberFormatStatus = U_ZERO_ERROR;
    defaultNumberFormat = icu::NumberFormat::createInstance(defaultNumberFormatStatus);
    ASSERT_TRUE(U_SUCCESS(defaultNumberFormatStatus));
  }
};

::testing::Environment* const localeEnvironment = ::testing::AddGlobalTestEnvironment(new LocaleEnvironment);

}  // namespace
