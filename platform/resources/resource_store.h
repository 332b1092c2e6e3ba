// The resource store: named files (the message catalog, images) that the
// program finds, in this order,
//  1. as a loose file in the program's own folder (the folder of
//     /proc/self/exe, never the current folder, where anyone could plant a
//     catalog for a program run by someone else);
//  2. as a member of the archive beside the program, "<program>.dat" (the
//     program's path with its file name's own extension replaced by
//     ".dat");
//  3. else as a member of the ZIP archive appended to the program file.
// When the ".dat" archive exists, the appended one is not consulted, even
// for a member the ".dat" archive lacks.
//
// Every resource access goes through resourceOpener.  The store is used on
// one thread at a time: member streams share the archive's stream.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_stream.h"
#include "platform/fxtypes.h"

class zip_archive;

// Opens a named resource (8-bit name) for reading; null when it is missing.
// The caller releases the stream with destroy().
using resource_open_function = fs_reader* (*)(const char* name);
extern resource_open_function resourceOpener;

// The default opener: the process-wide store over the program's own path.
// The name is widened unit by unit (each byte becomes the UTF-16 unit of the
// same value).
fs_reader* openResource(const char* name);

// The member of that name in the process-wide store's archive; null when
// the member is missing or no archive could be read.  The first call builds
// the archive cache, which then lasts until exit.
fs_reader* openArchiveMember(const FXString& name);

// The largest resource read whole into memory: the catalog and the images
// are far smaller, and a size beyond it comes from damaged data.
inline constexpr FXuint resourceSizeLimit = 64u << 20;

// The whole resource in a new[]'d buffer (the caller delete[]s it), its
// size in *size when size is not null.  Null for a missing or empty
// resource, for one larger than resourceSizeLimit, and for one that cannot
// be read whole or whose archive checksum does not match.
unsigned char* readResource(const char* name, FXuint* size = nullptr);

// The path of the archive beside a program: its path with the file name's
// own extension (the last "." of the file name, not a leading one) replaced
// by ".dat", or ".dat" added when the name has none.  Empty for an empty
// path or one that ends with '/'.
FXString resourceArchivePath(const FXString& programPath);

// The lookup of one program's resources.  The process-wide store is one of
// these over fs_module_path(); tests make their own over a program of their
// choosing.
class resource_store {
 public:
  explicit resource_store(const FXString& programPath);
  // Releases the archive, then its stream.
  ~resource_store();
  resource_store(const resource_store&) = delete;
  resource_store& operator=(const resource_store&) = delete;

  // A loose file in the program's folder, else an archive member.  Names
  // that are absolute or climb out of the folder ("..") are never looked up
  // as loose files.
  fs_reader* open(const char* name);
  // An archive member; the first call builds the archive cache.
  fs_reader* openArchiveMember(const FXString& name);

  // The archive in use (null before the first member look-up or when no
  // archive file could be opened); its error tells whether it is readable.
  zip_archive* archive() const { return archive_; }

 private:
  void buildArchiveCache();

  FXString programPath_;
  FXString folder_;  // the program's folder, ending with '/'; empty when unknown
  fs_reader* archiveStream_ = nullptr;
  zip_archive* archive_ = nullptr;
};

// The process-wide store, made on first use and released at exit.
resource_store& processResourceStore();
