/*
 * Implements fs_object's shared behaviour, the errno mapping, and the fallback bodies of the
 * stream and directory interfaces, so a subclass overrides only what it supports. Unsupported
 * directory calls use set_error, matching the directory discipline, while the stream fallbacks use
 * record_error.
 */
#include "platform/files/fs_object.h"

#include "platform/files/fs_directory.h"
#include "platform/files/fs_stream.h"

#include <cerrno>

fs_object::~fs_object() = default;

// Deletes through the virtual destructor, so the object must have been made with new.
void fs_object::destroy() { delete this; }

uint32_t fs_object::control(void* request) {
  // record_error leaves an error already held, so a failed object keeps its own code and gets it
  // back as the result.
  const file_error before = error_;
  record_error(FE_UNSUPPORTED);
  return before;
}

file_error fs_error_from_errno(int err, file_error fallback) {
  switch (err) {
    case ENOENT: return FE_NOT_FOUND;
    case ENOMEM: return FE_NO_MEMORY;
    case EROFS: return FE_WRITE_PROTECTED;
    case ENOMEDIUM:
    case ENXIO: return FE_NOT_READY;
    // A file-size limit stops a file from growing just as a full disk does.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FE_DISK_FULL;
    default: return fallback;
  }
}

file_error fs_error_from_last_error(file_error fallback) { return fs_error_from_errno(errno, fallback); }

// Streams

void fs_writer::flush() {}

void fs_writer::truncate(uint64_t) { record_error(FE_UNSUPPORTED); }

uint64_t fs_seekable::rewind() { return seek_set(0); }

uint64_t fs_seekable::size() {
  // Reads the position, seeks to the end for the length, then restores: at 100 in a 4000-byte
  // stream it returns 4000 and leaves the position at 100.
  const uint64_t here = seek_cur(0);
  const uint64_t end = seek_end(0);
  seek_set(here);
  return end;
}

uint32_t fs_read_exact(fs_reader* reader, void* buffer, uint32_t count) {
  const uint32_t got = reader->read(buffer, count);
  // Any short read, including 0 bytes at the end, becomes FE_END unless the reader already holds
  // an error.
  if (got < count) reader->record_error(FE_END);
  return got;
}

// Directory defaults, for containers that implement only part of the
// interface.

fs_directory* fs_directory::open_dir(fs_entry_iterator*) {
  set_error(FE_UNSUPPORTED);
  return nullptr;
}

fs_directory* fs_directory::open_dir_path(const FXString&) {
  set_error(FE_UNSUPPORTED);
  return nullptr;
}

fs_directory* fs_directory::split_path(FXString&) {
  set_error(FE_UNSUPPORTED);
  return nullptr;
}

fs_directory* fs_directory::clone() { return nullptr; }

fs_entry_iterator* fs_directory::find(const fs_blob*) {
  set_error(FE_UNSUPPORTED);
  return nullptr;
}

fs_entry_iterator* fs_directory::self_entry() {
  set_error(FE_UNSUPPORTED);
  return nullptr;
}

FXString fs_directory::path() { return FXString(); }

// Only the same object is known to be related (0); every other directory answers 2.
int fs_directory::relation(fs_directory* other) { return other == this ? 0 : 2; }

// The default treats every pair of names as equal.
int fs_directory::compare_names(const fs_blob*, const fs_blob*) { return 0; }

fs_entry_kind fs_directory::drive_kind() { return FS_KIND_UNKNOWN; }

void fs_directory::free_space(uint64_t& total, uint64_t& free, uint64_t& available) {
  total = free = available = 0;
  set_error(FE_UNSUPPORTED);
}

FXString fs_directory::volume_label() {
  set_error(FE_UNSUPPORTED);
  return FXString();
}

// Only '/' separates path parts by default.
bool fs_directory::is_separator(char16_t unit) { return unit == u'/'; }

char16_t fs_directory::separator() { return u'/'; }
