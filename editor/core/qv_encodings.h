// The editor's code pages (encodings): a table of display names and ICU
// converter names from the message catalog, in the same order, with one
// open converter per entry; the default entry by the system's OEM code
// page; and the calendar and the date and time formats of the FAT folder's
// fields.
//
// The table is read from the catalog when it is first asked for and lives
// until exit. Converters, calendar and formats exist from
// qv_startEncodings to qv_stopEncodings. GUI thread only.
#pragma once

#include "platform/FXString.h"

#include <unicode/ucnv.h>

U_NAMESPACE_BEGIN
class Calendar;
class DateFormat;
U_NAMESPACE_END

// Entries of the table: as many as both lists have names.
int qv_encodingCount();
// The display name and the converter name of entry i; null outside the
// table.
const char16_t* qv_encodingName(int i);
const char* qv_charsetName(int i);
// Entry i's converter; null outside the table, before qv_openConverters and
// when ICU could not open it (such an entry is offered nowhere).
UConverter* qv_encodingConverter(int i);

// Opens a converter for every entry, each on its own; "utf-16" is
// little-endian without a byte-order mark.
void qv_openConverters();
void qv_closeConverters();

// The converters, then the calendar (Gregorian, default locale, cleared,
// not lenient) and the short date format (with the whole year) and medium
// time format of the default locale, Gregorian too.
void qv_startEncodings();
// Closes the converters and deletes the calendar and the formats.
void qv_stopEncodings();

// The first entry whose display name (converter name: case counts) is
// exactly the given one, or -1.
int qv_findEncodingByName(const FXString& displayName);
int qv_findCharsetByName(const char* name);
// How many of the entries 0..n - 1 have a converter: the place of entry n
// in a list that shows only those (0 for n <= 0).
int qv_countConverters(int n);

// The converter name of the encoding that matches the system's OEM code
// page (platform/oslayer/codepages.h; QV_OEM_CODEPAGE overrides it).
const char* qv_defaultEncoding();

// Null outside qv_startEncodings .. qv_stopEncodings, or when ICU failed.
icu::Calendar* qv_calendar();
icu::DateFormat* qv_dateFormat();
icu::DateFormat* qv_timeFormat();
