// Which link addresses the text view hands to the launcher: plain web
// addresses only, exactly as written, and nothing that could be read as
// more than one argument or shown as something else.
#include "platform/textview/FXZTextView.h"

#include <gtest/gtest.h>

namespace {

struct LinkCase {
  const char* name;
  const char16_t* url;
  bool opens;
};

class LinkRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRule, DecidesWhetherTheLinkOpens) { EXPECT_EQ(FXZTextView::linkOpens(GetParam().url), GetParam().opens); }

const LinkCase linkCases[] = {
    {"PlainWebAddress", u"http://example.org/", true},
    {"WithQuery", u"http://example.org/a?b=c&d=%20e#f", true},
    {"PrefixAlone", u"http://", true},
    {"EncryptedScheme", u"https://example.org/", false},
    {"CapitalPrefix", u"HTTP://EXAMPLE.ORG/", false},
    {"MixedCasePrefix", u"Http://example.org/", false},
    {"OtherScheme", u"file:///etc/passwd", false},
    {"ScriptScheme", u"javascript:alert(1)", false},
    {"OptionLike", u"--help", false},
    {"Empty", u"", false},
    {"Blank", u"http://example.org/a b", false},
    {"Tab", u"http://example.org/\tb", false},
    {"LineFeed", u"http://example.org/\n--version", false},
    {"ControlCharacter", u"http://example.org/\x01", false},
    {"Delete", u"http://example.org/\x7f", false},
    {"NoBreakSpace", u"http://example.org/\u00a0x", false},
    {"RightToLeftOverride", u"http://example.org/\u202egpj.exe", false},
    {"LineSeparator", u"http://example.org/\u2028", false},
    {"NonAsciiLetters", u"http://example.org/\u00e9t\u00e9", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, LinkRule, ::testing::ValuesIn(linkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkRule, NullAddressDoesNotOpen) { EXPECT_FALSE(FXZTextView::linkOpens(nullptr)); }

}  // namespace
