// Block files on image drives: writing a block into an existing file at an
// offset (the rest of the file stays) or into a new one, reading it back as
// one undoable edit or straight to the disk across sectors, never past the
// file's end, files of 4 GiB refused, and the errors: a file that cannot be
// created, a sector that cannot be read or written.
#include "editor/core/block_files.h"

#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/recorded_report.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;
constexpr uint32_t sectors = 200;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string wholeImage(const image_drives& drives) { return dd_read(drives.path("disk.img"), S, 0, sectors); }

FXString name(const std::string& path) { return FXString(icu::UnicodeString::fromUTF8(path)); }

class block_files : public editor_test {};

}  // namespace

// 1000 bytes from sector 3 offset 400 into an existing 4000-byte file at
// offset 10: the file stays 4000 bytes long with bytes 10..1009 replaced.
TEST_F(block_files, WriteIntoAnExistingFileAtAnOffset) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  const std::string path = drives.path("block.bin");
  const std::string old(4000, 'o');
  writeFile(path, old);
  ASSERT_TRUE(qv_writeBlockToFile(name(path), at(drives.disk(1), 3, 400), 10, 1000));
  std::string expected = old;
  expected.replace(10, 1000, wholeImage(drives).substr(3 * S + 400, 1000));
  EXPECT_EQ(fileBytes(path), expected);
}

// A file that does not exist is made; a block of several batches comes
// whole, with the sector cache's unsaved edits.
TEST_F(block_files, WriteIntoANewFileWithUnsavedEdits) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  disk_w* d = drives.disk(1);
  ASSERT_TRUE(qv_bufferForPosition(at(d, 150, 0))->setByte(at(d, 150, 0), 0, 0x42, true));
  const std::string path = drives.path("new.bin");
  const uint64_t size = 180 * S - 3;
  ASSERT_TRUE(qv_writeBlockToFile(name(path), at(d, 0, 3), 7, size));
  std::string expected = wholeImage(drives).substr(3, size);
  expected[150 * S - 3] = 0x42;
  EXPECT_EQ(fileBytes(path), std::string(7, '\0') + expected);
}

TEST_F(block_files, WriteErrorsAreReported) {
  image_drives drives({"disk.img?bad=20"}, uint64_t(sectors) * S);
  recorded_report report;
  EXPECT_FALSE(qv_writeBlockToFile(name(drives.path("no/such/folder/x.bin")), at(drives.disk(1), 0, 0), 0, 10));
  EXPECT_FALSE(qv_writeBlockToFile(name(drives.path("x.bin")), at(drives.disk(1), 18, 0), 0, 5 * S));
  EXPECT_EQ(report.said, (std::vector<std::string>{"file 1485", "read 20"}));
  if (::access("/dev/full", W_OK) == 0) {
    EXPECT_FALSE(qv_writeBlockToFile(name("/dev/full"), at(drives.disk(1), 0, 0), 0, 100));
    EXPECT_EQ(report.said.back(), "file 1607");
  }
}

// A block over a sector that cannot be read: every sector before it, also
// those of the batch it falls in, is in the file, and the error names it.
TEST_F(block_files, WriteStopsAtAnUnreadableSectorKeepingEverySectorBeforeIt) {
  constexpr uint32_t many = 2400;
  struct Case {
    uint32_t bad;
    uint32_t startOffset;
  };
  // Inside a batch, the first of a batch, in the first batch, the first
  // sector of the block.
  const Case cases[] = {{2340, 100}, {2304, 0}, {5, 7}, {0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    image_drives drives({"disk.img?bad=" + std::to_string(c.bad)}, uint64_t(many) * S);
    recorded_report report;
    const std::string path = drives.path("out.bin");
    EXPECT_FALSE(qv_writeBlockToFile(name(path), at(drives.disk(1), 0, c.startOffset), 0, uint64_t(many) * S - 1000));
    EXPECT_EQ(report.said, std::vector<std::string>{"read " + std::to_string(c.bad)});
    const std::string before = dd_read(drives.path("disk.img"), S, 0, c.bad);
    EXPECT_TRUE(fileBytes(path) == before.substr(std::min<std::size_t>(c.startOffset, before.size())))
        << "the file holds " << fileBytes(path).size() << " bytes";
  }
}

// Reading back 512 bytes into offset 0 of a cached sector is one undoable
// edit; 513 bytes write two sectors straight to the disk.
TEST_F(block_files, ReadBackAsOneEditOrAcrossSectors) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  const std::string before = wholeImage(drives);
  const std::string path = drives.path("back.bin");
  std::string file(2000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = char(i * 7 + 3);
  writeFile(path, file);

  const disk_position cursor = at(&d, 40, 0);
  sector_buffer* buffer = qv_bufferForPosition(cursor);
  ASSERT_TRUE(qv_readBlockFromFile(name(path), cursor, 100, 512));
  EXPECT_EQ(buffer->undoCount(), 1u);
  EXPECT_EQ(bytes_of(buffer->data(), S), file.substr(100, 512));
  EXPECT_EQ(d.totalWrites(), 0u);
  buffer->revertAll();

  ASSERT_TRUE(qv_readBlockFromFile(name(path), cursor, 100, 513));
  EXPECT_EQ(d.writtenSectors(), (std::set<uint32_t>{40, 41}));
  std::string expected = before;
  expected.replace(40 * S, 513, file.substr(100, 513));
  EXPECT_TRUE(wholeImage(drives) == expected);
  EXPECT_EQ(bytes_of(buffer->data(), S), expected.substr(40 * S, S)) << "the cached sector is read again";
}

// Across sectors from inside a sector, over more than one batch: the bytes
// around the written ones stay.
TEST_F(block_files, ReadBackAcrossManySectorsFromAnOffset) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  std::string expected = wholeImage(drives);
  const std::string path = drives.path("big.bin");
  std::string file(150 * S, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = char((i * 13) >> 3);
  writeFile(path, file);
  const uint64_t size = 140 * S + 17;
  ASSERT_TRUE(qv_readBlockFromFile(name(path), at(drives.disk(1), 20, 300), 5, size));
  expected.replace(20 * S + 300, size, file.substr(5, size));
  EXPECT_TRUE(wholeImage(drives) == expected);
}

// The size follows the file: what lies past its end is not read, and the
// disk after the file's last byte stays.
TEST_F(block_files, NeverReadsPastTheFilesEnd) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  std::string expected = wholeImage(drives);
  const std::string path = drives.path("short.bin");
  const std::string file(700, '\x99');
  writeFile(path, file);
  recorded_report report;
  ASSERT_TRUE(qv_readBlockFromFile(name(path), at(drives.disk(1), 60, 0), 100, 3000));
  expected.replace(60 * S, 600, file.substr(100));
  EXPECT_TRUE(wholeImage(drives) == expected);
  // An offset at the end leaves nothing to read.
  EXPECT_FALSE(qv_readBlockFromFile(name(path), at(drives.disk(1), 60, 0), 700, 10));
  EXPECT_EQ(report.said, std::vector<std::string>{"file 1246"});
  // A file that cannot be opened: nothing, and nothing said.
  EXPECT_FALSE(qv_readBlockFromFile(name(drives.path("missing.bin")), at(drives.disk(1), 60, 0), 0, 10));
  EXPECT_EQ(report.said.size(), 1u);
}

// A file of 4 GiB is refused rather than read modulo 2^32.
TEST_F(block_files, FilesOfFourGibibytesAreRefused) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  const std::string path = drives.path("huge.bin");
  writeFile(path, "");
  std::filesystem::resize_file(path, qv_block_file_limit);  // sparse
  uint64_t length = 0;
  ASSERT_TRUE(qv_blockFileLength(name(path), &length));
  EXPECT_EQ(length, qv_block_file_limit);
  recorded_report report;
  EXPECT_FALSE(qv_readBlockFromFile(name(path), at(&d, 10, 0), 0, 1024));
  EXPECT_EQ(report.said, std::vector<std::string>{"file 38"});
  EXPECT_EQ(d.totalWrites(), 0u);
  std::filesystem::resize_file(path, qv_block_file_limit - 1);
  EXPECT_TRUE(qv_readBlockFromFile(name(path), at(&d, 10, 0), 0, 1024));
}

TEST_F(block_files, ReadBackFailingWriteIsReported) {
  image_drives drives({"disk.img"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  d.failing_writes = {12};
  recorded_report report;
  const std::string path = drives.path("x.bin");
  writeFile(path, std::string(4 * S, 'x'));
  EXPECT_FALSE(qv_readBlockFromFile(name(path), at(&d, 10, 0), 0, 4 * S));
  EXPECT_EQ(report.said, std::vector<std::string>{"write 12"});
  EXPECT_EQ(d.writtenSectors(), (std::set<uint32_t>{10, 11}));
  // Without the access flag nothing happens.
  d.exclusive = 0;
  EXPECT_FALSE(qv_readBlockFromFile(name(path), at(&d, 10, 0), 0, 4 * S));
  EXPECT_EQ(report.said.size(), 1u);
}
