// Numbers as the fields and dialogs take them typed, refused by the
// field's width, and as they show them.
#include "editor/core/field_numbers.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct number_case {
  const char16_t* text;
  uint64_t maximum;
  bool taken;
  uint64_t value;
};

TEST(FieldNumbers, AreTakenOnlyWhenTheFieldHoldsThem) {
  const number_case cases[] = {
      {u"255", 0xFF, true, 255},
      {u"300", 0xFF, false, 0},  // a byte refuses 300
      {u"12Ch", 0xFFFF, true, 300},
      {u"12ch", 0xFFFF, true, 300},
      {u"0x10", 0xFFFF, true, 16},
      {u"  7Fh  ", 0xFF, true, 127},
      {u"65536", 0xFFFF, false, 0},
      {u"4294967295", 0xFFFFFFFFu, true, 0xFFFFFFFFu},
      {u"4294967296", 0xFFFFFFFFu, false, 0},          // above 32 bits
      {u"18446744073709551615", 0, true, UINT64_MAX},  // a qword has no maximum
      {u"18446744073709551616", 0, false, 0},          // beyond 64 bits
      {u"", 0xFF, false, 0},
      {u"?", 0xFF, false, 0},
      {u"1 2", 0xFF, false, 0},
      {u"x1", 0xFF, false, 0},
      // Nothing but the marks and blanks is no number, not 0.
      {u"h ", 0xFF, false, 0},
      {u" h ", 0xFFFF, false, 0},
      {u"0x ", 0xFFFFFFFFu, false, 0},
      {u" ", 0, false, 0},
  };
  for (const number_case& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    uint64_t value = 12345;
    EXPECT_EQ(qv_acceptNumber(FXString(c.text), c.maximum, &value), c.taken);
    if (c.taken) {
      EXPECT_EQ(value, c.value);
    }
  }
  EXPECT_EQ(qv_decimalText(300), FXString(u"300"));
  EXPECT_EQ(qv_hexText(0xAF), FXString(u"0AFh"));
  EXPECT_EQ(qv_hexText(0), FXString(u"00h"));
}

}  // namespace
