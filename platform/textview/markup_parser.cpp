/*
 * Turns markup into plain text plus a map from text positions to styles. parseMarkup walks the
 * markup once and copies ordinary characters. For each recognised tag it lets applyTag change a
 * running style, records that style at the current text length, and appends the line feed, TAB or
 * column mark the tag stands for. Attribute values are read through attributeValue and
 * parseNumber, and widths are clamped by styleWidth. escapeMarkupText works the other way round,
 * making outside text unable to start a tag.
 */
#include "platform/textview/markup_parser.h"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>

namespace {

// What a tag writes into the plain text.
enum class Written { Nothing, LineFeed, Tab, ColumnMark };

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Only these may follow '<' for the text to be tried as a tag. The word joiner that
// escapeMarkupText puts after each '<' is neither, so escaped text stays literal.
bool startsTagName(char16_t c) { return (c >= u'a' && c <= u'z') || c == u'/'; }

// The tag names are ASCII; anything else is no tag name.
bool narrowName(const FXString& markup, FXint from, FXint to, std::string& out) {
  out.clear();
  for (FXint i = from; i < to; ++i) {
    const char16_t c = markup.charAt(i);
    // A single non-ASCII unit makes the name unmatchable, so parseMarkup keeps the '<' as text.
    if (c >= 0x80) return false;
    out += static_cast<char>(c);
  }
  return true;
}

// The value of attribute `name` in the attribute text: from one character
// after the first occurrence of the name (the "=") to the next blank.
bool attributeValue(const FXString& attributes, const char16_t* name, FXString& value) {
  const icu::UnicodeString key(name);
  const FXint at = attributes.indexOf(key);
  if (at < 0) return false;
  // Skips the name and one more character, taken to be the '='. For " value=12", at is 1 and from
  // is 7, the '1'. A name at the very end makes from the length, giving an empty value.
  FXint from = at + key.length() + 1;
  if (from > attributes.length()) from = attributes.length();
  FXint to = from;
  while (to < attributes.length() && !isBlank(attributes.charAt(to))) ++to;
  value = FXString(attributes.tempSubStringBetween(from, to));
  return true;
}

// An unsigned number with C prefixes ("0x" hexadecimal, leading "0"
// octal), blanks skipped; reading stops at the first character that is no
// digit of the base.  A number too large for 32 bits is the largest one.
FXuint parseNumber(const FXString& s) {
  FXint i = 0;
  const FXint n = s.length();
  while (i < n && isBlank(s.charAt(i))) ++i;
  FXuint base = 10;
  // A lone "0" is read as octal with no further digits and yields 0; "0x" with no digits after it
  // also yields 0.
  if (i < n && s.charAt(i) == u'0') {
    if (i + 1 < n && (s.charAt(i + 1) == u'x' || s.charAt(i + 1) == u'X')) {
      base = 16;
      i += 2;
    } else {
      base = 8;
      ++i;
    }
  }
  FXuint value = 0;
  for (; i < n; ++i) {
    const char16_t c = s.charAt(i);
    FXuint digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;
    // A digit outside the base ends the number: "09" stops at '9' in octal and gives 0.
    if (digit >= base) break;
    // The test comes before the multiply, so the sum cannot wrap. Once value is UINT32_MAX the
    // test stays true for each later digit, so "99999999999" reads as UINT32_MAX.
    if (value > (UINT32_MAX - digit) / base) {
      value = UINT32_MAX;
    } else {
      value = value * base + digit;
    }
  }
  return value;
}

// A width in widths of "x" (indent, tab point, table column, pad).
FXint styleWidth(FXuint number) { return static_cast<FXint>(std::min<FXuint>(number, textStyleWidthLimit)); }

// True only when the attribute is present; an empty value then parses as 0.
bool numberAttribute(const FXString& attributes, const char16_t* name, FXuint& out) {
  FXString value;
  if (!attributeValue(attributes, name, value)) return false;
  out = parseNumber(value);
  return true;
}

// Applies the tag to the style; false for a name outside the tag set.
bool applyTag(const std::string& name, const FXString& attributes, const FXZMarkupDefaults& defaults,
              FXZTextStyle& style, FXZMarkup& out, Written& written) {
  const bool hasAttributes = !attributes.isEmpty();
  // Stays Nothing unless a branch below sets it.
  written = Written::Nothing;
  FXuint number = 0;
  // The opening left tag and every closing alignment tag just clear the alignment bits. Each
  // alignment tag also ends the current line with a line feed.
  if (name == "left" || name == "l" || name == "/left" || name == "/l" || name == "/center" || name == "/c" ||
      name == "/width" || name == "/w" || name == "/right" || name == "/r") {
    style.flags &= ~TEXTSTYLE_ALIGNMENT;
    written = Written::LineFeed;
  } else if (name == "center" || name == "c") {
    // Alignment bits are OR-ed in, not replaced, so <center> then <right> with no close between
    // leaves both set; alignLine tests RIGHT first.
    style.flags |= TEXTSTYLE_CENTER;
    written = Written::LineFeed;
  } else if (name == "width" || name == "w") {
    style.flags |= TEXTSTYLE_JUSTIFY;
    written = Written::LineFeed;
  } else if (name == "right" || name == "r") {
    style.flags |= TEXTSTYLE_RIGHT;
    written = Written::LineFeed;
  } else if (name == "bold" || name == "b") {
    style.flags |= TEXTSTYLE_BOLD;
  } else if (name == "/bold" || name == "/b") {
    style.flags &= ~TEXTSTYLE_BOLD;
  } else if (name == "indent") {
    style.flags |= TEXTSTYLE_INDENT;
    // Without attributes the indent keeps its previous value; with attributes but no usable value
    // it becomes 4.
    if (hasAttributes) {
      FXString value;
      if (attributeValue(attributes, u"value", value) && !value.isEmpty())
        style.indent = styleWidth(parseNumber(value));
      else
        style.indent = 4;
    }
  } else if (name == "/indent") {
    style.flags &= ~TEXTSTYLE_INDENT;
  } else if (name == "textcolor") {
    // A textcolor tag with attributes but no value attribute goes back to the view's text colour
    // instead of keeping the current one.
    if (hasAttributes)
      style.textColor = numberAttribute(attributes, u"value", number) ? static_cast<FXint>(number) : defaults.textColor;
  } else if (name == "/textcolor") {
    style.textColor = defaults.textColor;
  } else if (name == "tabpoint") {
    if (hasAttributes && numberAttribute(attributes, u"value", number)) style.tabPoint = styleWidth(number);
  } else if (name == "/tabpoint") {
    style.tabPoint = 8;
  } else if (name == "tab") {
    written = Written::Tab;
  } else if (name == "link") {
    FXString url;
    attributeValue(attributes, u"url", url);
    // Each link tag appends one entry, so style.link is the index of the most recent link. A link
    // without a url attribute still gets an entry.
    out.links.push_back(url);
    style.link = static_cast<FXint>(out.links.size() - 1);
    style.textColor = defaults.linkColor;
    style.flags |= TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE;
  } else if (name == "/link") {
    style.textColor = -1;
    style.flags &= ~(TEXTSTYLE_LINK | TEXTSTYLE_UNDERLINE);
  } else if (name == "nowrap") {
    style.flags |= TEXTSTYLE_NOWRAP;
  } else if (name == "/nowrap") {
    style.flags &= ~TEXTSTYLE_NOWRAP;
  } else if (name == "hotkey") {
    style.flags |= TEXTSTYLE_UNDERLINE;
  } else if (name == "/hotkey") {
    style.flags &= ~TEXTSTYLE_UNDERLINE;
  } else if (name == "table") {
    style.flags |= TEXTSTYLE_TABLE;
    if (hasAttributes) {
      if (numberAttribute(attributes, u"width", number)) style.columnWidth = styleWidth(number);
      if (numberAttribute(attributes, u"pad", number)) style.pad = styleWidth(number);
    }
    written = Written::LineFeed;
  } else if (name == "/table") {
    style.flags &= ~TEXTSTYLE_TABLE;
    // Closing a table returns column width and pad to FXZTextStyle's defaults.
    style.columnWidth = 0;
    style.pad = 2;
    written = Written::LineFeed;
  } else if (name == "column") {
    style.flags |= TEXTSTYLE_COLUMN;
    // cutTextIntoRecords turns the column mark written here into an AFTERCOLUMN record.
    written = Written::ColumnMark;
  } else if (name == "/column") {
    style.flags &= ~TEXTSTYLE_COLUMN;
  } else {
    return false;
  }
  return true;
}

}  // namespace

const std::set<std::string>& markupTagSet() {
  // A function-local static, so the set is built once, on first use.
  static const std::set<std::string> tags = {
      "left",   "l",         "/left",      "/l",    "center", "c",       "/center", "/c",      "width",    "w",
      "/width", "/w",        "right",      "r",     "/right", "/r",      "bold",    "b",       "/bold",    "/b",
      "indent", "/indent",   "link",       "/link", "nowrap", "/nowrap", "hotkey",  "/hotkey", "tabpoint", "/tabpoint",
      "tab",    "textcolor", "/textcolor", "table", "/table", "column",  "/column"};
  return tags;
}

bool parseMarkup(const FXString& markup, const FXZMarkupDefaults& defaults, FXZMarkup& out) {
  FXZMarkup result;
  FXZTextStyle style;
  // The entry at position 0 must exist before any text is copied, since style lookups rely on it.
  if (defaults.startJustified) style.flags = TEXTSTYLE_JUSTIFY;
  result.styles[0] = style;

  const std::set<std::string>& tags = markupTagSet();
  const FXint n = markup.length();
  std::string name;
  FXint i = 0;
  while (i < n) {
    const char16_t c = markup.charAt(i);
    // A '<' at the end of the markup, or one followed by anything that cannot start a name, is
    // ordinary text.
    if (c != u'<' || i + 1 >= n || !startsTagName(markup.charAt(i + 1))) {
      result.text.append(c);
      ++i;
      continue;
    }
    const FXint close = markup.indexOf(char16_t(u'>'), i + 1);
    // An unterminated tag fails the whole parse; result is local, so out is untouched.
    if (close < 0) return false;
    FXint nameEnd = i + 1;
    while (nameEnd < close && !isBlank(markup.charAt(nameEnd))) ++nameEnd;
    // An unknown name keeps only the '<' as text and resumes at the next character, so "<foo>"
    // shows literally.
    if (!narrowName(markup, i + 1, nameEnd, name) || !tags.count(name)) {
      result.text.append(c);
      ++i;
      continue;
    }
    const FXString attributes(markup.tempSubStringBetween(nameEnd, close));
    Written written = Written::Nothing;
    applyTag(name, attributes, defaults, style, result, written);
    // The hot key is the unit right after '>', or 0 when the tag ends the markup.
    if (name == "hotkey") result.hotKey = close + 1 < n ? markup.charAt(close + 1) : 0;
    // Keyed by the current text length: several tags in a row overwrite one entry, so only the
    // last style at that position survives.
    result.styles[result.text.length()] = style;
    switch (written) {
      case Written::LineFeed:
        // The line feed is skipped at the start of the markup and when the markup character just
        // before the tag is already a line feed, so "text\n<center>" gives one break, not two.
        if (i > 0 && markup.charAt(i - 1) != textLineFeed) result.text.append(textLineFeed);
        break;
      case Written::Tab: result.text.append(textTab); break;
      case Written::ColumnMark: result.text.append(textColumnMark); break;
      case Written::Nothing: break;
    }
    i = close + 1;
  }
  out = std::move(result);
  return true;
}

FXString escapeMarkupText(const FXString& text) {
  // U+2060 is invisible and cannot start a tag name.
  static constexpr char16_t wordJoiner = 0x2060;
  FXString out;
  for (FXint i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    // Control characters would otherwise act as line feeds, TABs or column marks once parsed.
    if (u_iscntrl(c)) {
      out.append(char16_t(u'?'));
    } else {
      out.append(c);
      if (c == u'<') out.append(wordJoiner);
    }
  }
  return out;
}
