// A fresh folder per test for the resource tests, with helpers that write
// files through plain streams, open them through the file-system library
// and run programs.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

inline FXString wide(const std::string& utf8) { return FXString(icu::UnicodeString::fromUTF8(utf8)); }

struct program_result {
  int exit_code = -1;  // -1 when it could not be started or did not exit normally
  std::string out;
  std::string err;
};

// Runs argv[0] (a path) with argv in the folder cwd, without a shell.
inline program_result run_program(const std::vector<std::string>& argv, const std::string& cwd) {
  program_result result;
  char out_name[] = "/tmp/qv-probe-out-XXXXXX";
  char err_name[] = "/tmp/qv-probe-err-XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  const int err_fd = ::mkstemp(err_name);
  if (out_fd < 0 || err_fd < 0) return result;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  auto slurp = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ::close(out_fd);
  ::close(err_fd);
  result.out = slurp(out_name);
  result.err = slurp(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return result;
}

// How far the address space grew at most while `work` ran: a fresh child
// process starts with its peak at its size (the kernel resets the peak at
// fork), runs the work and reports its peak (VmPeak) minus its size before.
// An allocation counts even when its pages are never touched, so a reader
// that sized a buffer by a crafted length shows here.  -1 when the child
// could not be run.
inline long long address_space_growth(const std::function<void()>& work) {
  auto status_kb = [](const char* field) -> long long {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
      if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size());
    return -1;
  };
  int report[2];
  if (::pipe(report) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    const long long before = status_kb("VmSize");
    work();
    const long long growth = (status_kb("VmPeak") - before) * 1024;
    const bool sent = ::write(report[1], &growth, sizeof growth) == sizeof growth;
    ::_exit(sent && before >= 0 ? 0 : 1);
  }
  ::close(report[1]);
  long long growth = -1;
  if (pid < 0 || ::read(report[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  ::close(report[0]);
  int status = 0;
  if (pid > 0 && (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) growth = -1;
  return growth;
}

// More than any resource of these tests needs, far less than a buffer sized
// by a crafted length.
inline constexpr long long small_allocation = 256ll << 20;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-resources-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Absolute path of a name inside the test folder.
  std::string at(const std::string& name) const { return root_ + "/" + name; }

  void put(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.flush()) << name;
  }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A file of the test folder opened for reading through the library.
  fs_ptr<fs_reader> open_file(const std::string& name) const {
    return fs_ptr<fs_reader>(fs_root()->open_path(wide(at(name))));
  }

  std::string root_;
};

// Everything a stream delivers, read in pieces of the given size, with the
// error it holds afterwards.
struct read_result {
  std::string data;
  file_error error = FE_OK;
};

inline read_result read_whole(fs_reader* stream, uint32_t piece = 4096) {
  read_result r;
  std::string buffer(piece, '\0');
  for (;;) {
    const uint32_t got = stream->read(buffer.data(), piece);
    if (got == 0) break;
    r.data.append(buffer.data(), got);
  }
  r.error = stream->error();
  return r;
}
