// Stream interfaces of the file-system library: a byte source, a byte sink,
// a sized stream and a seekable stream.  Concrete streams (fs_file, the
// archive's member streams) join them over the shared virtual base
// fs_object; see fs_object.h for the error discipline.
#pragma once

#include "platform/files/fs_object.h"

#include <cstdint>

class fs_reader : public virtual fs_object {
 public:
  // Reads up to count bytes; returns how many arrived.  End of data is a
  // successful read of 0 bytes.  Nothing (0) once an error is set.
  virtual uint32_t read(void* buffer, uint32_t count) = 0;
};

class fs_writer : public virtual fs_object {
 public:
  // Writes up to count bytes; returns how many were written.  On a full
  // disk fs_file writes as much as fits and returns fewer than count with no
  // error set: callers that need every byte compare and record FE_DISK_FULL.
  virtual uint32_t write(const void* buffer, uint32_t count) = 0;
  // Pushes written data to the medium.  Default: nothing.
  virtual void flush();
  // Cuts (or extends) the stream to size bytes and leaves the position
  // there.  Only seekable streams offer it; the default records
  // FE_UNSUPPORTED.
  virtual void truncate(uint64_t size);
};

class fs_sized : public virtual fs_object {
 public:
  // Back to the start; returns the new position.
  virtual uint64_t rewind() = 0;
  // The size in bytes.
  virtual uint64_t size() = 0;
};

// Seeks return the new position, 0 on failure (with the error recorded).
// Seeks run even when an error is already set.
class fs_seekable : public virtual fs_sized {
 public:
  virtual uint64_t seek_set(uint64_t position) = 0;
  virtual uint64_t seek_cur(int64_t distance) = 0;
  virtual uint64_t seek_end(int64_t distance) = 0;

  // seek_set(0).
  uint64_t rewind() override;
  // The end position, found by seeking there; the position is put back.
  uint64_t size() override;
};

// Reads count bytes; when no error is set afterwards but fewer arrived, the
// reader's error becomes FE_END.  Returns the bytes read; callers check the
// reader's error.
uint32_t fs_read_exact(fs_reader* reader, void* buffer, uint32_t count);
