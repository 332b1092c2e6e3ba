// Linux path rules: '/' is the only separator, "." is skipped, ".." stops
// at "/", and the drive, share, long-path and device-name forms of other
// systems are ordinary names here.
#include "platform/files/fs_path.h"

#include "platform/support/text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

FXString fx(const std::u16string& s) { return FXString(s.data(), static_cast<FXint>(s.size())); }

const char16_t* const no_result = nullptr;

struct NormalCase {
  std::u16string dir;
  std::u16string path;
  const char16_t* expected;  // null: the path fails
};

TEST(NormalizePathTest, LinuxRules) {
  const std::u16string name255(255, u'n');
  const std::u16string name256(256, u'n');
  // Two UTF-8 bytes each: 127 of them and one ASCII letter fill 255 bytes.
  const std::u16string wide255 = std::u16string(127, u'\u00E9') + u"a";
  const std::u16string wide256(128, u'\u00E9');
  const std::u16string expected255 = u"/w/" + name255 + u"/";
  const std::u16string expected_wide = u"/w/" + wide255 + u"/";
  const NormalCase cases[] = {
      {u"/work/dir/", u"a.txt", u"/work/dir/a.txt/"},
      {u"/work/dir/", u"../b", u"/work/b/"},
      {u"/work/dir/", u"/x", u"/x/"},
      {u"/work/dir/", u"./././a", u"/work/dir/a/"},
      {u"/work/dir/", u".", u"/work/dir/"},
      {u"/work/dir/", u"a//b///", u"/work/dir/a/b/"},
      {u"/work/dir/", u"a/../../c", u"/work/c/"},
      {u"/work/dir/", u"../../../..", u"/"},
      {u"/work/dir/", u"../../../../x", u"/x/"},
      {u"/", u"..", u"/"},
      {u"/", u"/../a", u"/a/"},
      {u"/", u"/", u"/"},
      {u"/", u"///", u"/"},
      // What other systems read as drives, shares, long-path prefixes,
      // device names, separators or trimmable endings are plain names.
      {u"/work/dir/", u"C:z", u"/work/dir/C:z/"},
      {u"/work/dir/", u"d:/y", u"/work/dir/d:/y/"},
      {u"/work/dir/", u"a\\b", u"/work/dir/a\\b/"},
      {u"/work/dir/", u"\\x", u"/work/dir/\\x/"},
      {u"/work/dir/", u"//server/share/dir", u"/server/share/dir/"},
      {u"/work/dir/", u"//?/C:/x", u"/?/C:/x/"},
      {u"/work/dir/", u"CON", u"/work/dir/CON/"},
      {u"/work/dir/", u"com1.txt", u"/work/dir/com1.txt/"},
      {u"/work/dir/", u"name. .", u"/work/dir/name. ./"},
      {u"/work/dir/", u"...", u"/work/dir/.../"},
      {u"/work/dir/", u"a*?<>|\"", u"/work/dir/a*?<>|\"/"},
      {u"/work/dir/", u"\u00E9t\u00E9/\U0001F600", u"/work/dir/\u00E9t\u00E9/\U0001F600/"},
      // Names are limited to 255 bytes of UTF-8, not 255 units.
      {u"/w/", name255, expected255.c_str()},
      {u"/w/", name256, no_result},
      {u"/w/", wide255, expected_wide.c_str()},
      {u"/w/", wide256, no_result},
      // Failures.
      {u"/work/dir/", u"", no_result},
      {u"/work/dir/", std::u16string(u"a\0b", 3), no_result},
      {u"/work/dir/", u"ok/\xD800x", no_result},  // lone lead surrogate
      {u"/work/dir/", u"\xDC00", no_result},      // lone trail surrogate
      {u"/work/dir/", u"x\xD83D", no_result},     // lead at the very end
      {u"", u"a", no_result},                     // relative, and no directory
      {u"", u".", no_result},
      {u"relative/", u"a", no_result},  // a directory path must be absolute
      {u"", u"/a/./b", u"/a/b/"},
  };
  for (const NormalCase& c : cases) {
    FXString result(u"junk");
    const bool ok = fs_normalize_path(fx(c.dir), fx(c.path), result);
    SCOPED_TRACE(u8(fx(c.dir)) + " + " + u8(fx(c.path)));
    if (c.expected) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(u8(result), u8(c.expected));
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(result.isEmpty());
    }
  }
}

TEST(LongPathTest, DropsTheFinalSeparatorButKeepsTheRoot) {
  struct Case {
    const char16_t* dir;
    const char16_t* path;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"/work/dir/", u"a.txt", u"/work/dir/a.txt"},
      {u"/work/dir/", u".", u"/work/dir"},
      {u"/work/", u"..", u"/"},
      {u"/", u"/", u"/"},
      {u"/work/dir/", u"", nullptr},
  };
  for (const Case& c : cases) {
    FXString result;
    const bool ok = fs_long_path(FXString(c.dir), FXString(c.path), result);
    SCOPED_TRACE(u8(c.dir) + " + " + u8(c.path));
    EXPECT_EQ(ok, c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(u8(result), u8(c.expected));
    }
  }
}

TEST(ValidNameTest, OneEntryOfAFolder) {
  struct Case {
    std::u16string name;
    bool valid;
  };
  const Case cases[] = {
      {u"a.txt", true},   {u"...", true},
      {u" ", true},       {u"CON", true},
      {u"a\\b", true},    {u"C:", true},
      {u"*", true},       {u"\U0001F600", true},
      {u"", false},       {u".", false},
      {u"..", false},     {u"a/b", false},
      {u"/", false},      {std::u16string(u"a\0", 2), false},
      {u"\xD800", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fs_valid_name(fx(c.name)), c.valid) << u8(fx(c.name));
}

}  // namespace
