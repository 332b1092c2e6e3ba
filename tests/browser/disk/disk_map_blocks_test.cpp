// The disk map's arithmetic and texts apart from any display: how a line
// shares its width, how wide the used-space bar is, and the lines of text
// and tool tips of the blocks.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaGraphPartitionItem.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/disk/disk_line_layout.h"
#include "disk_model.h"
#include "platform/look/label_layout.h"

#include <memory>

#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Each block first gets its minimum, and the free pixels left over are shared by weight. For
// example, 180−80 = 100 pixels, less 2×24, leaves 52, split 13:39, which gives 37 and 63. With
// zero weights, the last block takes everything left over. Full 32-bit weights must not overflow
// the sharing.
TEST(DiskMapLine, Widths) {
  struct Case {
    const char* what;
    FXint lineWidth, headWidth;
    std::vector<FXulong> weights;
    std::vector<FXint> widths;
  };
  const Case cases[] = {
      {"one region fills the line", 500, 80, {100}, {420}},
      {"1 and 3 sectors share 100 free pixels", 180, 80, {1, 3}, {37, 63}},
      {"three regions", 276, 80, {1, 1, 2}, {55, 55, 86}},
      {"regions without sectors keep their minimum", 200, 80, {0, 0}, {24, 96}},
      {"a line without a head", 100, -1, {1, 1}, {62, 38}},
      {"the largest regions there are", 1080, 80, {0xFFFFFFFFu, 0xFFFFFFFFu}, {500, 500}},
      {"a tiny region beside a huge one", 1080, 80, {1, 0xFFFFFFFFu}, {24, 976}},
      {"no regions", 300, 80, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(fxDiskLineWidths(c.lineWidth, c.headWidth, c.weights), c.widths) << c.what;
}

TEST(DiskMapLine, TheLastBlockReachesTheRightEdge) {
  // From the line's default width (its head and every block's minimum) up.
  for (FXint width = 210; width < 1400; width += 37) {
    const std::vector<FXulong> weights = {2048, 4096, 1, 77777, 2048};
    const std::vector<FXint> widths = fxDiskLineWidths(width, 90, weights);
    FXint sum = 90;
    for (FXint w : widths) {
      EXPECT_GE(w, diskMapBlockMinimum);
      sum += w;
    }
    EXPECT_EQ(sum, width);
  }
}

// The numbers fit an inner bar width of blockWidth−6, with truncation. For example, 3 sectors with
// 1 free gives 2/3 of 100, which is 66. A block of 24 with half its sectors free gives 9. Zero
// sectors gives 0 without dividing. More free than total clamps to 0.
TEST(DiskMapBlock, UsedBarWidth) {
  struct Case {
    FXint blockWidth;
    FXuint sectors, free;
    FXint used;
  };
  const Case cases[] = {
      {106, 100, 0, 100},
      {106, 100, 50, 50},
      {106, 3, 1, 66},
      {106, 100, 100, 0},
      // More free than there is: nothing used, not a bar past the block.
      {106, 100, 150, 0},
      {106, 0, 0, 0},
      {106, 0xFFFFFFFFu, 0, 100},
      {106, 0xFFFFFFFFu, 0xFFFFFFFEu, 0},
      {6, 100, 0, 0},
      {24, 2048, 1024, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FXZDaGraphPartitionItem::usedBarWidth(c.blockWidth, c.sectors, c.free), c.used)
        << c.blockWidth << " " << c.sectors << " " << c.free;
}

// Every unit 7 pixels wide.
class FixedFont : public FXZLabelMeasurer {
 public:
  using FXZLabelMeasurer::textWidth;
  // Width is 7 pixels per code unit, with fixed height and ascent, so pixel limits in the cases
  // translate directly into character counts.
  FXint textWidth(const char16_t*, FXint length) const override { return 7 * length; }
  FXint fontHeight() const override { return 13; }
  FXint fontAscent() const override { return 10; }
};

// Each block() call adds a new plain disk with a single holder. It loads that disk's first region
// and wraps it in a map block. It returns null if the disk or its region can't be enumerated.
class DiskMapTexts : public ::testing::Test {
 protected:
  void SetUp() override { pinLocale(); }

  // A block over the region with these answers on a disk of its own.
  std::unique_ptr<FXZDaGraphPartitionItem> block(fake_answers answers) {
    fake_disk& d = m.local->add_plain_disk(nextDisk++);
    d.add_holder(nextDisk * 10, std::move(answers));
    for (auto& disk : children(browser, nullptr)) {
      if (disk->getDiskId() != d.id) continue;
      auto regions = children(browser, disk.get());
      if (regions.empty()) return nullptr;
      regions[0]->loadDetails();
      return std::make_unique<FXZDaGraphPartitionItem>(nullptr, regions[0].get());
    }
    return nullptr;
  }

  DiskModel m;
  FXZDaBrowser browser{nullptr, nullptr, 0};
  // Incremented by each block() call, so every case gets a disk id of its own, and holder id ten
  // times the incremented value.
  uint32_t nextDisk = 30;
};

TEST_F(DiskMapTexts, LinesOfABlock) {
  // The label is padded with spaces and zero-filled to 64 bytes, then handed to the engine as a
  // pointer in an engine_word. The expected lines show the padding trimmed.
  unsigned char label[64] = {'S', 'Y', 'S', 'T', 'E', 'M', ' ', ' ', ' ', ' ', ' '};
  const auto labelWord = reinterpret_cast<engine_word>(label);
  struct Case {
    const char* what;
    fake_answers answers;
    FXint limit;
    const char* line1;
    const char* line2;
  };
  // The limit is in pixels, 7 per character. At 60 only 8 characters fit, so "SYSTEM (C:)" (11)
  // gives way to "C:". At 40, five characters fit, "SY...". At 10 only the ellipsis could fit, so
  // both lines come back empty. A letter of 0x7F means no letter. 2048 sectors make 1 MB.
  const Case cases[] = {
      {"a label and a letter that fit",
       partition(63, 2048, true, 'C', {{QUERY_FS_KIND, 6}, {QUERY_INFO_LABEL, labelWord}}), 400, "SYSTEM (C:)",
       "1 MB  FS: FAT32 Partition: 0x0 (Unused)"},
      {"a label too long beside its letter: the letter alone",
       partition(63, 2048, true, 'C', {{QUERY_FS_KIND, 6}, {QUERY_INFO_LABEL, labelWord}}), 60, "C:", "1 MB ..."},
      {"a label without a letter is cut",
       partition(63, 2048, true, 0x7F, {{QUERY_FS_KIND, 6}, {QUERY_INFO_LABEL, labelWord}}), 40, "SY...", "1 ..."},
      {"a letter without a label", partition(63, 2048, false, 'E', {{QUERY_PARTITION_TYPE, 0x83}}), 400,
       "E:", "1 MB  0x83 (Linux native)"},
      {"neither label nor letter", partition(63, 2048, false, 0x7F, {{QUERY_PARTITION_TYPE, 0x83}}), 400, "",
       "1 MB  0x83 (Linux native)"},
      {"what would be only the ellipsis is left out", partition(63, 2048, false, 'E', {{QUERY_PARTITION_TYPE, 0x83}}),
       10, "", ""},
      {"unallocated space: its name, then its size", region(63, 2048, {{QUERY_IS_FREE, 1}}), 400, "Unallocated",
       "1 MB"},
  };
  const FixedFont font;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = block(c.answers);
    ASSERT_NE(b, nullptr);
    FXString line1, line2;
    b->getLines(font, c.limit, line1, line2);
    EXPECT_EQ(utf8(line1), c.line1);
    EXPECT_EQ(utf8(line2), c.line2);
  }
}

// The tip puts the label and letter on the first line and the file system or type with the size on
// the second. Free space gives a single line.
TEST_F(DiskMapTexts, TipOfABlock) {
  unsigned char label[64] = {'D', 'A', 'T', 'A'};
  const auto labelWord = reinterpret_cast<engine_word>(label);
  struct Case {
    fake_answers answers;
    const char* tip;
  };
  const Case cases[] = {
      {partition(63, 2048, true, 'D', {{QUERY_FS_KIND, 5}, {QUERY_INFO_LABEL, labelWord}}),
       "DATA (D:)\nFS: FAT16 Partition: 0x0 (Unused) 1 MB"},
      {partition(63, 2048, true, 'D', {{QUERY_PARTITION_TYPE, 0x83}}), "D:\n0x83 (Linux native) 1 MB"},
      {region(63, 2048, {{QUERY_IS_FREE, 1}}), "Unallocated 1 MB"},
  };
  for (const Case& c : cases) {
    const auto b = block(c.answers);
    ASSERT_NE(b, nullptr);
    FXString tip;
    EXPECT_TRUE(b->getTipText(&tip));
    EXPECT_EQ(utf8(tip), c.tip);
  }
}

// A block's weight is its full 32-bit sector count, returned as a 64-bit value without truncation.
TEST_F(DiskMapTexts, ABlockWeighsItsSectors) {
  const auto b = block(partition(63, 0xFFFFFFFFu, true, 0x7F));
  EXPECT_EQ(b->getWeight(), 0xFFFFFFFFull);
}

}  // namespace
