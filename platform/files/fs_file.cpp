#include "platform/files/fs_file.h"

#include <cerrno>
#include <cstdint>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A full disk (or a file-size limit) makes write(2) fail only once nothing
// more fits; the writers then try smaller chunks to fill what is left.
bool no_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

ssize_t write_once(int fd, const unsigned char* data, uint32_t count) {
  ssize_t n;
  do {
    n = ::write(fd, data, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t read_once(int fd, unsigned char* data, uint32_t count) {
  ssize_t n;
  do {
    n = ::read(fd, data, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

// The shrinking-chunk write shared by both file streams.  `unit` is 1 for
// byte streams and the sector size for unbuffered ones: chunks stay whole
// multiples of it.  Returns the bytes written; a failure other than a full
// disk is recorded on `object`.
uint32_t write_in_chunks(fs_object& object, int fd, const void* buffer, uint32_t count, uint32_t unit) {
  uint32_t written = 0;
  if (object.failed() || count == 0) return 0;
  const auto* data = static_cast<const unsigned char*>(buffer);
  uint32_t chunk = count;
  for (;;) {
    const ssize_t n = write_once(fd, data + written, chunk);
    if (n < 0 && !no_room(errno)) {
      object.record_error(fs_error_from_last_error(FE_WRITE));
      return written;
    }
    const uint32_t got = n > 0 ? static_cast<uint32_t>(n) : 0;
    if (got > 0) {
      written += got;
      if (written == count || got < chunk) return written;
      const uint32_t left = count - written;
      if (chunk >= left) chunk = unit == 1 ? left - left / 2 : unit * ((left / unit + 1) / 2);
    } else {
      if (chunk <= unit) return written;
      chunk = unit == 1 ? chunk - chunk / 2 : unit * ((chunk / unit + 1) / 2);
    }
  }
}

}  // namespace

// fs_file

fs_file::fs_file(int fd) : fd_(fd) {}

fs_file::~fs_file() {
  if (fd_ >= 0) ::close(fd_);
}

uint32_t fs_file::read(void* buffer, uint32_t count) {
  if (failed()) return 0;
  auto* data = static_cast<unsigned char*>(buffer);
  uint32_t total = 0;
  // read(2) may stop short of a large request (or on a pipe or device);
  // the stream delivers everything up to the end of the file.
  while (total < count) {
    const ssize_t n = read_once(fd_, data + total, count - total);
    if (n < 0) {
      record_error(fs_error_from_last_error(FE_READ));
      return 0;
    }
    if (n == 0) break;
    total += static_cast<uint32_t>(n);
  }
  return total;
}

uint32_t fs_file::write(const void* buffer, uint32_t count) { return write_in_chunks(*this, fd_, buffer, count, 1); }

void fs_file::flush() {
  if (failed()) return;
  int r;
  do {
    r = ::fsync(fd_);
  } while (r < 0 && errno == EINTR);
  // Pipes and character devices cannot be synced and hold nothing to sync.
  if (r < 0 && errno != EINVAL) record_error(fs_error_from_last_error(FE_WRITE));
}

void fs_file::truncate(uint64_t size) {
  if (failed()) return;
  seek_set(size);
  if (failed()) return;
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r < 0 && errno == EINTR);
  if (r < 0) record_error(fs_error_from_last_error(FE_WRITE));
}

namespace {

uint64_t seek_to(fs_object& object, int fd, off_t distance, int whence) {
  const off_t at = ::lseek(fd, distance, whence);
  if (at < 0) {
    object.record_error(fs_error_from_last_error(FE_SEEK));
    return 0;
  }
  return static_cast<uint64_t>(at);
}

}  // namespace

uint64_t fs_file::seek_set(uint64_t position) {
  if (position > static_cast<uint64_t>(INT64_MAX)) {
    record_error(FE_SEEK);
    return 0;
  }
  return seek_to(*this, fd_, static_cast<off_t>(position), SEEK_SET);
}

uint64_t fs_file::seek_cur(int64_t distance) { return seek_to(*this, fd_, distance, SEEK_CUR); }

uint64_t fs_file::seek_end(int64_t distance) { return seek_to(*this, fd_, distance, SEEK_END); }

uint32_t fs_file::control(void* request) {
  if (!request || *static_cast<const uint32_t*>(request) != FS_REQUEST_WIOC) return fs_object::control(request);
  if (failed()) return error();
  auto* r = static_cast<fs_ioctl_request*>(request);
  void* argument = r->output ? r->output : r->input;
  int rc;
  do {
    rc = ::ioctl(fd_, r->code, argument);
  } while (rc < 0 && errno == EINTR);
  r->result = rc < 0 ? static_cast<uint32_t>(errno) : 0;
  r->bytes_returned = rc < 0 ? 0 : r->output_size;
  return r->result;
}

// fs_unbuffered_file

fs_unbuffered_file::fs_unbuffered_file(int fd, uint32_t sector_size)
    : fd_(fd), sector_size_(sector_size ? sector_size : 512) {}

fs_unbuffered_file::~fs_unbuffered_file() {
  if (fd_ >= 0) ::close(fd_);
}

uint32_t fs_unbuffered_file::write(const void* buffer, uint32_t count) {
  return write_in_chunks(*this, fd_, buffer, count, sector_size_);
}

void fs_unbuffered_file::flush() {}
