#include "platform/app/single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int listenBacklog = 8;
// An answer is at most 20 digits and a line feed.
constexpr std::size_t longestAnswer = 21;

// A folder that only this user can enter: not a symbolic link, owned by
// the effective user, no access for group or others.
bool is_private_folder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int wait_ms(clock_type::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Connects without blocking: a Unix-domain connect either completes at
// once or fails (EAGAIN when the listener's backlog is full, as with a copy
// that no longer accepts).  -1 with errno set on failure.
int connect_to(const std::string& path) {
  sockaddr_un address;
  if (!fill_address(path, address)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

}  // namespace

bool same_user_peer(int fd, pid_t* pid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) return false;
  if (!same_user(credentials.uid, ::geteuid())) return false;
  if (pid) *pid = credentials.pid;
  return true;
}

bool parse_instance_answer(const std::string& text, std::uint64_t& value) {
  if (text.size() < 2 || text.size() > longestAnswer || text.back() != '\n') return false;
  std::uint64_t result = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (result > (UINT64_MAX - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

std::string display_scope(const std::string& displayName) {
  if (displayName.empty()) return {};
  std::string host, rest = displayName;
  if (const std::size_t colon = displayName.rfind(':'); colon != std::string::npos) {
    host = displayName.substr(0, colon);
    rest = displayName.substr(colon + 1);
  }
  // The local connection has two names.
  if (host == "unix") host.clear();
  // A display without a screen means its first one.
  if (rest.find('.') == std::string::npos) rest += ".0";
  std::string scope = host + ":" + rest;
  for (char& c : scope) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_' || c == ':';
    if (!plain) c = '_';
  }
  return scope;
}

std::string instance_name(const std::string& key, const std::string& displayName) {
  const std::string scope = display_scope(displayName);
  return scope.empty() ? key : key + "@" + scope;
}

bool single_instance::valid_key(const std::string& key) {
  return !key.empty() && key != "." && key != ".." && key.find('/') == std::string::npos &&
         key.find('\0') == std::string::npos;
}

std::string single_instance::runtime_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const std::string folder(runtime);
    if (!folder.empty() && folder[0] == '/' && is_private_folder(folder)) return folder;
  }
  // No usable runtime folder (a session without one): a private folder of
  // this user under /tmp.  One that exists but is not private is not used.
  const std::string fallback = "/tmp/qv-runtime-" + std::to_string(::geteuid());
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return is_private_folder(fallback) ? fallback : std::string();
}

single_instance::single_instance(std::string key, std::string folder, single_instance_limits limits)
    : key_(std::move(key)), folder_(std::move(folder)), limits_(limits) {
  if (!valid_key(key_) || folder_.empty()) return;
  std::string base = folder_;
  if (base.back() != '/') base += '/';
  lockPath_ = base + key_ + ".lock";
  socketPath_ = base + key_ + ".socket";
  sockaddr_un address;
  usable_ = fill_address(socketPath_, address);
}

single_instance::~single_instance() {
  close();
  unlock();
  close_fd(lockFd_);
}

bool single_instance::lock() {
  if (!usable_) return false;
  if (locked_) return true;
  if (lockFd_ < 0) {
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return false;
    struct stat st {};
    if (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      close_fd(lockFd_);
      return false;
    }
  }
  const auto deadline = clock_type::now() + limits_.lockWait;
  for (;;) {
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
      locked_ = true;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (clock_type::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, std::max(1, wait_ms(deadline)))));
  }
}

void single_instance::unlock() {
  if (locked_ && lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
  locked_ = false;
}

single_instance::answer single_instance::ask(std::uint64_t& window, pid_t* runner) const {
  if (!usable_) return answer::none;
  int fd = connect_to(socketPath_);
  if (fd < 0) {
    // No socket, or one nobody listens on any more: no copy is running.
    // A full backlog means a copy that is there but does not accept.
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? answer::silent : answer::none;
  }
  // A socket of another user in our folder is not to be trusted.  The
  // kernel names the process that listens on it: the running copy.
  pid_t listener = 0;
  if (!same_user_peer(fd, &listener)) {
    close_fd(fd);
    return answer::silent;
  }
  const auto deadline = clock_type::now() + limits_.replyWait;
  std::string text;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // timed out
    char buffer[longestAnswer + 1];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;  // closed
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > longestAnswer || text.find('\n') != std::string::npos) break;
  }
  close_fd(fd);
  std::uint64_t value = 0;
  if (!parse_instance_answer(text, value)) return answer::silent;
  if (value == 0) return answer::zero;
  window = value;
  if (runner) *runner = listener;
  return answer::window;
}

bool single_instance::listen() {
  if (!usable_ || listenFd_ >= 0) return listenFd_ >= 0;
  struct stat st {};
  if (::lstat(socketPath_.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) return false;
    const int probe = connect_to(socketPath_);
    if (probe >= 0) {
      // Another copy listens here: it stays the one later starts ask.
      ::close(probe);
      return false;
    }
    if (errno != ECONNREFUSED) return false;
    ::unlink(socketPath_.c_str());
  }
  sockaddr_un address;
  if (!fill_address(socketPath_, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(fd, listenBacklog) != 0 ||
      ::lstat(socketPath_.c_str(), &st) != 0) {
    ::close(fd);
    return false;
  }
  socketDevice_ = st.st_dev;
  socketInode_ = st.st_ino;
  listenFd_ = fd;
  return true;
}

int single_instance::serve(const std::function<std::uint64_t()>& respond) {
  int answered = 0;
  while (listenFd_ >= 0) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;  // nothing more pending
    }
    if (!same_user_peer(fd)) {
      ::close(fd);
      continue;
    }
    const std::string line = std::to_string(respond ? respond() : 0) + "\n";
    // A few bytes into a fresh socket's buffer: written whole or not at
    // all; a peer that gave up meanwhile is no error of ours.
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    ::close(fd);
    ++answered;
  }
  return answered;
}

void single_instance::close() {
  if (listenFd_ < 0) return;
  close_fd(listenFd_);
  // Only the file this object made: a later copy may have replaced it.
  struct stat st {};
  if (::lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_)
    ::unlink(socketPath_.c_str());
}
