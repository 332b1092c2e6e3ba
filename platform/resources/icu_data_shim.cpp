/*
 * Serves ICU-style file stream calls from the resource store: open strips the ".\" prefix and
 * wraps resourceOpener's stream in a ResFile, read, size and error report through that stream and
 * the handle's flags, and close destroys the stream before freeing the handle.
 */
#include "platform/resources/icu_data_shim.h"

#include "platform/files/fs_object.h"
#include "platform/resources/resource_store.h"

#include <new>

ResFile* T_FileStream_open(const char* path) {
  if (!path || path[0] != '.' || path[1] != '\\') return nullptr;
  // Skipping two characters turns ".\name" into "name".
  fs_reader* stream = resourceOpener(path + 2);
  if (!stream) return nullptr;
  auto* file = new (std::nothrow) ResFile;
  if (!file) {
    stream->destroy();
    return nullptr;
  }
  file->stream = stream;
  return file;
}

void T_FileStream_close(ResFile* file) {
  if (!file) return;
  if (file->stream) file->stream->destroy();
  delete file;
}

int32_t T_FileStream_read(ResFile* file, void* buffer, int32_t length) {
  if (!file || !file->stream || length <= 0) return 0;
  const uint32_t got = file->stream->read(buffer, static_cast<uint32_t>(length));
  // A failed stream discards whatever bytes this read delivered.
  if (file->stream->failed()) {
    file->error = 1;
    file->endOfFile = 1;
    return 0;
  }
  // A short read still returns its bytes.
  if (got < static_cast<uint32_t>(length)) file->endOfFile = 1;
  return static_cast<int32_t>(got);
}

int32_t T_FileStream_size(ResFile* file) {
  fs_sized* sized = file ? fs_as<fs_sized>(file->stream) : nullptr;
  return sized ? static_cast<int32_t>(sized->size()) : 0;
}

bool T_FileStream_error(ResFile* file) { return !file || file->error; }
