/*
 * Holds the editor's encoding list and the state built from it: catalog-supplied display and
 * charset names, one ICU converter per entry, and the calendar and date and time formatters for
 * FAT dates. qv_startEncodings opens the converters and builds the formatters, and
 * qv_stopEncodings releases both. Outside that span, the converter and formatter accessors return
 * null. The converter vector shares its indices with the name table, so an index from
 * qv_findEncodingByName or qv_findCharsetByName selects its converter.
 */
#include "editor/core/qv_encodings.h"

#include "editor/core/comma_list.h"
#include "platform/oslayer/codepages.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

namespace {

struct encoding_table {
  comma_list16 names{catalogText(MSG_ENCODING_NAMES)};
  comma_list8 charsets{catalogText8(MSG_CHARSET_NAMES)};
  // The two catalog lists may differ in length; only entries present in both are counted.
  int count() const { return std::min(names.count(), charsets.count()); }
};

// Read from the catalog on first use, kept until exit.
const encoding_table& table() {
  static const encoding_table* t = new encoding_table;
  return *t;
}

// One converter per encoding index, null where opening failed; filled by qv_openConverters.
std::vector<UConverter*> converters;

struct calendar_formats {
  std::unique_ptr<icu::Calendar> calendar;
  std::unique_ptr<icu::DateFormat> date;
  std::unique_ptr<icu::DateFormat> time;
};
// Null until qv_startEncodings runs and again after qv_stopEncodings.
calendar_formats* formats = nullptr;

// FAT dates count Gregorian years in every locale. The locale still names
// and orders the fields, but its own calendar (Buddhist in Thai, solar
// Hijri in Persian) would show other years and read typed ones as its own.
icu::Locale gregorianLocale() {
  icu::Locale locale = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue("calendar", "gregorian", status);
  return locale;
}

// The pattern with a two-letter year ("yy") widened to the whole year
// ("y"): with two digits 2080 to 2107 would show like 1980 to 2007 and read
// back as them. A year of two digits typed by the user is still taken.
icu::UnicodeString withWholeYears(const icu::UnicodeString& pattern) {
  icu::UnicodeString out;
  bool quoted = false;
  for (int32_t i = 0; i < pattern.length();) {
    const char16_t c = pattern.charAt(i);
    // Each apostrophe toggles quoting, so a doubled '' toggles twice and leaves the state
    // unchanged.
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u'y') {
      out.append(c);
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < pattern.length() && pattern.charAt(end) == u'y') ++end;
    // Only a run of exactly two y's shrinks: "yy" becomes "y", while "y" and "yyyy" pass through
    // unchanged.
    if (end - i == 2)
      out.append(u'y');
    else
      out.append(pattern, i, end - i);
    i = end;
  }
  return out;
}

}  // namespace

int qv_encodingCount() { return table().count(); }

const char16_t* qv_encodingName(int i) { return i < qv_encodingCount() ? table().names.item(i) : nullptr; }

const char* qv_charsetName(int i) { return i >= 0 && i < qv_encodingCount() ? table().charsets.item(i) : nullptr; }

UConverter* qv_encodingConverter(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= converters.size()) return nullptr;
  return converters[static_cast<std::size_t>(i)];
}

void qv_openConverters() {
  // Closing first lets this run again without leaking the previous converters.
  qv_closeConverters();
  const int n = qv_encodingCount();
  converters.assign(static_cast<std::size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    UErrorCode status = U_ZERO_ERROR;
    // A failed open leaves null at that index; qv_countConverters counts only the non-null
    // entries.
    converters[static_cast<std::size_t>(i)] = fxOpenConverter(qv_charsetName(i), status);
  }
}

void qv_closeConverters() {
  for (UConverter* c : converters)
    if (c) ucnv_close(c);
  converters.clear();
}

void qv_startEncodings() {
  qv_openConverters();
  // Deleting first makes a repeated start replace the formatters rather than leak them.
  delete formats;
  formats = new calendar_formats;
  const icu::Locale locale = gregorianLocale();
  UErrorCode status = U_ZERO_ERROR;
  formats->calendar.reset(icu::Calendar::createInstance(locale, status));
  // On failure the calendar is dropped, and qv_calendar then returns null.
  if (U_FAILURE(status)) formats->calendar.reset();
  if (formats->calendar) {
    // Clear empties every field, and non-lenient mode rejects out-of-range values such as month 13
    // instead of rolling them over.
    formats->calendar->clear();
    formats->calendar->setLenient(false);
  }
  formats->date.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  // Only a SimpleDateFormat exposes its pattern; any other format keeps the locale's own.
  if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(formats->date.get())) {
    icu::UnicodeString pattern;
    simple->applyPattern(withWholeYears(simple->toPattern(pattern)));
  }
  formats->time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale));
}

void qv_stopEncodings() {
  qv_closeConverters();
  delete formats;
  formats = nullptr;
}

int qv_findEncodingByName(const FXString& displayName) {
  for (int i = 0; i < qv_encodingCount(); ++i)
    if (displayName == FXString(qv_encodingName(i))) return i;
  return -1;
}

int qv_findCharsetByName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < qv_encodingCount(); ++i)
    if (std::strcmp(name, qv_charsetName(i)) == 0) return i;
  return -1;
}

// Counts the converters that opened among the first n encodings.
int qv_countConverters(int n) {
  int shown = 0;
  for (int i = 0; i < n; ++i)
    if (qv_encodingConverter(i)) ++shown;
  return shown;
}

const char* qv_defaultEncoding() {
  FXuint id;
  switch (osOemCodePage()) {
    case 437: id = MSG_CHARSET_CP437; break;
    // Code page 737 shares the charset entry of 869.
    case 737:
    case 869: id = MSG_CHARSET_CP869; break;
    case 850: id = MSG_CHARSET_CP850; break;
    case 852: id = MSG_CHARSET_CP852; break;
    case 855: id = MSG_CHARSET_CP855; break;
    case 857: id = MSG_CHARSET_CP857; break;
    case 866: id = MSG_CHARSET_CP866; break;
    // Any other OEM code page gets the catalog's fallback entry.
    default: id = MSG_CHARSET_OTHER; break;
  }
  return catalogText8(id);
}

icu::Calendar* qv_calendar() { return formats ? formats->calendar.get() : nullptr; }
icu::DateFormat* qv_dateFormat() { return formats ? formats->date.get() : nullptr; }
icu::DateFormat* qv_timeFormat() { return formats ? formats->time.get() : nullptr; }
