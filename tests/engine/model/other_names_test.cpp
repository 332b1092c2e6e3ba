// Where a write under one name of a disk lands on its other names: the
// span of the read-only name's own sectors that hold the written bytes,
// for the same file, a partition of the writer, the whole disk of a
// writing partition, other sector sizes and unaligned starts; every sector
// of a name that does not say where it lies; nothing for other disks.
#include "engine/model/other_names.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct model_disk : stddisk {
  model_disk(uint32_t sectors, uint32_t size) {
    set_sector_size(size);
    last_sector = sectors - 1;
  }
  bool raw_transfer(int, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
};

struct span_case {
  const char* name;
  uint32_t writer_size;
  uint32_t reader_sectors, reader_size;
  int64_t offset;  // the reader's first byte on the writer
  uint32_t first, count;
  bool shows;
  uint32_t span_first;
  uint64_t span_count;
};

void PrintTo(const span_case& c, std::ostream* os) { *os << c.name; }

class other_names : public testing::TestWithParam<span_case> {};

TEST_P(other_names, AWriteLandsOnTheSectorsThatHoldItsBytes) {
  const span_case& c = GetParam();
  da_computer computer;
  auto* writer = new model_disk(8192, c.writer_size);
  auto* reader = new model_disk(c.reader_sectors, c.reader_size);
  auto* beside = new model_disk(8192, 512);  // another disk: never touched
  for (stddisk* d : {static_cast<stddisk*>(writer), static_cast<stddisk*>(reader), static_cast<stddisk*>(beside)})
    computer.append_disk(d);
  reader->exclusive = 0;
  reader->same_as_disk = writer->id;
  reader->shared_with = {{writer->id, c.offset}};

  const std::vector<sectors_under_other_name> spans = other_names_written(writer, c.first, c.count);
  if (!c.shows) {
    EXPECT_TRUE(spans.empty());
    return;
  }
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].reader, reader);
  EXPECT_EQ(spans[0].first, c.span_first);
  EXPECT_EQ(spans[0].count, c.span_count);
}

constexpr int64_t mib = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Spans, other_names,
    testing::Values(span_case{"TheSameFile", 512, 8192, 512, 0, 5, 3, true, 5, 3},
                    // The reader is a partition 1 MiB into the writer.
                    span_case{"APartitionOfTheWriter", 512, 4096, 512, mib, 2049, 1, true, 1, 1},
                    span_case{"BeforeThePartition", 512, 4096, 512, mib, 0, 1, false, 0, 0},
                    span_case{"OverThePartitionsStart", 512, 4096, 512, mib, 2046, 4, true, 0, 2},
                    span_case{"PastThePartitionsEnd", 512, 100, 512, mib, 2048 + 99, 3, true, 99, 1},
                    span_case{"AfterThePartition", 512, 100, 512, mib, 2048 + 100, 3, false, 0, 0},
                    // The writer is a partition 1 MiB into the reader.
                    span_case{"TheWholeDiskOfAWritingPartition", 512, 8192, 512, -mib, 1, 2, true, 2049, 2},
                    span_case{"LargerSectorsOfTheReader", 512, 1024, 4096, 0, 7, 3, true, 0, 2},
                    span_case{"LargerSectorsOfTheWriter", 4096, 8192, 512, 0, 1, 1, true, 8, 8},
                    span_case{"AnUnalignedStart", 512, 8192, 512, 256, 1, 1, true, 0, 2}),
    [](const testing::TestParamInfo<span_case>& info) { return std::string(info.param.name); });

// A disk that names the writer as the one it is the same as, without
// saying where it lies on it: any of its sectors may have changed. A disk
// over another writer's sectors is not one of this writer's names.
TEST(other_names_written, ANameThatDoesNotSayWhereItLiesHasEverySectorWritten) {
  da_computer computer;
  auto* writer = new model_disk(8192, 512);
  auto* other_writer = new model_disk(8192, 512);
  auto* unplaced = new model_disk(3000, 512);
  auto* of_the_other = new model_disk(8192, 512);
  for (stddisk* d : {static_cast<stddisk*>(writer), static_cast<stddisk*>(other_writer),
                     static_cast<stddisk*>(unplaced), static_cast<stddisk*>(of_the_other)})
    computer.append_disk(d);
  unplaced->same_as_disk = writer->id;
  of_the_other->same_as_disk = other_writer->id;
  of_the_other->shared_with = {{other_writer->id, 0}};

  const std::vector<sectors_under_other_name> spans = other_names_written(writer, 10, 1);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].reader, unplaced);
  EXPECT_EQ(spans[0].first, 0u);
  EXPECT_EQ(spans[0].count, 3000u);
  EXPECT_TRUE(other_names_written(writer, 10, 0).empty());
  EXPECT_TRUE(other_names_written(nullptr, 10, 1).empty());
}

}  // namespace
