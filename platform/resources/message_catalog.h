// The message catalog: every text the user sees, by number, from the
// resource "qv.msg" (layout in catalog_format.h).  The process-wide catalog
// is loaded before it is first used and, in the program, before every other
// static object; a catalog that cannot be loaded ends the program at once
// with exit code 3 and one line on the standard error stream.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_stream.h"
#include "platform/fxtypes.h"
#include "platform/resources/catalog_format.h"

// A loaded catalog.  Plain data without a destructor, so that the
// process-wide one needs no construction and survives every static
// destructor.
struct message_catalog {
  unsigned char* data = nullptr;  // the data block; null until loaded
  FXuint dataSize = 0;
  // Entry i points to message i inside the data block: char16_t text for
  // UTF-16 ids, char text for the ids catalogMessageIs8Bit names.
  const void* messages[catalogMessageCount] = {};
};

// The process-wide catalog; never freed.
extern message_catalog messageCatalog;
// Its table of messages, indexed by message id.
extern const void* (&catalogMessages)[catalogMessageCount];

// Reads and checks a catalog from the stream into catalog (which must be
// empty): the header, exactly catalogMessageCount offsets, and the data
// block, whose stated size must fit the stream's own size and
// resourceSizeLimit before it is allocated; every offset must lie inside the block with its terminator after
// it (a 16-bit zero at an even offset for UTF-16 texts, a zero byte for
// 8-bit ones), and a catalog from an archive must pass its checksum.  False,
// with catalog left empty, when any of that fails.
bool loadMessageCatalog(message_catalog& catalog, fs_reader* stream);
// Frees a catalog's data block and empties it (not for messageCatalog,
// which stays until exit).
void freeMessageCatalog(message_catalog& catalog);

// Loads messageCatalog through resourceOpener on the first call; ends the
// process with exit code 3 when "qv.msg" is missing or bad.  Later calls do
// nothing.
void initMessageCatalog();

// The texts of the process-wide catalog (loaded first when needed).  An id
// out of range, or asked as the other kind of text, gives an empty text.
const char16_t* catalogText(FXuint id);
const char* catalogText8(FXuint id);
// Either kind as an FXString (8-bit texts widened byte by byte: they are
// ASCII).
FXString catalogString(FXuint id);

// The same for any loaded catalog.
const char16_t* catalogText(const message_catalog& catalog, FXuint id);
const char* catalogText8(const message_catalog& catalog, FXuint id);
