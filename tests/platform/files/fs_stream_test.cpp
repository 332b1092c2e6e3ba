// Streams over real files: round trips, the sticky error, exact reads,
// seeking, truncation, device control, and writing to a full disk.
#include "files_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using StreamTest = FilesTest;

TEST_F(StreamTest, CreateWriteReopenReadRoundTrip) {
  std::string data;
  for (int i = 0; i < 70000; ++i) data += static_cast<char>(i * 7 + i / 256);
  {
    fs_ptr<fs_writer> out(dir()->create(fx("round.bin")));
    ASSERT_TRUE(out) << dir()->error();
    EXPECT_EQ(out->write(data.data(), data.size()), data.size());
    out->flush();
    EXPECT_EQ(out->error(), FE_OK);
  }
  EXPECT_EQ(get("round.bin"), data);

  fs_ptr<fs_reader> in(dir()->open_path(fx("round.bin")));
  ASSERT_TRUE(in);
  std::string back(data.size(), '\0');
  EXPECT_EQ(fs_read_exact(in.get(), back.data(), back.size()), data.size());
  EXPECT_EQ(in->error(), FE_OK);
  EXPECT_EQ(back, data);
  // The end of the file is a read of nothing, not an error.
  char more[8];
  EXPECT_EQ(in->read(more, sizeof more), 0u);
  EXPECT_EQ(in->error(), FE_OK);
}

TEST_F(StreamTest, CreateEmptiesAnExistingFileAndOpenWriteDoesNot) {
  put("f", "0123456789");
  {
    fs_ptr<fs_writer> w(dir()->open_write(fx("f")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->write("ab", 2), 2u);
  }
  EXPECT_EQ(get("f"), "ab23456789");
  {
    fs_ptr<fs_writer> w(dir()->create(fx("f")));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->write("xy", 2), 2u);
  }
  EXPECT_EQ(get("f"), "xy");
}

TEST_F(StreamTest, ReadExactShortOfDataGivesEnd) {
  put("four", "abcd");
  fs_ptr<fs_reader> in(dir()->open_path(fx("four")));
  ASSERT_TRUE(in);
  char buffer[10] = {};
  EXPECT_EQ(fs_read_exact(in.get(), buffer, 10), 4u);
  EXPECT_EQ(in->error(), FE_END);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // Once set, the error stays and reads deliver nothing.
  fs_as<fs_seekable>(in.get())->rewind();
  EXPECT_EQ(in->read(buffer, 4), 0u);
  EXPECT_EQ(in->error(), FE_END);
}

TEST_F(StreamTest, ReadExactKeepsAnEarlierError) {
  put("f", "abcd");
  fs_ptr<fs_writer> out(dir()->open_write(fx("f")));
  auto* reader = fs_as<fs_reader>(out.get());
  ASSERT_TRUE(reader);
  char buffer[4];
  EXPECT_EQ(fs_read_exact(reader, buffer, 4), 0u);
  EXPECT_EQ(reader->error(), FE_READ);
}

TEST_F(StreamTest, ErrorIsStickyAfterAReadOnAWriteOnlyFile) {
  put("w", "0123456789");
  fs_ptr<fs_writer> out(dir()->open_write(fx("w")));
  ASSERT_TRUE(out);
  auto* reader = fs_as<fs_reader>(out.get());
  auto* seekable = fs_as<fs_seekable>(out.get());
  ASSERT_TRUE(reader && seekable);

  char buffer[4];
  EXPECT_EQ(reader->read(buffer, 4), 0u);
  EXPECT_EQ(out->error(), FE_READ);

  // Writes, flushes and truncations do nothing now.
  EXPECT_EQ(out->write("zz", 2), 0u);
  out->flush();
  out->truncate(2);
  EXPECT_EQ(out->error(), FE_READ);
  EXPECT_EQ(get("w"), "0123456789");

  // Seeks still run, and a failing one does not replace the first error.
  EXPECT_EQ(seekable->seek_set(5), 5u);
  EXPECT_EQ(seekable->seek_cur(-100), 0u);
  EXPECT_EQ(out->error(), FE_READ);
}

TEST_F(StreamTest, SeekBeyondTheEndAndSize) {
  put("ten", "0123456789");
  fs_ptr<fs_file> f(dir()->open_read_write(fx("ten")));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->seek_set(1000), 1000u);
  EXPECT_EQ(f->size(), 10u);
  EXPECT_EQ(f->seek_cur(0), 1000u);  // size() put the position back
  EXPECT_EQ(f->seek_end(-3), 7u);
  char c;
  EXPECT_EQ(f->read(&c, 1), 1u);
  EXPECT_EQ(c, '7');
  EXPECT_EQ(f->rewind(), 0u);
  EXPECT_EQ(f->error(), FE_OK);

  // Writing beyond the end fills the gap with zeros.
  EXPECT_EQ(f->seek_set(12), 12u);
  EXPECT_EQ(f->write("x", 1), 1u);
  EXPECT_EQ(get("ten"), std::string("0123456789\0\0x", 13));
}

TEST_F(StreamTest, SeekBeforeTheStartFails) {
  put("f", "abc");
  fs_ptr<fs_file> f(dir()->open_read_write(fx("f")));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->seek_cur(-1), 0u);
  EXPECT_EQ(f->error(), FE_SEEK);
  EXPECT_EQ(f->seek_set(UINT64_MAX), 0u);
  char c;
  EXPECT_EQ(f->read(&c, 1), 0u);
}

TEST_F(StreamTest, TruncateCutsAndLeavesThePositionThere) {
  put("f", "0123456789");
  fs_ptr<fs_file> f(dir()->open_read_write(fx("f")));
  ASSERT_TRUE(f);
  f->truncate(4);
  EXPECT_EQ(f->error(), FE_OK);
  EXPECT_EQ(f->seek_cur(0), 4u);
  EXPECT_EQ(f->write("X", 1), 1u);
  f.reset();
  EXPECT_EQ(get("f"), "0123X");
}

TEST_F(StreamTest, DeviceControlRunsAnIoctl) {
  put("f", "0123456789");
  fs_ptr<fs_file> f(dir()->open_read_write(fx("f")));
  ASSERT_TRUE(f);
  f->seek_set(3);
  int waiting = -1;
  fs_ioctl_request request;
  request.code = FIONREAD;
  request.output = &waiting;
  request.output_size = sizeof waiting;
  EXPECT_EQ(f->control(&request), 0u);
  EXPECT_EQ(request.result, 0u);
  EXPECT_EQ(request.bytes_returned, sizeof waiting);
  EXPECT_EQ(waiting, 7);  // bytes between the position and the end

  fs_ioctl_request bad;
  bad.code = 0x7FFF0000;  // no such request
  bad.output = &waiting;
  EXPECT_EQ(f->control(&bad), static_cast<uint32_t>(ENOTTY));
  EXPECT_EQ(bad.result, static_cast<uint32_t>(ENOTTY));
  EXPECT_EQ(f->error(), FE_OK);  // the stream itself is fine
}

TEST_F(StreamTest, UnknownControlRequestIsUnsupportedAndReturnsTheEarlierError) {
  put("f", "x");
  fs_ptr<fs_file> f(dir()->open_read_write(fx("f")));
  ASSERT_TRUE(f);
  uint32_t request[2] = {0x12345678, 0};
  EXPECT_EQ(f->control(request), FE_OK);
  EXPECT_EQ(f->error(), FE_UNSUPPORTED);
  EXPECT_EQ(f->control(request), FE_UNSUPPORTED);
  EXPECT_EQ(f->control(nullptr), FE_UNSUPPORTED);
}

// /dev/full refuses every byte with ENOSPC: the writers try smaller and
// smaller chunks, then give up with nothing written and no error, so that
// the caller's own comparison decides.
TEST(FullDeviceTest, WritingToAFullDeviceWritesNothingAndSetsNoError) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  fs_file f(fd);
  std::vector<char> data(1000, 'x');
  EXPECT_EQ(f.write(data.data(), data.size()), 0u);
  EXPECT_EQ(f.error(), FE_OK);

  const int fd2 = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd2, 0);
  fs_unbuffered_file raw(fd2, 512);
  std::vector<char> sectors(4096, 'y');
  EXPECT_EQ(raw.write(sectors.data(), sectors.size()), 0u);
  EXPECT_EQ(raw.error(), FE_OK);
}

// Runs body in a child process whose files may not grow beyond limit
// bytes; the child's exit status is body's result (0 for success).
int with_file_size_limit(rlim_t limit, int (*body)(const char* path), const char* path) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(100);
    ::_exit(body(path));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Writes 1000 bytes where only 300 fit: 300 are written and reported with
// no error; the next write gets nothing; a caller that needs every byte
// records FE_DISK_FULL itself.
int fill_to_the_limit(const char* path) {
  fs_ptr<fs_posix_directory> folder(fs_root()->open_dir_path(fx(path)));
  if (!folder) return 1;
  fs_ptr<fs_writer> out(folder->create(fx("full.bin")));
  if (!out) return 2;
  char data[1000];
  std::memset(data, 'q', sizeof data);
  if (out->write(data, 1000) != 300) return 3;
  if (out->error() != FE_OK) return 4;
  if (out->write(data, 10) != 0) return 5;
  if (out->error() != FE_OK) return 6;
  out->record_error(FE_DISK_FULL);
  if (out->write(data, 1) != 0 || out->error() != FE_DISK_FULL) return 7;
  return 0;
}

TEST_F(StreamTest, ShortWriteOnAFullDiskWritesWhatFitsWithoutError) {
  EXPECT_EQ(with_file_size_limit(300, fill_to_the_limit, root_.c_str()), 0);
  EXPECT_EQ(get("full.bin"), std::string(300, 'q'));
}

// The unbuffered writer on the same limit: three whole sectors fit.
int fill_sectors_to_the_limit(const char* path) {
  fs_ptr<fs_posix_directory> folder(fs_root()->open_dir_path(fx(path)));
  if (!folder) return 1;
  fs_raw_request request;
  folder->control(&request);
  if (!request.result) return 2;
  if (request.result->sector_size() == 0) return 3;
  fs_ptr<fs_unbuffered_file> out(request.result->create_unbuffered(fx("raw.bin")));
  if (!out) return 4;
  const uint32_t unit = out->sector_size();
  void* data = nullptr;
  if (::posix_memalign(&data, 4096, 8 * unit) != 0) return 5;
  std::memset(data, 'r', 8 * unit);
  const uint32_t written = out->write(data, 8 * unit);
  std::free(data);
  if (written != 3 * unit) return 6;
  return out->error() == FE_OK ? 0 : 7;
}

TEST_F(StreamTest, UnbufferedWriteOnAFullDiskWritesWholeSectorsThatFit) {
  uint32_t unit = dir()->sector_size();
  EXPECT_EQ(with_file_size_limit(3 * unit, fill_sectors_to_the_limit, root_.c_str()), 0);
  EXPECT_EQ(get("raw.bin"), std::string(3 * unit, 'r'));
}

TEST(ErrorMappingTest, ErrnoValuesMapToTheLibraryCodes) {
  struct Case {
    int err;
    file_error fallback;
    file_error expected;
  };
  const Case cases[] = {
      {ENOENT, FE_OPEN, FE_NOT_FOUND},    {ENOMEM, FE_READ, FE_NO_MEMORY}, {EROFS, FE_WRITE, FE_WRITE_PROTECTED},
      {ENOMEDIUM, FE_READ, FE_NOT_READY}, {ENXIO, FE_OPEN, FE_NOT_READY},  {ENOSPC, FE_WRITE, FE_DISK_FULL},
      {EDQUOT, FE_WRITE, FE_DISK_FULL},   {EFBIG, FE_WRITE, FE_DISK_FULL}, {EACCES, FE_WRITE, FE_WRITE},
      {EPERM, FE_MODIFY, FE_MODIFY},      {EIO, FE_READ, FE_READ},         {EEXIST, FE_MOVE, FE_MOVE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_error_from_errno(c.err, c.fallback), c.expected) << std::strerror(c.err);
    errno = c.err;
    EXPECT_EQ(fs_error_from_last_error(c.fallback), c.expected) << std::strerror(c.err);
  }
}

TEST(SharedBlobTest, ClonesShareOneCopyThatLivesUntilTheLastGoes) {
  char name[] = "entry";
  auto* blob = new fs_shared_blob(name, sizeof name);
  name[0] = 'X';  // the blob holds its own copy
  EXPECT_EQ(blob->length(), sizeof name);
  EXPECT_STREQ(reinterpret_cast<const char*>(blob->bytes()), "entry");
  auto* copy = static_cast<fs_shared_blob*>(blob->clone());
  EXPECT_EQ(copy->bytes(), blob->bytes());
  EXPECT_EQ(blob->use_count(), 2u);
  delete blob;
  EXPECT_EQ(copy->use_count(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(copy->bytes()), "entry");
  delete copy;

  fs_shared_blob empty("", 0);
  EXPECT_EQ(empty.bytes(), nullptr);
  EXPECT_EQ(empty.length(), 0u);
  delete empty.clone();
}

TEST(FileTimeTest, ZeroAndTheUnsetFatDateGiveNoTime) {
  const uint64_t dos = fs_dos_epoch_ms();
  // 1980-01-01 lies within a day of 315532800 s in any time zone.
  EXPECT_NEAR(static_cast<double>(dos), 315532800000.0, 86400000.0);
  EXPECT_EQ(fs_unix_time(0, 0, dos), 0u);
  EXPECT_EQ(fs_unix_time(static_cast<int64_t>(dos / 1000), 0, dos), 0u);
  EXPECT_EQ(fs_unix_time(-5, 0, dos), 0u);
  EXPECT_EQ(fs_unix_time(981173106, 750000000, dos), 981173106750u);
}

}  // namespace
