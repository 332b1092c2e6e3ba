#include "platform/files/fs_move.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool fs_move_without_replacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  return fs_move_by_link(from, to);
}

bool fs_move_by_link(const char* from, const char* to) {
  if (::link(from, to) == 0) {
    if (::unlink(from) == 0) return true;
    const int err = errno;
    ::unlink(to);
    errno = err;
    return false;
  }
  if (errno == EEXIST || errno == ENOENT) return false;
  // Between the look and the rename another process could make the
  // target; no file system without both facilities offers better.
  struct stat st;
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  if (errno != ENOENT) return false;
  return ::rename(from, to) == 0;
}
