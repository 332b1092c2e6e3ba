// The files the kernel keeps of each process under /proc/<pid>/ (stat,
// comm, maps), read whole. A process may end at any moment while it is
// looked at: its folder goes, and the read of a file opened before fails
// (ESRCH). Such a read gives nothing, never an exception, and leaves nothing
// open: whoever walks the processes passes that one over.
//
// Header-only and free of any library, so that the platform, the engine and
// the browser read the processes' files alike.
#pragma once

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

// Called, when set, between the open of a process file and its first read,
// with the file's path: a test ends the process there. Set it only while no
// other thread reads process files.
using proc_file_hook = void (*)(const std::string& path);
inline proc_file_hook& proc_file_opened_hook() {
  static proc_file_hook hook = nullptr;
  return hook;
}

// The file's bytes; nothing when it cannot be opened or read to its end.
inline std::optional<std::string> read_proc_file(const std::string& path) {
  struct descriptor {
    int fd;
    ~descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  if (proc_file_hook hook = proc_file_opened_hook()) hook(path);
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n == 0) return bytes;
    if (n > 0) {
      bytes.append(chunk, std::size_t(n));
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}
