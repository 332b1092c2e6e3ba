// The About box's texts and link rule, and the file dialog's filter from
// the catalog's "description (patterns)" lines.
#include "platform/dialogs/FXZAboutBox.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/resources/message_catalog.h"
#include "platform/resources/resource_store.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The catalog the build made.
fs_reader* openBuiltCatalog(const char* name) {
  if (std::strcmp(name, "qv.msg") != 0) return nullptr;
  return fs_root()->open_path(FXString(icu::UnicodeString::fromUTF8(QV_BUILT_CATALOG)));
}

std::string u8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The filter with its zeros shown as '|'.
std::string shown(const std::u16string& filter) {
  std::string out;
  for (char16_t c : filter) out += c == 0 ? '|' : char(c);
  return out;
}

}  // namespace

TEST(FileDialogFilter, DescriptionsAndPatterns) {
  struct Case {
    const char16_t* patterns;
    const char* filter;
  };
  const Case cases[] = {
      {u"All files (*)", "All files |*||"},
      {u"Images (*.img, *.bin)\nAll files (*)", "Images |*.img,*.bin|All files |*||"},
      {u"Images (*.img) the rest goes\nText (*.txt)\n", "Images |*.img|Text |*.txt||"},
      {u"", ""},
      // Lines without patterns are filters of their own text; a line with
      // no text at all is none. Each filter is a pair and the last zero
      // follows the last pair, so that nobody reading it runs past its end.
      {u"Odd (", "Odd |Odd||"},
      {u"No brackets at all", "No brackets at all|Nobracketsatall||"},
      {u"Empty ()", "Empty |Empty||"},
      {u"(*.img)", "*.img|*.img||"},
      {u"(", ""},
      {u" ( )\n\n", ""},
      {u"Images (*.img)\nplain\nAll files (*)", "Images |*.img|plain|plain|All files |*||"},
      // A list without its ")" ends with its line.
      {u"Open (*.a\nNext (*.b)", "Open |*.a|Next |*.b||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(FXString(c.patterns)));
    EXPECT_EQ(shown(fileDialogFilter(FXString(c.patterns))), c.filter);
  }
}

TEST(AboutBox, LinkRuleOpensWebAddressesOnly) {
  struct Case {
    const char16_t* url;
    bool opens;
  };
  const Case cases[] = {
      {u"https://example.org/", true},    {u"http://example.org/a?b=c", true},    {u"HTTPS://example.org/", false},
      {u"file:///etc/passwd", false},     {u"-https://example.org/", false},      {u"https://example.org/ --x", false},
      {u"https://exa\nmple.org/", false}, {u"https://example.org/\u200B", false}, {u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(FXString(c.url)));
    EXPECT_EQ(FXZAboutBox::linkOpens(c.url), c.opens);
  }
  EXPECT_FALSE(FXZAboutBox::linkOpens(nullptr));
}

// With flags 0x3, major 6 and minor 0: the name with the registered sign in
// the text and the version made of "version", a blank, 6, ".", 0 and a
// blank; the extra text on a line of its own only when there is one.
TEST(AboutBox, VersionAndText) {
  resourceOpener = &openBuiltCatalog;
  initMessageCatalog();
  EXPECT_EQ(u8(aboutVersionText(ABOUT_REGISTERED | ABOUT_VERSION, 6, 0)), u8(catalogString(1)) + " 6.0 ");
  EXPECT_EQ(u8(aboutVersionText(ABOUT_MAJOR_VERSION, 6, 0)), "6 ");
  EXPECT_EQ(u8(aboutVersionText(ABOUT_VERSION | ABOUT_MAJOR_VERSION, 6, 1)), u8(catalogString(1)) + " 6.1 6 ");
  EXPECT_EQ(u8(aboutVersionText(0, 6, 0)), "");
  const std::string plain = u8(aboutText(FXString(u"Qv"), ABOUT_REGISTERED | ABOUT_VERSION, 6, 0, 360, FXString()));
  EXPECT_NE(plain.find("Qv\u00AE"), std::string::npos) << plain;
  EXPECT_NE(plain.find("360"), std::string::npos) << plain;
  const std::string extra = u8(aboutText(FXString(u"Qv"), 0, 6, 0, 360, FXString(u"more")));
  EXPECT_EQ(plain.find("more"), std::string::npos);
  EXPECT_NE(extra.find("\nmore"), std::string::npos) << extra;
  EXPECT_EQ(extra.find("Qv\u00AE"), std::string::npos);
}
