/*
 * Checks FXZRegistry, which layers settings files from the machine root and then the user root.
 * Within each root, the order is desktop, then vendor, then application. read() reports whether
 * any file was found. write() saves only the application's own or changed entries into the user's
 * application file, replacing that file and skipping the write when nothing changed. Names that
 * would lead out of their folder are neither read nor written, and a failed write keeps the
 * changes pending.
 */
#include "platform/app/FXZRegistry.h"
#include "platform/support/settings_roots.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

std::string entry(FX::FXSettings& settings, const char* section, const char* key) {
  const char* value = settings.readStringEntry(section, key, nullptr);
  return value ? value : "<none>";
}

// Counts regular files recursively; the tests use it to prove that no stray or temporary files
// were left.
size_t files_below(const std::string& folder) {
  size_t count = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) count += e.is_regular_file();
  return count;
}

class SettingsRegistry : public ::testing::Test {
 protected:
  settings_roots roots;
  std::string machineApp() const { return roots.machine + "/Vendor/App.conf"; }
  std::string userApp() const { return roots.user + "/Vendor/App.conf"; }
};

// Each key lives in a different pair of layers, so every assertion checks one precedence rule.
TEST_F(SettingsRegistry, LaterLayersOverrideEarlierOnes) {
  settings_roots::write_file(roots.machine + "/Desktop.conf", "[S]\nk1=machine desktop\n");
  settings_roots::write_file(roots.machine + "/Vendor/Vendor.conf", "[S]\nk1=machine vendor\nk2=machine vendor\n");
  settings_roots::write_file(machineApp(), "[S]\nk2=machine app\nk3=machine app\nk5=machine\n");
  settings_roots::write_file(roots.user + "/Desktop.conf", "[S]\nk3=user desktop\n");
  settings_roots::write_file(userApp(), "[S]\nk4=user app\nk5=user\n");

  FXZRegistry reg(u"App", u"Vendor");
  ASSERT_TRUE(reg.read());
  EXPECT_EQ(entry(reg, "S", "k1"), "machine vendor");  // vendor over desktop
  EXPECT_EQ(entry(reg, "S", "k2"), "machine app");     // application over vendor
  EXPECT_EQ(entry(reg, "S", "k3"), "user desktop");    // user root over machine root
  EXPECT_EQ(entry(reg, "S", "k4"), "user app");
  EXPECT_EQ(entry(reg, "S", "k5"), "user");  // the user's value over the machine's
  // Values merged during read do not count as modifications.
  EXPECT_FALSE(reg.isModified());
}

TEST_F(SettingsRegistry, ReadTellsWhetherAnyGroupWasFound) {
  // With no file in any layer, read() returns false.
  FXZRegistry nothing(u"App", u"Vendor");
  EXPECT_FALSE(nothing.read());

  settings_roots::write_file(roots.machine + "/Desktop.conf", "[SETTINGS]\nx=1\n");
  FXZRegistry desktopOnly(u"App", u"Vendor");
  // A desktop file alone is enough for read() to return true.
  EXPECT_TRUE(desktopOnly.read());
  EXPECT_EQ(entry(desktopOnly, "SETTINGS", "x"), "1");
}

TEST_F(SettingsRegistry, WriteKeepsOnlyTheApplicationsMarkedEntries) {
  settings_roots::write_file(roots.machine + "/Desktop.conf", "[SETTINGS]\nfont=machine\n");
  settings_roots::write_file(machineApp(), "[MAIN]\nX=1\nY=2\n[MachineOnly]\nm=1\nn=2\n");
  settings_roots::write_file(roots.user + "/Vendor/Vendor.conf", "[Shared]\nv=1\n");
  settings_roots::write_file(userApp(), "[MAIN]\nY=20\n[Kept]\nk=1\n[Gone]\ng=1\n");
  // The inode is taken before the write to show later that the file was replaced.
  struct stat before {};
  ASSERT_EQ(::stat(userApp().c_str(), &before), 0);

  {
    FXZRegistry reg(u"App", u"Vendor");
    ASSERT_TRUE(reg.read());
    EXPECT_EQ(entry(reg, "MAIN", "X"), "1");
    EXPECT_EQ(entry(reg, "MAIN", "Y"), "20");
    reg.writeStringEntry("SWITCHER", "View", "Hex \xC3\xBC");
    reg.writeStringEntry("MachineOnly", "n", "3");  // a machine value the program changed
    reg.deleteSection("Gone");
    ASSERT_TRUE(reg.isModified());
    ASSERT_TRUE(reg.write());
    EXPECT_FALSE(reg.isModified());
  }

  registry_group written;
  parse_registry_text(settings_roots::read_file(userApp()).value(), written);
  registry_group expected;
  expected["MAIN"] = {{"Y", "20"}};
  expected["Kept"] = {{"k", "1"}};
  expected["SWITCHER"] = {{"View", "Hex \xC3\xBC"}};
  expected["MachineOnly"] = {{"n", "3"}};
  // The written file keeps the user file's own entries (MAIN Y and Kept) and drops the deleted
  // section Gone. It adds SWITCHER and the one machine value the program changed (n=3), but not
  // unchanged machine values such as m=1 or MAIN X, nor desktop or vendor entries.
  EXPECT_EQ(written, expected);

  // The file was replaced, not rewritten in place, and nothing else changed.
  struct stat after {};
  ASSERT_EQ(::stat(userApp().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(settings_roots::read_file(roots.user + "/Vendor/Vendor.conf"), "[Shared]\nv=1\n");
  // Two files mean Vendor.conf and App.conf, with no temporary file left.
  EXPECT_EQ(files_below(roots.user), 2u);

  // The next run reads back what this one wrote.
  FXZRegistry next(u"App", u"Vendor");
  ASSERT_TRUE(next.read());
  EXPECT_EQ(entry(next, "SWITCHER", "View"), "Hex \xC3\xBC");
  EXPECT_EQ(entry(next, "Gone", "g"), "<none>");
}

// An unchanged registry still reports a successful write, but the file keeps its inode and
// modification time, and no file is created for an application that had none.
TEST_F(SettingsRegistry, NothingChangedNothingWritten) {
  settings_roots::write_file(userApp(), "[MAIN]\nX=5\n");
  struct stat before {};
  ASSERT_EQ(::stat(userApp().c_str(), &before), 0);

  FXZRegistry reg(u"App", u"Vendor");
  ASSERT_TRUE(reg.read());
  EXPECT_EQ(reg.readIntEntry("MAIN", "X", 0), 5);
  EXPECT_TRUE(reg.write());

  struct stat after {};
  ASSERT_EQ(::stat(userApp().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(files_below(roots.user), 1u);

  // Without any settings file, an unchanged run creates none.
  FXZRegistry other(u"Other", u"Vendor");
  other.read();
  EXPECT_TRUE(other.write());
  EXPECT_FALSE(std::filesystem::exists(roots.user + "/Vendor/Other.conf"));
}

// With an empty vendor, the application file sits directly below each root.
TEST_F(SettingsRegistry, WithoutVendorTheApplicationSitsBelowTheRoot) {
  settings_roots::write_file(roots.machine + "/App.conf", "[MAIN]\nX=1\n");
  FXZRegistry reg(u"App", u"");
  ASSERT_TRUE(reg.read());
  EXPECT_EQ(entry(reg, "MAIN", "X"), "1");
  reg.writeIntEntry("MAIN", "Y", 2);
  ASSERT_TRUE(reg.write());
  EXPECT_EQ(settings_roots::read_file(roots.user + "/App.conf"), "[MAIN]\nY=2\n");
}

// With no application name, read() still merges the desktop layer, but write() fails and does not
// even create the user root.
TEST_F(SettingsRegistry, WithoutApplicationKeyNothingIsWritten) {
  settings_roots::write_file(roots.machine + "/Desktop.conf", "[SETTINGS]\nx=1\n");
  FXZRegistry reg(u"", u"Vendor");
  EXPECT_TRUE(reg.read());
  reg.writeStringEntry("S", "k", "v");
  EXPECT_FALSE(reg.write());
  EXPECT_FALSE(std::filesystem::exists(roots.user));
}

TEST_F(SettingsRegistry, NamesThatWouldLeaveTheirFolderAreRefused) {
  // A planted file where an escaping name would lead.
  settings_roots::write_file(roots.base + "/outside.conf", "[S]\nk=leaked\n");
  settings_roots::write_file(roots.base + "/Vendor.conf", "[S]\nk=leaked\n");
  struct Case {
    const char16_t* application;
    const char16_t* vendor;
  } cases[] = {
      {u"outside", u".."}, {u"..", u""},        {u"../outside", u""}, {u"App", u"."},
      {u"App", u"a/b"},    {u"a/b", u"Vendor"}, {u"..", u"Vendor"},   {u"App", u"../Vendor"},
  };
  // For every case, nothing may be read from the planted files. The write must fail and leave the
  // registry modified, and at the end no user root exists and only the two planted files remain.
  for (const Case& c : cases) {
    std::string label;
    icu::UnicodeString(c.application).toUTF8String(label);
    label += " / ";
    icu::UnicodeString(c.vendor).toUTF8String(label);
    FXZRegistry reg(c.application, c.vendor);
    reg.read();
    EXPECT_EQ(entry(reg, "S", "k"), "<none>") << label;
    reg.writeStringEntry("S", "k", "v");
    EXPECT_FALSE(reg.write()) << label;
    EXPECT_TRUE(reg.isModified()) << label;
  }
  EXPECT_FALSE(std::filesystem::exists(roots.user));
  EXPECT_EQ(files_below(roots.base), 2u);
}

// XDG_CONFIG_HOME points at a regular file, so the user folder cannot be made. isModified stays
// true, so the changes can still be written later.
TEST_F(SettingsRegistry, FailedWriteKeepsTheChangesPending) {
  settings_roots::write_file(roots.base + "/plain-file", "x");
  ::setenv("XDG_CONFIG_HOME", (roots.base + "/plain-file").c_str(), 1);
  FXZRegistry reg(u"App", u"Vendor");
  reg.writeStringEntry("S", "k", "v");
  EXPECT_FALSE(reg.write());
  EXPECT_TRUE(reg.isModified());
}

}  // namespace
