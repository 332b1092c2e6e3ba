// File streams over POSIX descriptors: fs_file, the readable, writable and
// seekable stream of an open file, and fs_unbuffered_file, a write-only
// stream that writes whole sectors straight to the medium.
#pragma once

#include "platform/files/fs_stream.h"

#include <cstdint>

// The record of an FS_REQUEST_WIOC control request: an ioctl on the file.
// The request's one argument is the output buffer when there is one, else
// the input buffer; on success bytes_returned is output_size.
struct fs_ioctl_request {
  uint32_t tag = FS_REQUEST_WIOC;
  unsigned long code = 0;  // the ioctl request number
  void* input = nullptr;
  uint32_t input_size = 0;
  void* output = nullptr;
  uint32_t output_size = 0;
  uint32_t bytes_returned = 0;  // out
  uint32_t result = 0;          // out: errno, 0 on success
};

class fs_file : public fs_reader, public fs_writer, public virtual fs_seekable {
 public:
  // Takes ownership of the descriptor; the destructor closes it.
  explicit fs_file(int fd);
  ~fs_file() override;

  int descriptor() const { return fd_; }

  // Reads until count bytes arrived or the file ends.  A failure records
  // the mapped error (fallback FE_READ) and reports 0 bytes.
  uint32_t read(void* buffer, uint32_t count) override;
  // Writes in shrinking chunks once the disk is full, so that as many bytes
  // as fit are written; that case reports fewer bytes and no error.  Other
  // failures record the mapped error (fallback FE_WRITE).
  uint32_t write(const void* buffer, uint32_t count) override;
  // fsync; failure: fallback FE_WRITE.
  void flush() override;
  // seek_set(size), then ftruncate; failure: fallback FE_WRITE.
  void truncate(uint64_t size) override;

  // Positions beyond the end are allowed.  Failure: fallback FE_SEEK, 0.
  uint64_t seek_set(uint64_t position) override;
  uint64_t seek_cur(int64_t distance) override;
  uint64_t seek_end(int64_t distance) override;

  // FS_REQUEST_WIOC (fs_ioctl_request): returns the request's result; does
  // nothing and returns the held error when one is set.
  uint32_t control(void* request) override;

 private:
  int fd_;
};

class fs_unbuffered_file : public fs_writer {
 public:
  // Takes ownership of the descriptor.  Counts written must be multiples of
  // sector_size, from buffers aligned as the medium requires.
  fs_unbuffered_file(int fd, uint32_t sector_size);
  ~fs_unbuffered_file() override;

  int descriptor() const { return fd_; }
  uint32_t sector_size() const { return sector_size_; }

  // The same loop as fs_file's, in whole sectors.
  uint32_t write(const void* buffer, uint32_t count) override;
  // Nothing is buffered.
  void flush() override;

 private:
  int fd_;
  uint32_t sector_size_;
};
