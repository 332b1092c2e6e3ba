/*
 * Runs external tools for the tests without a shell. run_tool spawns argv[0] on three pipes, feeds
 * its input and collects standard output and error in one poll loop, then reaps the child for its
 * exit code. flock_holder keeps a flock process holding a file's lock until release, so another
 * process sees the lock, and file_lock_free probes the lock with a non-blocking flock.
 * tool_temp_dir makes a fresh directory and removes it with its contents when it goes.
 */
#include "engine/support/tool_run.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct pipe_pair {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    // O_CLOEXEC keeps every pipe end out of the child except those the spawn's dup2 places at 0, 1
    // or 2, so the child sees end of input once our write end closes.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    return true;
  }
  void close_all() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    read_end = write_end = -1;
  }
};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts argv[0] (looked up in PATH) with the descriptors as its standard
// input and output, and error unless it is -1 (then it keeps ours); -1 when
// it could not be started.
pid_t spawn(const std::vector<std::string>& argv, int input, int output, int error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  if (error >= 0) posix_spawn_file_actions_adddup2(&actions, error, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

}  // namespace

// No arguments, no pipes or no child return the default-constructed result.
tool_result run_tool(const std::vector<std::string>& argv, const std::string& input) {
  tool_result result;
  if (argv.empty()) return result;
  pipe_pair in, out, err;
  if (!in.open() || !out.open() || !err.open()) {
    in.close_all();
    out.close_all();
    err.close_all();
    return result;
  }

  const pid_t pid = spawn(argv, in.read_end, out.write_end, err.write_end);
  // The child's ends are closed here at once; otherwise our own open copies would keep the reads
  // below from ever seeing end of file.
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (pid < 0) {
    in.close_all();
    out.close_all();
    err.close_all();
    return result;
  }

  // Feed and drain together, so a tool that prints a lot before reading all
  // of its input cannot block us both.
  size_t written = 0;
  // With no input the write end closes at once, so the tool reads end of file immediately.
  if (input.empty()) close_fd(in.write_end);
  ::signal(SIGPIPE, SIG_IGN);
  char buffer[8192];
  // The loop ends when both output pipes reach end of file. Input not yet written by then is
  // dropped when the write end closes after the loop.
  while (out.read_end >= 0 || err.read_end >= 0) {
    pollfd fds[3];
    int n = 0;
    int idx_out = -1, idx_err = -1, idx_in = -1;
    if (out.read_end >= 0) {
      idx_out = n;
      fds[n++] = {out.read_end, POLLIN, 0};
    }
    if (err.read_end >= 0) {
      idx_err = n;
      fds[n++] = {err.read_end, POLLIN, 0};
    }
    if (in.write_end >= 0) {
      idx_in = n;
      fds[n++] = {in.write_end, POLLOUT, 0};
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    auto drain = [&](int idx, int& fd, std::string& into) {
      // POLLHUP and POLLERR also lead to a read, which returns 0 or fails and closes that pipe, so
      // the loop cannot spin on a hung-up descriptor.
      if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0)
        into.append(buffer, size_t(got));
      else if (got == 0 || errno != EINTR)
        close_fd(fd);
    };
    drain(idx_out, out.read_end, result.out);
    drain(idx_err, err.read_end, result.err);
    // SIGPIPE is ignored above, so a tool that exits without reading makes the write fail with
    // EPIPE, and that closes the pipe instead of killing the test.
    if (idx_in >= 0 && (fds[idx_in].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::write(in.write_end, input.data() + written, input.size() - written);
      if (put > 0) written += size_t(put);
      if (put < 0 && errno != EINTR) close_fd(in.write_end);
      if (written == input.size()) close_fd(in.write_end);
    }
  }
  close_fd(in.write_end);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal reports -1.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// With -n, flock fails at once when another process holds the lock. Then held is never printed,
// the read below sees end of file, and held_ stays false.
flock_holder::flock_holder(const std::string& path) {
  pipe_pair in, out;
  if (!in.open() || !out.open()) {
    in.close_all();
    out.close_all();
    return;
  }
  // The command says so once flock has the lock, then waits for its input
  // to close.
  pid_ = spawn({"flock", "-x", "-n", path, "sh", "-c", "echo held && exec cat"}, in.read_end, out.write_end, -1);
  close_fd(in.read_end);
  close_fd(out.write_end);
  input_ = in.write_end;
  if (pid_ < 0) {
    out.close_all();
    close_fd(input_);
    return;
  }
  std::string said;
  char c = 0;
  // Reads one byte at a time up to the first newline, so nothing past the line is taken from the
  // pipe.
  while (said.find('\n') == std::string::npos) {
    const ssize_t got = ::read(out.read_end, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said.push_back(c);
  }
  out.close_all();
  held_ = said == "held\n";
}

flock_holder::~flock_holder() { release(); }

// Closing input_ ends cat, so flock exits and gives up the lock; waiting for it means the lock is
// free when release returns. A second call finds both descriptors at -1 and only clears held_.
void flock_holder::release() {
  close_fd(input_);
  held_ = false;
  if (pid_ < 0) return;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

// Exit 0 means flock -n got the lock and let it go at once.
bool file_lock_free(const std::string& path) { return run_tool({"flock", "-x", "-n", path, "true"}).exit_code == 0; }

tool_temp_dir::tool_temp_dir(bool on_disk) {
  // on_disk picks /var/tmp; otherwise TMPDIR is used, with /tmp when it is unset or empty.
  const char* base = on_disk ? "/var/tmp" : std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

// The error-code overload of remove_all does not throw, so a failed removal is ignored rather than
// thrown from the destructor.
tool_temp_dir::~tool_temp_dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}
