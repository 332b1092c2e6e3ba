// The texts of the disk browser's items: column tables of disks and
// regions, names and descriptions, the type, file-system and bus names, the
// two device-name notations and the file-system labels.
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaComputerItem.h"
#include "browser/disk/FXZDaDiskItem.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "disk_model.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace disktest;

namespace {

// Column texts; nothing for a column without one.
using Columns = std::map<FXint, std::optional<std::string>>;

// An item made with these answers, and its columns.
struct ColumnCase {
  // Labels the case in the failure trace.
  const char* what;
  // The engine's answers for the disk or holder the item is built from.
  fake_answers answers;
  // Expected text for each listed column; columns that are not listed are not checked.
  Columns columns;
};

// For each listed column, getColumnText must report whether the column has a text and must give
// exactly that text. A column without one must also leave the output empty.
void expectColumns(const FXZDaItem& item, const Columns& expected) {
  for (const auto& [column, text] : expected) {
    FXString out;
    const bool has = item.getColumnText(column, &out);
    if (!text) {
      EXPECT_FALSE(has) << "column " << column << " gave \"" << utf8(out) << "\"";
      EXPECT_TRUE(out.isEmpty());
      continue;
    }
    EXPECT_TRUE(has) << "column " << column;
    EXPECT_EQ(utf8(out), *text) << "column " << column;
  }
}

// Each test adds fresh disks to the shared disk model and reads the items back through a browser
// with no parent.
class ItemTexts : public ::testing::Test {
 protected:
  void SetUp() override { pinLocale(); }
  // Every test must leave the fake engine with no recorded problems, such as a selection left
  // changed or a frame left open.
  void TearDown() override { EXPECT_EQ(m.engine.problems(), ""); }

  // The region of the plain disk made with these answers, details loaded.
  std::unique_ptr<FXZDaPartitionItem> loadedRegion(fake_answers answers) {
    // Each call takes a new disk number, and holder numbers move on by 2, so an earlier case's
    // disk is never found again.
    fake_disk& d = m.local->add_plain_disk(nextDisk++);
    d.add_holder(nextHolder, std::move(answers));
    nextHolder += 2;
    return loaded(d.id);
  }
  // Finds the disk item by id among the browser's top-level children, loads the details of its
  // first region and hands that region out. The other items are dropped with their vectors.
  std::unique_ptr<FXZDaPartitionItem> loaded(uint32_t diskId) {
    for (auto& disk : children(browser, nullptr)) {
      if (disk->getDiskId() != diskId) continue;
      auto regions = children(browser, disk.get());
      if (regions.empty()) return nullptr;
      regions[0]->loadDetails();
      // The region items of a disk are taken to be partition items; release passes ownership to
      // the caller.
      return std::unique_ptr<FXZDaPartitionItem>(static_cast<FXZDaPartitionItem*>(regions[0].release()));
    }
    return nullptr;
  }
  // Same lookup as loaded, but it returns the disk item itself with its details loaded.
  std::unique_ptr<FXZDaDiskItem> disk(uint32_t diskId) {
    for (auto& d : children(browser, nullptr))
      if (d->getDiskId() == diskId) {
        d->loadDetails();
        return std::unique_ptr<FXZDaDiskItem>(static_cast<FXZDaDiskItem*>(d.release()));
      }
    return nullptr;
  }
  std::string name(FXZDaItem* item) {
    FXString out;
    browser.getItemText(out, item);
    return utf8(out);
  }
  std::string description(FXZDaItem* item) {
    FXString out;
    browser.getItemDescription(out, item);
    return utf8(out);
  }

  // The model's own disk 1 (m.plain) is used directly by the tests; new disks start at 20 and
  // holders at 2000.
  DiskModel m;
  FXZDaBrowser browser{nullptr, nullptr, 0};
  uint32_t nextDisk = 20;
  uint32_t nextHolder = 2000;
};

// A computer item has a text in columns 0 to 2 but none in column 3.
TEST_F(ItemTexts, ComputerColumns) {
  FXZDaComputerItem computer;
  expectColumns(computer, {{0, "Local Computer"}, {1, "My Computer"}, {2, "My Computer"}, {3, std::nullopt}});
  EXPECT_EQ(name(&computer), "My Computer");
  EXPECT_EQ(description(&computer), "My Computer");
}

// Every disk gets 512-byte sectors and a last sector of 2,097,151, so 2,097,152 sectors × 512 = 1
// GiB, shown as "1 GB". Column 6 gives the adapter in brackets, then the channel and the device:
// bus 1 with device 1 is "(0) Secondary Slave". Unset values count as 0, so the ATAPI disk is
// "Primary Master". USB and unknown buses have no column 6.
TEST_F(ItemTexts, DiskColumns) {
  const ColumnCase cases[] = {
      {"an IDE disk, secondary slave",
       {{QUERY_DISK_BUS_TYPE, 3}, {QUERY_DISK_ADAPTER, 0}, {QUERY_DISK_BUS, 1}, {QUERY_DISK_DEVICE, 1}},
       {{0, std::nullopt}, {5, "IDE"}, {6, "(0) Secondary Slave"}, {7, std::nullopt}}},
      {"an ATAPI disk, primary master", {{QUERY_DISK_BUS_TYPE, 2}}, {{5, "ATAPI"}, {6, "(0) Primary Master"}}},
      {"a USB disk", {{QUERY_DISK_BUS_TYPE, 7}, {QUERY_DISK_BUS, 1}}, {{5, "USB"}, {6, std::nullopt}}},
      {"a disk on an unknown bus", {}, {{5, "Unknown"}, {6, std::nullopt}}},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake_answers answers = c.answers;
    answers[QUERY_SECTOR_SIZE] = 512;
    answers[QUERY_DISK_LAST_SECTOR] = 2097151;
    fake_disk& d = m.local->add_disk(nextDisk++, answers);
    const auto item = disk(d.id);
    ASSERT_NE(item, nullptr);
    expectColumns(*item, c.columns);
    expectColumns(*item, {{1, "1 GB"}});
  }
}

TEST_F(ItemTexts, DiskNameModelAndDescription) {
  static const char16_t systemName[] = u"/dev/sdb";
  static const char model[] = "QEMU HARDDISK";
  // The texts are handed to the fake as pointers stored in engine words.
  m.plain->answers[QUERY_DISK_SYSTEM_NAME] = reinterpret_cast<engine_word>(systemName);
  m.plain->answers[QUERY_DISK_MODEL] = reinterpret_cast<engine_word>(model);
  const auto item = disk(1);
  expectColumns(*item, {{1, "10 MB"}, {2, "1"}, {3, "/dev/sdb"}, {4, "QEMU HARDDISK"}});
  EXPECT_EQ(name(item.get()), "Disk 1");
  // The description is the model followed by "Total size:" and the size.
  EXPECT_EQ(description(item.get()), "QEMU HARDDISK Total size:10 MB");

  // The size waits for the details.
  auto fresh = children(browser, nullptr);
  expectColumns(*fresh[0], {{1, std::nullopt}});
}

// A last sector of 0xFFFFFFFF gives a count of 0x100000000, which must not wrap back to 0. At 512
// bytes a sector that is 2 TiB, shown as "2 TB".
TEST_F(ItemTexts, ADiskOfTheLargestSizeCountsItsLastSector) {
  fake_disk& d = m.local->add_disk(nextDisk++, {{QUERY_SECTOR_SIZE, 512}, {QUERY_DISK_LAST_SECTOR, 0xFFFFFFFF}});
  const auto item = disk(d.id);
  EXPECT_EQ(item->getSectorCount(), 0x100000000ull);
  expectColumns(*item, {{1, "2 TB"}});
}

// Regions on 512-byte sectors: 2000 sectors is 1,024,000 bytes, shown as "0.977 MB"; 2000 sectors
// from 63 end at 2,062. Column 5 is the type in hex with a trailing h, with a 0 put before a
// leading letter: 0x0B gives "0Bh", 0xA5 gives "0A5h", 0x07 gives "7h". Column 7 joins Pri and Act
// or Hid, and a plain logical partition gives "". A letter of 0x7F gives no column 4.
TEST_F(ItemTexts, RegionColumns) {
  const ColumnCase cases[] = {
      {"a FAT32 primary partition, active, with a letter",
       partition(
           63, 2000, true, 'C',
           {{QUERY_PARTITION_TYPE, 0x0B}, {QUERY_FS_KIND, 6}, {QUERY_HOLDER_ACTIVE, 1}, {QUERY_PARTITION_NUMBER, 1}}),
       {{0, "FS: FAT32 Partition: 0xb (FAT32)"},
        {1, "FS: FAT32 Partition: 0xb (FAT32)"},
        {2, "FS: FAT32 Partition: 0xb (FAT32)"},
        {4, "C"},
        {5, "0Bh"},
        {6, "FAT32"},
        {7, "Pri,Act"},
        {8, "0.977 MB"},
        {9, std::nullopt},
        {10, std::nullopt},
        {11, std::nullopt},
        {12, std::nullopt},
        {13, "1"},
        {14, "63"},
        {15, "2,062"},
        {22, std::nullopt}}},
      {"a hidden NTFS primary partition",
       partition(63, 2000, true, 0x7F, {{QUERY_PARTITION_TYPE, 0x07}, {QUERY_FS_KIND, 4}, {QUERY_HIDDEN_STATE, 1}}),
       {{0, "FS: NTFS Partition: 0x7 (NTFS, HPFS)"},
        {4, std::nullopt},
        {5, "7h"},
        {6, "NTFS"},
        {7, "Pri,Hid"},
        {13, std::nullopt}}},
      {"a hidden logical partition of a type without a file system found",
       partition(63, 2000, false, 0x7F, {{QUERY_PARTITION_TYPE, 0xA5}, {QUERY_HIDDEN_STATE, 2}}),
       {{0, "0xa5 (FreeBSD, BSD/386)"}, {5, "0A5h"}, {6, "None"}, {7, "Hid"}}},
      {"a partition far up the disk",
       partition(3000000000u, 1000, false, 0x7F, {{QUERY_PARTITION_TYPE, 0x83}}),
       {{14, "3,000,000,000"}, {15, "3,000,000,999"}, {7, ""}}},
      {"a partition of the most sectors there are",
       partition(0, 0xFFFFFFFF, true, 0x7F, {{QUERY_PARTITION_TYPE, 0x83}}),
       {{8, "2 TB"}, {15, "4,294,967,294"}}},
      {"unallocated space",
       region(63, 2000, {{QUERY_IS_FREE, 1}}),
       {{0, "Unallocated"},
        {5, ""},
        {6, ""},
        {7, ""},
        {8, "0.977 MB"},
        {13, std::nullopt},
        {18, std::nullopt},
        {19, std::nullopt},
        {20, std::nullopt},
        {21, std::nullopt},
        {23, std::nullopt}}},
      {"the MBR", region(0, 1, {{QUERY_IS_ROOT_TABLE, 1}}), {{0, "MBR"}}},
      {"a region of a type without a name", region(63, 20, {{QUERY_PARTITION_TYPE, 0x0D}}), {{0, "Unknown(D)"}}},
  };
  // A fresh disk is made for each case, so every region is the first region of its own disk.
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto item = loadedRegion(c.answers);
    ASSERT_NE(item, nullptr);
    expectColumns(*item, c.columns);
  }
}

// Whatever the region's own answers, a disk with one of these overlay types gives an unsupported
// item named after the overlay.
TEST_F(ItemTexts, TheNameOfARegionOfADiskWithAnOverlay) {
  struct Case {
    engine_word overlay;
    const char* name;
  };
  const Case cases[] = {{0x42, "Dynamic Disk"}, {0x44, "Roxio GoBack"}, {0x54, "Ontrack DDO"}, {0x55, "EZ-BIOS"}};
  for (const Case& c : cases) {
    fake_disk& d = m.local->add_plain_disk(nextDisk++, c.overlay);
    d.add_holder(nextHolder++, region(63, 100, {{QUERY_IS_FREE, 1}}));
    const auto item = loaded(d.id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getKind(), FXZDaItem::KIND_UNSUPPORTED);
    expectColumns(*item, {{0, c.name}});
  }
}

TEST_F(ItemTexts, FreeSpaceFigures) {
  struct Case {
    engine_word free;
    std::optional<std::string> freeSpace, freePercent, usedSpace, usedPercent;
  };
  // 2000 sectors: 1000 KB, shown in MB, the unit of the total.
  const Case cases[] = {
      {500, "0.244 MB", "25", "0.732 MB", "75"},
      {1, "0 MB", "<1", "0.976 MB", "99"},
      {0, "0 MB", "<1", "0.977 MB", "100"},
      {2000, "0.977 MB", "100", "0 MB", "<1"},
      // A file system that reports more free than its partition holds
      // uses nothing.
      {4000, "1.953 MB", "200", "0 MB", "<1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    const auto item = loadedRegion(partition(63, 2000, true, 0x7F,
                                             {{QUERY_PARTITION_TYPE, 0x0B},
                                              {QUERY_FS_KIND, 6},
                                              {QUERY_FS_RECOGNIZED, 1},
                                              {QUERY_INFO_FREE_SECTORS, c.free}}));
    expectColumns(*item, {{9, c.freeSpace}, {10, c.freePercent}, {11, c.usedSpace}, {12, c.usedPercent}});
  }
}

// With no sectors there is nothing to take a percentage of. The end sector shows as the start, 63,
// rather than 62.
TEST_F(ItemTexts, APartitionOfNoSectorsHasNoPercentages) {
  const auto item = loadedRegion(partition(63, 0, true, 0x7F, {{QUERY_FS_KIND, 6}, {QUERY_FS_RECOGNIZED, 1}}));
  expectColumns(*item, {{10, std::nullopt}, {12, std::nullopt}, {15, "63"}});
}

// Columns 16 and 17 are the letters under schemes 2 and 3; columns 18 to 21 are the two
// device-name notations, recorded and now. A value that changed is shown as "recorded -> live",
// with "-" for a missing letter; an unchanged value is shown once. Without letters the letter
// columns are absent, and without numbers columns 18 and 20 give "" while 19 and 21 are absent.
TEST_F(ItemTexts, LettersAndDeviceNamesAsRecordedAndNow) {
  struct Case {
    const char* what;
    engine_word recorded2, live2, recorded3, live3;
    engine_word recordedNumber, liveNumber;  // under both numbering schemes
    std::optional<std::string> column16, column17, column18, column19, column20, column21;
  };
  const Case cases[] = {
      {"a letter that moves", 'D', 'E', 'D', 'D', 1, 1, "D -> E", "D", "d(0)p(1)", "d(0)p(1)", "sd?1", "sd?1"},
      {"a letter that goes", 'D', 0x7F, 0x7F, 'G', 1, 2, "D -> -", "- -> G", "d(0)p(1) -> d(0)p(2)", "d(0)p(2)",
       "sd?1 -> sd?2", "sd?2"},
      {"no letters, no numbers", 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, std::nullopt, std::nullopt, "", std::nullopt, "",
       std::nullopt},
      {"a number only now", 0x7F, 0x7F, 0x7F, 0x7F, 0, 5, std::nullopt, std::nullopt, "d(0)p(5)", "d(0)p(5)", "sd?5",
       "sd?5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_disk& d = m.local->add_plain_disk(nextDisk++);
    d.answers[QUERY_DISK_BIOS_KNOWN] = 1;
    d.answers[QUERY_DISK_BIOS_NUMBER] = 0x80;
    d.answers[QUERY_DISK_BUS_TYPE] = 1;
    fake_holder& h = d.add_holder(nextHolder++, partition(63, 100, true, 'Z'));
    // The hook answers only while h is current: the letter depends on the scheme set in the
    // engine's state and on whether recorded values are asked for. Returning false leaves every
    // other query to the fake's usual answers.
    m.engine.answer_hook = [&](uint32_t id, engine_word& out) {
      if (m.engine.current_holder() != &h) return false;
      const bool recorded = m.engine.state[QUERY_USE_RECORDED_VALUES] != 0;
      if (id == QUERY_LETTER) {
        switch (m.engine.state[QUERY_LETTER_SCHEME]) {
          case 2: out = recorded ? c.recorded2 : c.live2; return true;
          case 3: out = recorded ? c.recorded3 : c.live3; return true;
          default: return false;
        }
      }
      if (id == QUERY_SCHEME_NUMBER) {
        out = recorded ? c.recordedNumber : c.liveNumber;
        return true;
      }
      return false;
    };
    const auto item = loaded(d.id);
    // The hook refers to this iteration's h and c, so it must be removed before they go out of
    // scope.
    m.engine.answer_hook = nullptr;
    ASSERT_NE(item, nullptr);
    expectColumns(
        *item,
        {{16, c.column16}, {17, c.column17}, {18, c.column18}, {19, c.column19}, {20, c.column20}, {21, c.column21}});
    // The schemes and the recorded values are put back.
    EXPECT_EQ(m.engine.state.count(QUERY_LETTER_SCHEME) ? m.engine.state[QUERY_LETTER_SCHEME] : 0, 0u);
    EXPECT_EQ(m.engine.state.count(QUERY_USE_RECORDED_VALUES) ? m.engine.state[QUERY_USE_RECORDED_VALUES] : 0, 0u);
  }
}

// BIOS number 0x80 gives d(0) and 0x82 gives d(2); an unknown BIOS number gives "?". For ATA,
// channel and device choose the letter: channel 1, device 1 gives hdd, and the ATAPI primary
// master gives hda. A second adapter, a third channel or USB give "?". A number of 0 or 0xFFFF
// gives no name in either notation.
TEST_F(ItemTexts, DeviceNames) {
  struct Case {
    const char* what;
    fake_answers disk;
    engine_word number;
    const char* bootLoader;
    const char* linux;
  };
  const Case cases[] = {
      {"the first BIOS disk", {{QUERY_DISK_BIOS_KNOWN, 1}, {QUERY_DISK_BIOS_NUMBER, 0x80}}, 1, "d(0)p(1)", "sd?1"},
      {"a disk without BIOS number", {}, 1, "d(?)p(1)", "sd?1"},
      {"the secondary slave ATA disk",
       {{QUERY_DISK_BUS_TYPE, 3}, {QUERY_DISK_BUS, 1}, {QUERY_DISK_DEVICE, 1}},
       5,
       "d(?)p(5)",
       "hdd5"},
      {"the primary master ATAPI disk", {{QUERY_DISK_BUS_TYPE, 2}}, 2, "d(?)p(2)", "hda2"},
      {"an ATA disk on a second adapter", {{QUERY_DISK_BUS_TYPE, 3}, {QUERY_DISK_ADAPTER, 1}}, 5, "d(?)p(5)", "hd?5"},
      {"an ATA disk on a third channel", {{QUERY_DISK_BUS_TYPE, 3}, {QUERY_DISK_BUS, 2}}, 5, "d(?)p(5)", "hd?5"},
      {"a USB disk", {{QUERY_DISK_BUS_TYPE, 7}}, 5, "d(?)p(5)", "sd?5"},
      {"the third BIOS disk", {{QUERY_DISK_BIOS_KNOWN, 1}, {QUERY_DISK_BIOS_NUMBER, 0x82}}, 3, "d(2)p(3)", "sd?3"},
      {"no number", {{QUERY_DISK_BIOS_KNOWN, 1}}, 0, "", ""},
      {"the number of none", {{QUERY_DISK_BIOS_KNOWN, 1}}, 0xFFFF, "", ""},
  };
  // The static getters read whatever holder select made current, so the fake is told not to
  // require state frames here.
  m.engine.require_frames = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_disk& d = m.local->add_disk(nextDisk++, c.disk);
    fake_holder& h = d.add_holder(nextHolder++, {{QUERY_SCHEME_NUMBER, c.number}});
    m.engine.select(m.local, &d, &h);
    FXString out;
    FXZDaPartitionItem::getBootLoaderName(&out);
    EXPECT_EQ(utf8(out), c.bootLoader);
    FXZDaPartitionItem::getLinuxDeviceName(&out);
    EXPECT_EQ(utf8(out), c.linux);
  }
}

// A high word of 1 and a low word of 0 make 2^32 bytes, shown as "4 GB".
TEST_F(ItemTexts, WideFigure) {
  const auto item = loadedRegion(partition(63, 100, true, 0x7F, {{QUERY_INFO_WIDE_HIGH, 1}, {QUERY_INFO_WIDE_LOW, 0}}));
  expectColumns(*item, {{23, "4 GB"}});
}

// A name is the label with the letter ("SYSTEM (C:)"). Without a label it is the file-system name
// with the letter, and with neither it is "None". The free space enters the description only when
// the file system was recognized: 1000 free sectors give "0.488 MB".
TEST_F(ItemTexts, Names) {
  static const char16_t systemLabel[] = u"SYSTEM";
  struct Case {
    const char* what;
    fake_answers answers;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {"a volume with a label and a letter",
       partition(63, 2000, true, 'C',
                 {{QUERY_PARTITION_TYPE, 0x07},
                  {QUERY_FS_KIND, 4},
                  {QUERY_FS_RECOGNIZED, 1},
                  {QUERY_INFO_FREE_SECTORS, 1000},
                  {QUERY_VOLUME_LABEL, reinterpret_cast<engine_word>(systemLabel)}}),
       "SYSTEM (C:)", "FS: NTFS Partition: 0x7 (NTFS, HPFS) Free space:0.488 MB Total size:0.977 MB"},
      {"a partition with a letter only",
       partition(63, 2000, false, 'D', {{QUERY_PARTITION_TYPE, 0x07}, {QUERY_FS_KIND, 4}}), "NTFS (D:)",
       "FS: NTFS Partition: 0x7 (NTFS, HPFS) Total size:0.977 MB"},
      {"a partition without a file system", partition(63, 2000, false, 0x7F, {{QUERY_PARTITION_TYPE, 0x83}}), "None",
       "0x83 (Linux native) Total size:0.977 MB"},
      {"unallocated space", region(63, 2000, {{QUERY_IS_FREE, 1}}), "Unallocated", "Unallocated Total size:0.977 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto item = loadedRegion(c.answers);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(name(item.get()), c.name);
    EXPECT_EQ(description(item.get()), c.description);
  }
}

// Types not in the table are named "Unknown(" plus the hex value ")", and their code text is only
// the lowercase hex value without a leading zero.
TEST(DiskTexts, PartitionTypes) {
  struct Case {
    FXuchar type;
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {0x07, "NTFS, HPFS", "0x7 (NTFS, HPFS)"},
      {0x0C, "FAT32 LBA", "0xc (FAT32 LBA)"},
      {0x0D, "Unknown(D)", "0xd"},
      {0x1A, "Unknown(1A)", "0x1a"},
      {0x00, "Unused", "0x0 (Unused)"},
  };
  for (const Case& c : cases) {
    FXString out;
    FXZDaBrowser::getPartitionTypeText(&out, c.type);
    EXPECT_EQ(utf8(out), c.text);
    FXZDaBrowser::getPartitionTypeCodeText(&out, c.type);
    EXPECT_EQ(utf8(out), c.code);
  }
}

// With a file system found, the text is "FS:" with the kind's name, then "Partition:" with the
// type's code text. Kind 9 lies outside the kind table and is named "Unknown". Kind 0 leaves only
// the code text.
TEST(DiskTexts, FileSystems) {
  struct Case {
    FXuchar type;
    FXint kind;
    const char* text;
  };
  // No type implies a file system in the engine's table, so a file
  // system found always shows beside the type.
  const Case cases[] = {
      {0x0B, 6, "FS: FAT32 Partition: 0xb (FAT32)"},
      {0x0C, 6, "FS: FAT32 Partition: 0xc (FAT32 LBA)"},
      {0x83, 2, "FS: Ext3 Partition: 0x83 (Linux native)"},
      {0x82, 7, "FS: Linux Swap Partition: 0x82 (Linux swap, Solaris)"},
      {0x0D, 5, "FS: FAT16 Partition: 0xd"},
      {0x0B, 9, "FS: Unknown Partition: 0xb (FAT32)"},
      {0x07, 0, "0x7 (NTFS, HPFS)"},
      {0x0D, 0, "0xd"},
  };
  for (const Case& c : cases) {
    FXString out;
    FXZDaBrowser::getFileSystemText(&out, c.type, c.kind);
    EXPECT_EQ(utf8(out), c.text) << "type " << int(c.type) << ", kind " << c.kind;
  }
}

TEST(DiskTexts, FileSystemKindsAndBusTypes) {
  // Kinds 0 to 8, in the order getFileSystemKindText numbers them.
  const char* kinds[] = {"None", "ReiserFS", "Ext3", "Ext2", "NTFS", "FAT16", "FAT32", "Linux Swap", "Unknown"};
  for (FXint k = 0; k < 9; ++k) {
    FXString out;
    FXZDaBrowser::getFileSystemKindText(&out, k);
    EXPECT_EQ(utf8(out), kinds[k]) << k;
  }
  // Index 9 lies beyond the table's last bus, RAID, and must give "Unknown" like index 0.
  const char* buses[] = {"Unknown", "SCSI",          "ATAPI", "IDE",  "1394 (FireWire)",
                         "SSA",     "Fibre Channel", "USB",   "RAID", "Unknown"};
  for (FXint b = 0; b < 10; ++b) {
    FXString out;
    FXZDaBrowser::getBusTypeText(&out, b);
    EXPECT_EQ(utf8(out), buses[b]) << b;
  }
}

// FAT kinds decode the label through the OEM code page taken from QV_OEM_CODEPAGE; NTFS reads
// UTF-16; padding with zeros or trailing blanks is dropped. Kinds 1 and 0 give no label at all.
TEST(DiskTexts, FileSystemLabels) {
  struct Case {
    const char* what;
    FXint kind;
    std::string bytes;
    const char* oemCodePage;
    const char* text;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"FAT in code page 850", 6,
       "M\x9A"
       "LLER     "s,
       "850", "M\xC3\x9CLLER"},
      {"FAT in code page 866", 5, "\x84\x88\x91\x8A        "s, "866", "\xD0\x94\xD0\x98\xD0\xA1\xD0\x9A"},
      {"FAT padded with zeros", 6, "DATA\0\0\0\0\0\0\0"s, "437", "DATA"},
      {"NTFS in UTF-16", 4, "D\0a\0t\0a\0 \0 \0"s + std::string(52, '\0'), "437", "Data"},
      {"ext, trailing blanks", 2, "home   \0\0\0\0\0\0\0\0\0"s, "437", "home"},
      {"a kind without labels", 1, std::string(16, 'x'), "437", ""},
      {"no file system", 0, std::string(64, 'x'), "437", ""},
  };
  // The variable is saved so that it can be restored, or unset again, after the cases have changed
  // it.
  const char* saved = std::getenv("QV_OEM_CODEPAGE");
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::setenv("QV_OEM_CODEPAGE", c.oemCodePage, 1);
    std::string bytes = c.bytes;
    // Every label is given as a 64-byte buffer padded with zeros, the same size as the holder's
    // label in the last test.
    bytes.resize(64, '\0');
    EXPECT_EQ(utf8(fxFileSystemLabelText(reinterpret_cast<const unsigned char*>(bytes.data()), c.kind)), c.text);
  }
  if (before)
    ::setenv("QV_OEM_CODEPAGE", before->c_str(), 1);
  else
    ::unsetenv("QV_OEM_CODEPAGE");
  // A null buffer gives an empty label.
  EXPECT_TRUE(fxFileSystemLabelText(nullptr, 6).isEmpty());
}

// The label comes from the holder's label answer: FAT kind 6 with trailing blanks gives "BOOT" in
// column 3.
TEST_F(ItemTexts, TheFileSystemLabelIsReadFromTheHolder) {
  unsigned char label[64] = {'B', 'O', 'O', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  const auto item = loadedRegion(
      partition(63, 100, true, 0x7F, {{QUERY_FS_KIND, 6}, {QUERY_INFO_LABEL, reinterpret_cast<engine_word>(label)}}));
  expectColumns(*item, {{3, "BOOT"}});
}

}  // namespace
