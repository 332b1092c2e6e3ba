/*
 * Checks formatMessage, which fills an ICU MessageFormat pattern from FXFormattable arguments,
 * stores the result in the string it is called on and returns that string. The tests cover choice
 * patterns, unsigned values above 2^31 that must not turn negative, text arguments and several
 * arguments. They also cover recovery after a bad pattern, with formatStatus holding the outcome
 * of the last call.
 */
#include "platform/FXString.h"
#include "support/text.h"

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>

namespace {

TEST(FormatMessage, ChoiceAndUnsignedAboveTwoToThe31) {
  // A choice pattern picks by value: 0 and 1 give fixed texts, and anything above 1 prints the
  // number with locale grouping.
  FXString pattern(u"{0,choice,0#No sectors|1#One sector|1<{0,number,integer} sectors}");
  FXString s;
  EXPECT_EQ(u8(s.formatMessage(pattern, FXFormattable(FXuint(0)))), "No sectors");
  EXPECT_EQ(u8(s.formatMessage(pattern, FXFormattable(FXuint(1)))), "One sector");
  // 3000000000 is beyond the signed 32-bit range; it reaches the last branch with its full value
  // only if taken as unsigned.
  EXPECT_EQ(u8(s.formatMessage(pattern, FXFormattable(FXuint(3000000000u)))), "3,000,000,000 sectors");
  // 4294967295 has all 32 bits set and picks On because it is read as unsigned.
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0,choice,0#Off|0<On}"), FXFormattable(FXuint(4294967295u)))), "On");
}

TEST(FormatMessage, SignedAndUnsignedOfTheSameBits) {
  FXString s;
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0}"), FXFormattable(FXuint(2147483648u)))), "2,147,483,648");
  // The same bit pattern passed as an FXint prints negative, so the argument's type decides the
  // sign.
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0}"), FXFormattable(static_cast<FXint>(0x80000000u)))), "-2,147,483,648");
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0}"), FXFormattable(FXuint(4294967295u)))), "4,294,967,295");
  // Wider integers keep their value.
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0}"), FXFormattable(10000000000ull))), "10,000,000,000");
}

TEST(FormatMessage, TextArgumentsAndSeveralArguments) {
  FXString s;
  EXPECT_EQ(u8(s.formatMessage(FXString(u"Disk {0}"), FXFormattable(u"C:"))), "Disk C:");
  EXPECT_EQ(u8(s.formatMessage(FXString(u"[{0}]"), FXFormattable(static_cast<const char16_t*>(nullptr)))), "[]");
  // An array of arguments; the count tells formatMessage how many of them to match to {0} through
  // {2}.
  FXFormattable args[] = {FXFormattable(u"About"), FXFormattable(FXuint(6)), FXFormattable(FXint(-1))};
  EXPECT_EQ(u8(s.formatMessage(FXString(u"{0} {1} {2}"), args, 3)), "About 6 -1");
  // Callers that format themselves hand the same array to ICU.
  formatStatus = U_ZERO_ERROR;
  icu::UnicodeString direct;
  // Only the first two elements are passed, and {1}/{0} swaps their order.
  icu::MessageFormat::format(FXString(u"{1}/{0}"), args, 2, direct, formatStatus);
  EXPECT_TRUE(U_SUCCESS(formatStatus));
  EXPECT_EQ(u8(direct), "6/About");
  EXPECT_EQ(args[0].getDynamicClassID(), FXFormattable::getStaticClassID());
}

TEST(FormatMessage, AFailedPatternLeavesItEmptyAndDoesNotSpoilTheNext) {
  FXString s(u"old contents");
  // An unfinished choice pattern fails: the old contents are cleared and formatStatus holds the
  // error.
  s.formatMessage(FXString(u"{0,choice,"), FXFormattable(FXuint(1)));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_TRUE(U_FAILURE(formatStatus));
  // The next call starts from a clean status instead of inheriting the earlier failure.
  s.formatMessage(FXString(u"value {0}"), FXFormattable(FXuint(5)));
  EXPECT_EQ(u8(s), "value 5");
  EXPECT_TRUE(U_SUCCESS(formatStatus));
}

}  // namespace
