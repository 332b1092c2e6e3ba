/*
 * Derives Windows ANSI and OEM code page numbers from the environment's locale and maps code page
 * numbers to ICU converter names. The locale is the first non-empty value of LC_ALL, LC_CTYPE and
 * LANG, split into language, territory and charset. The charset picks the ANSI page, and the OEM
 * page follows from that ANSI page or, failing a match, from the language. Each call reads the
 * environment again, so nothing is cached.
 */
#include "platform/oslayer/codepages.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char* environmentLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  // "C" is used when none of the three variables is set or all of them are empty.
  return "C";
}

// "en_US.UTF-8@euro" -> language "en", territory "US", charset "UTF8"
// (charset upper-cased without '-' and '_').
struct LocaleParts {
  std::string language, territory, charset;
};

LocaleParts splitLocale(const char* locale) {
  LocaleParts p;
  std::string s(locale);
  // A modifier after '@' is dropped before the charset is read.
  if (auto at = s.find('@'); at != std::string::npos) s.erase(at);
  std::string name = s;
  if (auto dot = s.find('.'); dot != std::string::npos) {
    name = s.substr(0, dot);
    for (char c : s.substr(dot + 1))
      if (c != '-' && c != '_') p.charset += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (auto us = name.find('_'); us != std::string::npos) {
    p.language = name.substr(0, us);
    p.territory = name.substr(us + 1);
  } else {
    p.language = name;
  }
  return p;
}

bool overrideFrom(const char* variable, FXuint& out) {
  const char* v = std::getenv(variable);
  if (!v || !*v) return false;
  char* end = nullptr;
  unsigned long n = std::strtoul(v, &end, 10);
  // Only a whole decimal number from 1 to 65535 overrides. Trailing text, 0 or a larger value
  // leaves the locale's choice in place.
  if (*end != '\0' || n == 0 || n > 0xFFFFu) return false;
  out = static_cast<FXuint>(n);
  return true;
}

FXuint ansiFromCharset(const std::string& cs) {
  struct Entry {
    const char* charset;
    FXuint codepage;
  };
  static const Entry table[] = {
      {"UTF8", 65001},    {"ISO88591", 1252}, {"ISO885915", 1252}, {"CP1252", 1252},    {"ISO88592", 1250},
      {"CP1250", 1250},   {"CP1251", 1251},   {"KOI8R", 1251},     {"ISO88595", 1251},  {"ISO88597", 1253},
      {"CP1253", 1253},   {"ISO88599", 1254}, {"CP1254", 1254},    {"ISO88598", 1255},  {"CP1255", 1255},
      {"ISO88596", 1256}, {"CP1256", 1256},   {"ISO88594", 1257},  {"ISO885913", 1257}, {"CP1257", 1257},
      {"CP1258", 1258},   {"TIS620", 874},    {"CP874", 874},
  };
  for (const Entry& e : table)
    if (cs == e.charset) return e.codepage;
  // Any charset not listed, including none at all as in "C" or "en_US", gives 1252.
  return 1252;
}

// The DOS code page a Windows installation of that language would have.
FXuint oemFromLanguage(const LocaleParts& p) {
  struct Entry {
    const char* language;
    FXuint codepage;
  };
  static const Entry table[] = {
      {"ru", 866}, {"uk", 866}, {"be", 866}, {"bg", 866}, {"pl", 852}, {"cs", 852},
      {"sk", 852}, {"hu", 852}, {"sl", 852}, {"hr", 852}, {"ro", 852}, {"el", 737},
      {"tr", 857}, {"he", 862}, {"ar", 720}, {"lt", 775}, {"lv", 775}, {"et", 775},
  };
  for (const Entry& e : table)
    if (p.language == e.language) return e.codepage;
  if (p.language.empty() || p.language == "C" || p.language == "POSIX") return 437;
  if (p.language == "en" && (p.territory.empty() || p.territory == "US" || p.territory == "CA")) return 437;
  return 850;
}

}  // namespace

FXuint osAnsiCodePage() {
  FXuint cp;
  if (overrideFrom("QV_ANSI_CODEPAGE", cp)) return cp;
  return ansiFromCharset(splitLocale(environmentLocale()).charset);
}

FXuint osOemCodePage() {
  FXuint cp;
  if (overrideFrom("QV_OEM_CODEPAGE", cp)) return cp;
  LocaleParts p = splitLocale(environmentLocale());
  // The ANSI page decides first, so ru_RU.KOI8-R maps to 1251 and then to 866. A UTF-8 or unlisted
  // charset falls through to the language: de_DE.UTF-8 gives 850 and en_US.UTF-8 gives 437.
  switch (ansiFromCharset(p.charset)) {
    case 1250: return 852;
    case 1251: return 866;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return oemFromLanguage(p);
  }
}

std::string osConverterNameFor(FXuint codepage) {
  switch (codepage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "US-ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default: break;
  }
  // Pages 28591 to 28606 become iso-8859-1 to iso-8859-16, so 28605 gives iso-8859-15. Every other
  // number becomes "cp" followed by the number, such as cp1252 or cp866.
  if (codepage >= 28591 && codepage <= 28606) return "iso-8859-" + std::to_string(codepage - 28590);
  return "cp" + std::to_string(codepage);
}

std::string osAnsiConverterName() { return osConverterNameFor(osAnsiCodePage()); }
