// The file access through which ICU's data loader can read its data files
// from the resource store instead of the file system.  ICU asks for its
// files as its data directory (".") followed by a backslash and the file's
// name; only such paths are served, through resourceOpener.
//
// On this platform ICU's data comes from the system's ICU data library, so
// ICU itself does not call these; they stay the one way to serve ICU data
// from the store.
#pragma once

#include "platform/files/fs_stream.h"

#include <cstdint>

// An open data file: the resource's stream (owned) and two flags.
struct ResFile {
  fs_reader* stream = nullptr;
  unsigned char endOfFile = 0;
  unsigned char error = 0;
};

// Null for a path that does not begin with ".\" and for a resource that is
// missing; otherwise a new handle with both flags clear.
ResFile* T_FileStream_open(const char* path);
// Releases the stream and frees the handle (null is allowed).
void T_FileStream_close(ResFile* file);
// Reads up to length bytes; returns how many arrived.  A stream error sets
// both flags and gives 0; fewer bytes than asked set the end-of-file flag.
int32_t T_FileStream_read(ResFile* file, void* buffer, int32_t length);
// The resource's size (0 for a null handle or an unsized stream).
int32_t T_FileStream_size(ResFile* file);
// True for a null handle or when the error flag is set.
bool T_FileStream_error(ResFile* file);
