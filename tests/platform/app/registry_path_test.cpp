/*
 * Checks FXZRegistryPath, which reads values with FXString keys from one settings root. A key's
 * last component names the section and the rest names the file. Missing keys or values give the
 * caller's default, and querySize and queryValue report sizes in bytes of UTF-16 including the
 * terminator.
 */
#include "platform/app/FXZRegistryPath.h"
#include "platform/support/settings_roots.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Converts to UTF-8 only for failure messages.
std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  return s.toUTF8String(out);
}

// A backslash is inserted only when both parts are non-empty; otherwise the non-empty part, or
// nothing, comes back.
TEST(RegistryPathJoin, Table) {
  struct Case {
    const char16_t *base, *part, *joined;
  } cases[] = {
      {u"", u"a", u"a"},
      {u"a", u"", u"a"},
      {u"", u"", u""},
      {u"Software\\Vendor", u"App", u"Software\\Vendor\\App"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FXZRegistryPath::join(FXString(c.base), FXString(c.part)), FXString(c.joined))
        << utf8(FXString(c.base)) << " + " << utf8(FXString(c.part));
}

class RegistryPath : public ::testing::Test {
 protected:
  settings_roots roots;
};

// The key maps to Microsoft/Windows/CurrentVersion/Uninstall.conf with section Kelvandrix, and the
// UTF-8 value comes back as FXString.
TEST_F(RegistryPath, ReadsTheInstallationFolder) {
  settings_roots::write_file(roots.machine + "/Microsoft/Windows/CurrentVersion/Uninstall.conf",
                             "[Kelvandrix]\nWorkingDir=/opt/gr\xC3\xB6\xC3\x9F"
                             "e\n");
  FXZRegistryPath machine(registry_root::machine);
  FXString folder = machine.readString(FXString(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvandrix"),
                                       FXString(u"WorkingDir"), FXString());
  EXPECT_EQ(folder, FXString(u"/opt/gr\u00F6\u00DFe"));

  // The user root is a root of its own.
  FXZRegistryPath user(registry_root::user);
  EXPECT_EQ(user.readString(FXString(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvandrix"),
                            FXString(u"WorkingDir"), FXString(u"none")),
            FXString(u"none"));
}

TEST_F(RegistryPath, MissingKeysAndValuesGiveTheDefault) {
  settings_roots::write_file(roots.machine + "/Vendor/App.conf", "[Paths]\nHome=/home/x\nEmpty=\n");
  FXZRegistryPath reg(registry_root::machine);
  // The path is joined in front of every key passed to readString.
  reg.path = FXString(u"Software\\Vendor");
  const FXString fallback(u"fallback");
  struct Case {
    const char16_t *key, *value, *result;
  } cases[] = {
      {u"App\\Paths", u"Home", u"/home/x"},
      {u"App\\Paths", u"Empty", u""},  // present but empty: not the default
      {u"App\\Paths", u"Missing", u"fallback"},
      {u"App\\Other", u"Home", u"fallback"},
      {u"Nothing\\Paths", u"Home", u"fallback"},
      {u"App", u"Home", u"fallback"},
      {u"..\\Vendor\\App\\Paths", u"Home", u"fallback"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reg.readString(FXString(c.key), FXString(c.value), fallback), FXString(c.result))
        << utf8(FXString(c.key)) << " " << utf8(FXString(c.value));
}

TEST_F(RegistryPath, QueriesGiveUtf16SizesAndRefuseSmallBuffers) {
  settings_roots::write_file(roots.machine + "/V/A.conf", "[S]\nv=ab\xE2\x82\xAC\n");
  FXZRegistryPath reg(registry_root::machine);
  const FXString key(u"Software\\V\\A\\S"), name(u"v");
  FXuint size = 0;
  ASSERT_TRUE(reg.querySize(key, name, size, registry_type_string));
  // The value holds three UTF-16 units, and with the terminator that makes four units, or 8 bytes.
  EXPECT_EQ(size, 8u);  // three units and the terminator
  // A type other than registry_type_string is refused.
  EXPECT_FALSE(reg.querySize(key, name, size, registry_type_string + 1));

  std::vector<char16_t> buffer(4, u'#');
  FXuint room = 6;
  // Room for 6 bytes is below the 8 needed, so the query fails, reports 8 in room and leaves the
  // buffer untouched.
  EXPECT_FALSE(reg.queryValue(key, name, buffer.data(), room, registry_type_string));
  EXPECT_EQ(room, 8u);
  EXPECT_EQ(std::u16string(buffer.data(), 4), u"####");
  ASSERT_TRUE(reg.queryValue(key, name, buffer.data(), room, registry_type_string));
  EXPECT_EQ(std::u16string(buffer.data(), 4), std::u16string(u"ab\u20AC\0", 4));
}

}  // namespace
