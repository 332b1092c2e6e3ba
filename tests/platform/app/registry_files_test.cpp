/*
 * Checks how registry keys become .conf paths below a settings root, how a registry_group is
 * turned into text and parsed back, which folders serve as the machine and user roots, and how
 * groups are read from and written to those roots. The settings_roots fixture supplies the base,
 * machine and user folders that the group tests put files into. read_registry_group and
 * read_registry_value merge the machine folders, while write_registry_group writes only below the
 * user root.
 */
#include "platform/app/registry_files.h"

#include "platform/support/settings_roots.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// The first component must be "Software", in either case. The last component becomes the file with
// ".conf" added, and any components in between become folders, so "Software\\Vendor\\App" gives
// "Vendor/App.conf". A key is refused when a component is empty, is "." or "..", or holds a slash,
// and also when the root is any other word or nothing follows "Software".
TEST(RegistryKeyFile, KeysBecomeFilesBelowTheRoot) {
  struct Case {
    const char* key;
    const char* file;  // null: refused
  } cases[] = {
      {"Software\\Desktop", "Desktop.conf"},
      {"Software\\Vendor\\Vendor", "Vendor/Vendor.conf"},
      {"Software\\Vendor\\App", "Vendor/App.conf"},
      {"software\\App", "App.conf"},
      {"Software\\My Vendor\\.hidden", "My Vendor/.hidden.conf"},
      // Keys that would name something outside their folder, or nothing.
      {"Software", nullptr},
      {"Software\\", nullptr},
      {"Software\\..\\App", nullptr},
      {"Software\\.\\App", nullptr},
      {"Software\\Vendor\\..", nullptr},
      {"Software\\a/b\\App", nullptr},
      {"Software\\Vendor\\\\App", nullptr},
      {"Software\\Vendor\\App\\", nullptr},
      {"Hardware\\Vendor\\App", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // The sentinel shows that a refused key leaves the output string untouched.
    std::string file = "unchanged";
    bool ok = registry_key_file(c.key, file);
    if (c.file) {
      EXPECT_TRUE(ok) << c.key;
      EXPECT_EQ(file, c.file) << c.key;
    } else {
      EXPECT_FALSE(ok) << c.key;
      EXPECT_EQ(file, "unchanged") << c.key;
    }
  }
  // The explicit length of 16 keeps the embedded NUL, which a plain const char* would cut off at
  // "a". A key with a NUL inside must be refused.
  std::string withNul("Software\\a\0b\\App", 16);
  std::string file;
  EXPECT_FALSE(registry_key_file(withNul, file));
}

// Each name and value holds something that a plain key=value format could misread. These are
// separators, comment marks, brackets, edge spaces, line breaks, tabs, backslashes, control bytes
// and multibyte UTF-8. All of them must survive formatting and parsing unchanged.
TEST(RegistryText, RoundTripKeepsAwkwardNamesAndValues) {
  registry_group group;
  group["MAIN"] = {{"X", "10"}, {"Empty", ""}};
  group["Odd [section] = #1; \\"] = {
      {"name=with=equals", "value=with=equals"},
      {"[bracketed]", "[bracketed]"},
      {"#hash", "#hash"},
      {";semi", ";semi"},
      {" padded ", "  padded both  "},
      {"lines", "one\ntwo\r\nthree"},
      {"tab\there", "tab\there"},
      {"back\\slash", "C:\\path\\"},
      {"control", std::string("a\x01z\x7f", 4)},
      {"utf8",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE6\x97\xA5"},
  };
  // The text is streamed on failure, so a mismatch shows how it was encoded.
  std::string text = format_registry_text(group);
  registry_group back;
  parse_registry_text(text, back);
  EXPECT_EQ(back, group) << text;
}

// A section with no entries writes no header at all, and an empty group formats to empty text.
TEST(RegistryText, SectionsWithoutEntriesAreLeftOut) {
  registry_group group;
  group["Empty"];
  group["Full"] = {{"a", "1"}};
  EXPECT_EQ(format_registry_text(group), "[Full]\na=1\n");
  EXPECT_EQ(format_registry_text(registry_group()), "");
}

// In a hand-edited file, entries before any section are dropped, and lines starting with # or ;
// count as comments even after leading spaces. CRLF endings are accepted, and spaces around
// section names, keys and values are trimmed. Lines without "=" or with an empty name are dropped.
// After an unclosed "[broken" header, entries are lost until the next valid header. A value is
// split at its first "=", and a last line without a newline still counts.
TEST(RegistryText, HandEditedFilesParse) {
  const char* text =
      "orphan=before any section\n"
      "# a comment\r\n"
      "  ; another comment\n"
      "\n"
      "[ MAIN ]\r\n"
      "  Width = 640  \r\n"
      "Height=480\n"
      "no separator here\n"
      "=no name\n"
      "[broken\n"
      "lost=1\n"
      "[Other]\n"
      "Path=/a=b\n"
      "last=no newline";
  registry_group group;
  parse_registry_text(text, group);
  registry_group expected;
  expected["MAIN"] = {{"Width", "640"}, {"Height", "480"}};
  expected["Other"] = {{"Path", "/a=b"}, {"last", "no newline"}};
  EXPECT_EQ(group, expected);
}

// Parsing merges into the existing group: a repeated key replaces the old value, untouched keys
// stay and new sections are added.
TEST(RegistryText, LaterValuesReplaceEarlierOnes) {
  registry_group group;
  parse_registry_text("[S]\na=1\nb=1\n", group);
  parse_registry_text("[S]\na=2\n[T]\nc=3\n", group);
  registry_group expected;
  expected["S"] = {{"a", "2"}, {"b", "1"}};
  expected["T"] = {{"c", "3"}};
  EXPECT_EQ(group, expected);
}

// XDG_CONFIG_DIRS is split at ':'. Relative entries are skipped and a trailing slash is removed,
// so roots.machine + "/" comes back as roots.machine.
TEST(RegistryRoots, FoldersComeFromTheEnvironment) {
  settings_roots roots;
  ::setenv("XDG_CONFIG_DIRS", ("relative/skipped:" + roots.machine + "/:/second").c_str(), 1);
  EXPECT_EQ(registry_root_folders(registry_root::machine), (std::vector<std::string>{roots.machine, "/second"}));
  EXPECT_EQ(registry_root_folders(registry_root::user), (std::vector<std::string>{roots.user}));

  ::unsetenv("XDG_CONFIG_DIRS");
  // When the variable is unset, the machine root falls back to /etc/xdg.
  EXPECT_EQ(registry_root_folders(registry_root::machine), (std::vector<std::string>{"/etc/xdg"}));

  // HOME is saved and restored because setenv changes it for the whole test process.
  const char* home = std::getenv("HOME");
  std::string saved_home = home ? home : "";
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", roots.base.c_str(), 1);
  // A relative XDG_CONFIG_HOME is ignored, and HOME + "/.config" is used instead.
  EXPECT_EQ(registry_root_folders(registry_root::user), (std::vector<std::string>{roots.base + "/.config"}));
  if (home)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

// With two machine folders, each key is taken from the first folder that has it. Entries found
// only in the later folder are still merged in, and the user root is read on its own.
TEST(RegistryGroups, PreferredMachineFolderWinsAndUserRootIsSeparate) {
  settings_roots roots;
  std::string second = roots.base + "/machine2";
  ::setenv("XDG_CONFIG_DIRS", (roots.machine + ":" + second).c_str(), 1);
  settings_roots::write_file(roots.machine + "/V/A.conf", "[S]\nboth=preferred\n");
  settings_roots::write_file(second + "/V/A.conf", "[S]\nboth=other\nonly=other\n");
  settings_roots::write_file(roots.user + "/V/A.conf", "[S]\nuser=1\n");

  registry_group machine;
  ASSERT_TRUE(read_registry_group(registry_root::machine, "Software\\V\\A", machine));
  EXPECT_EQ(machine["S"], (registry_section{{"both", "preferred"}, {"only", "other"}}));

  registry_group user;
  ASSERT_TRUE(read_registry_group(registry_root::user, "Software\\V\\A", user));
  EXPECT_EQ(user["S"], (registry_section{{"user", "1"}}));

  std::string value;
  // The last component of a value key names the section, so "...\\A\\S" reads section S of A.conf.
  EXPECT_TRUE(read_registry_value(registry_root::machine, "Software\\V\\A\\S", "both", value));
  EXPECT_EQ(value, "preferred");
  EXPECT_TRUE(read_registry_value(registry_root::machine, "Software\\V\\A\\S", "only", value));
  EXPECT_EQ(value, "other");
  EXPECT_FALSE(read_registry_value(registry_root::machine, "Software\\V\\A\\S", "user", value));
  EXPECT_FALSE(read_registry_value(registry_root::machine, "Software\\V\\A\\T", "both", value));
  // Without a section component, the key names the file only, so no value is found.
  EXPECT_FALSE(read_registry_value(registry_root::machine, "Software\\V\\A", "both", value));

  registry_group none;
  // A key with no file behind it reports false and leaves the group empty.
  EXPECT_FALSE(read_registry_group(registry_root::machine, "Software\\V\\Missing", none));
  EXPECT_TRUE(none.empty());
}

// Writing goes to the user root and creates the missing "New Vendor" folder. Exactly one regular
// file under base shows that no temporary file was left behind.
TEST(RegistryGroups, WriteMakesFoldersAndLeavesNoTemporaryFile) {
  settings_roots roots;
  registry_group group;
  group["S"] = {{"k", "v"}};
  ASSERT_TRUE(write_registry_group("Software\\New Vendor\\App", group));
  EXPECT_EQ(settings_roots::read_file(roots.user + "/New Vendor/App.conf"), "[S]\nk=v\n");
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(roots.base)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  // The machine root is never written.
  EXPECT_TRUE(std::filesystem::is_empty(roots.machine));
}

// The user root would have to lie below a regular file, so it cannot be created and the write must
// fail.
TEST(RegistryGroups, WriteFailsWhenTheUserRootCannotBeMade) {
  settings_roots roots;
  settings_roots::write_file(roots.base + "/plain-file", "not a folder");
  ::setenv("XDG_CONFIG_HOME", (roots.base + "/plain-file/config").c_str(), 1);
  registry_group group;
  group["S"] = {{"k", "v"}};
  EXPECT_FALSE(write_registry_group("Software\\V\\A", group));
}

}  // namespace
