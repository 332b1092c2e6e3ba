// The "SWITCHER" settings section: what a closing window writes, and what
// the next one takes up from it, which is nothing but exact view names and
// converter names.
#include "editor/app/switcher_settings.h"

#include "editor/app/view_kinds.h"
#include "editor/core/qv_encodings.h"

#include <functional>
#include <string>
#include <utility>

#include <fx.h>
#include <gtest/gtest.h>

// Each layout field must come back from its own key, so a swapped key shows up here: diskNumber
// under DiskNum, sectorCount under SectorsCnt and offset under Pos. View and encoding are stored
// as names, not as indexes.
TEST(SwitcherSettings, TheRangeCursorViewAndEncodingAreWritten) {
  FX::FXSettings settings;
  switcher_layout layout;
  layout.diskNumber = 2;
  layout.firstSector = 63;
  layout.sectorCount = 938;
  layout.sector = 100;
  layout.offset = 5;
  layout.viewIndex = VIEW_NTFS_BOOT;
  // A negative index means the charset table has no such name. The next tests show that such an
  // index writes no Encoding entry, so the assertion stops the test before it can check a value
  // that was never stored.
  layout.encodingIndex = qv_findCharsetByName("koi8-r");
  ASSERT_GE(layout.encodingIndex, 0);
  qv_writeSwitcherLayout(settings, switcher_section, layout);

  EXPECT_EQ(settings.readUnsignedEntry(switcher_section, "DiskNum", 0), 2u);
  EXPECT_EQ(settings.readUnsignedEntry(switcher_section, "FirstSector", 0), 63u);
  EXPECT_EQ(settings.readUnsignedEntry(switcher_section, "SectorsCnt", 0), 938u);
  EXPECT_EQ(settings.readUnsignedEntry(switcher_section, "Sector", 0), 100u);
  EXPECT_EQ(settings.readUnsignedEntry(switcher_section, "Pos", 0), 5u);
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "View", ""), "NtfsBoot");
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "Encoding", ""), "koi8-r");
}

TEST(SwitcherSettings, EveryViewHasItsSettingsName) {
  // The names stand in the order of the view indexes, so names[index] is the settings name of view
  // index.
  const char* names[] = {"Hex", "PartTable", "Fat16Boot", "Fat32Boot", "Fs32Info", "NtfsBoot", "FatDir"};
  for (int index = 0; index < qv_view_count; ++index) {
    // Fresh settings for each view, so a name written for an earlier view cannot make a later
    // check pass.
    FX::FXSettings settings;
    switcher_layout layout;
    layout.viewIndex = index;
    qv_writeSwitcherLayout(settings, switcher_section, layout);
    EXPECT_STREQ(settings.readStringEntry(switcher_section, "View", ""), names[index]);
    // Writing and then reading back must give the same index: the name round-trips both ways.
    EXPECT_EQ(qv_readSwitcherChoices(settings, switcher_section).viewIndex, index);
  }
}

// Both sides of each table are tried: a view index equal to qv_view_count, an encoding index of
// -1, and then one equal to qv_encodingCount().
TEST(SwitcherSettings, NoViewOrEncodingOutsideTheTablesIsWritten) {
  FX::FXSettings settings;
  // Names are stored first so that an entry the write leaves alone can be told from one it
  // overwrote.
  settings.writeStringEntry(switcher_section, "View", "Fat32Boot");
  settings.writeStringEntry(switcher_section, "Encoding", "cp866");
  switcher_layout layout;
  layout.viewIndex = qv_view_count;
  layout.encodingIndex = -1;
  qv_writeSwitcherLayout(settings, switcher_section, layout);
  // The values stored before stay.
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "View", ""), "Fat32Boot");
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "Encoding", ""), "cp866");
  // The encoding count is one past the last valid index, the upper edge of the table.
  layout.encodingIndex = qv_encodingCount();
  qv_writeSwitcherLayout(settings, switcher_section, layout);
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "Encoding", ""), "cp866");
}

// Matching is exact: case, trailing spaces, prefixes and the names shown to the user are all
// refused, and each of these reads as -1.
TEST(SwitcherSettings, OnlyExactNamesAreTakenUp) {
  struct stored {
    const char* view;
    const char* encoding;
    int viewIndex;
    const char* charset;  // null: none taken up
  };
  const stored cases[] = {
      {"PartTable", "cp437", VIEW_PARTITION_TABLE, "cp437"},
      {"FatDir", "utf-16", VIEW_FAT_FOLDER, "utf-16"},
      {"parttable", "CP437", -1, nullptr},
      {"Hex ", "cp437 ", -1, nullptr},
      {"", "", -1, nullptr},
      {"Fat16", "cp43", -1, nullptr},
      {"Partition table", "Cyrillic (KOI8-R)", -1, nullptr},  // shown names are not settings names
  };
  for (const stored& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " / " + c.encoding);
    FX::FXSettings settings;
    settings.writeStringEntry(switcher_section, "View", c.view);
    settings.writeStringEntry(switcher_section, "Encoding", c.encoding);
    const switcher_choices chosen = qv_readSwitcherChoices(settings, switcher_section);
    EXPECT_EQ(chosen.viewIndex, c.viewIndex);
    // The charset is compared by name rather than by index, so the check does not depend on the
    // order of the table.
    if (c.charset)
      EXPECT_STREQ(qv_charsetName(chosen.encodingIndex), c.charset);
    else
      EXPECT_EQ(chosen.encodingIndex, -1);
  }
  // Settings with nothing stored give -1 for both, the same as an unknown name.
  FX::FXSettings empty;
  const switcher_choices none = qv_readSwitcherChoices(empty, switcher_section);
  EXPECT_EQ(none.viewIndex, -1);
  EXPECT_EQ(none.encodingIndex, -1);
}

// The range of the last closed window reopens only on the disk it was
// written for, inside that disk, with the cursor inside the range.
TEST(SwitcherSession, ReopensOnlyTheSameDiskAndARangeInsideIt) {
  // The disk is known by its last sector and its signature; the sector size bounds the offset
  // inside a sector.
  const session_disk disk{/*lastSector*/ 163839, /*sectorSize*/ 512, /*signature*/ 0x1234ABCD};
  switcher_session stored;
  stored.diskNumber = 2;
  stored.firstSector = 63;
  stored.sectorCount = 938;
  stored.sector = 100;
  stored.offset = 5;
  // diskKnown marks that the disk's identity was stored along with the range; without it no
  // session fits.
  stored.diskKnown = true;
  stored.diskLastSector = disk.lastSector;
  stored.diskSignature = disk.signature;
  // The base session must fit, so any case that does not fit fails only because of its own change.
  ASSERT_TRUE(qv_sessionFits(stored, disk));

  struct fit_case {
    const char* name;
    std::function<void(switcher_session&, session_disk&)> change;
    bool fits;
  };
  const fit_case cases[] = {
      {"AnotherDiskOfTheSameSize", [](switcher_session&, session_disk& d) { d.signature = 0x1234ABCE; }, false},
      {"AnotherDiskWithTheSameSignature", [](switcher_session&, session_disk& d) { d.lastSector += 1; }, false},
      {"WrittenWithoutTheDisk", [](switcher_session& s, session_disk&) { s.diskKnown = false; }, false},
      {"ARangeUpToTheLastSector",
       [](switcher_session& s, session_disk& d) {
         // The range 163740..163839 ends exactly on the disk's last sector; 101 sectors would end
         // at 163840, one sector past it.
         s.firstSector = 163839 - 99;
         s.sectorCount = 100;
         s.sector = 163839;
       },
       true},
      {"OneSectorPastTheEnd",
       [](switcher_session& s, session_disk&) {
         s.firstSector = 163839 - 99;
         s.sectorCount = 101;
         s.sector = 163839;
       },
       false},
      {"FirstSectorPastTheEnd", [](switcher_session& s, session_disk&) { s.firstSector = 163840; }, false},
      {"NoSectors", [](switcher_session& s, session_disk&) { s.sectorCount = 0; }, false},
      {"CursorBeforeTheRange", [](switcher_session& s, session_disk&) { s.sector = 62; }, false},
      {"CursorAfterTheRange", [](switcher_session& s, session_disk&) { s.sector = 63 + 938; }, false},
      {"CursorOnTheRangesLastSector", [](switcher_session& s, session_disk&) { s.sector = 63 + 937; }, true},
      {"OffsetOfTheSectorSize", [](switcher_session& s, session_disk&) { s.offset = 512; }, false},
      {"LastOffset", [](switcher_session& s, session_disk&) { s.offset = 511; }, true},
      // A count that a 32-bit end would wrap to a small number.
      {"CountWrappingA32BitEnd",
       [](switcher_session& s, session_disk& d) {
         // All four are set to 0xFFFFFFFF so the disk's identity still matches and only the range
         // decides. 0xFFFFFF00 + 0x200 is 0x100000100, which a 32-bit end would wrap to 0x100 and
         // so seem to lie inside the disk.
         d.lastSector = d.signature = s.diskLastSector = s.diskSignature = 0xFFFFFFFF;
         s.firstSector = 0xFFFFFF00;
         s.sectorCount = 0x200;
         s.sector = 0xFFFFFF10;
       },
       false},
      {"ARangeEndingAtTheLargestSector",
       [](switcher_session& s, session_disk& d) {
         // 0xFFFFFF00 + 0x100 is exactly 2^32, so the last sector is 0xFFFFFFFF, the disk's own
         // last sector; in 32 bits the end would be 0.
         d.lastSector = s.diskLastSector = 0xFFFFFFFF;
         s.firstSector = 0xFFFFFF00;
         s.sectorCount = 0x100;
         s.sector = 0xFFFFFFFF;
       },
       true},
  };
  for (const fit_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes copies, so no change carries over to the next case.
    switcher_session s = stored;
    session_disk d = disk;
    c.change(s, d);
    EXPECT_EQ(qv_sessionFits(s, d), c.fits);
  }
}

TEST(SwitcherSession, DiskNumbersCountFromOne) {
  switcher_session s;
  // With three disks, only numbers 1 to 3 exist; 0, 4 and the largest uint32_t are refused.
  const std::pair<uint32_t, bool> cases[] = {{0, false}, {1, true}, {3, true}, {4, false}, {0xFFFFFFFF, false}};
  for (const auto& [number, exists] : cases) {
    s.diskNumber = number;
    EXPECT_EQ(qv_sessionDiskExists(s, 3), exists) << number;
  }
}

TEST(SwitcherSession, ReadsWhatAClosingWindowWrote) {
  FX::FXSettings settings;
  // With nothing stored, the session read back must not fit the disk described here.
  EXPECT_FALSE(qv_sessionFits(qv_readSwitcherSession(settings, switcher_section), session_disk{163839, 512, 0}))
      << "nothing stored";
  switcher_layout layout;
  layout.diskNumber = 2;
  layout.firstSector = 63;
  layout.sectorCount = 938;
  layout.sector = 100;
  layout.offset = 5;
  // The layout carries the disk's identity, so the session read back is marked as written with its
  // disk.
  layout.diskLastSector = 163839;
  layout.diskSignature = 0x89ABCDEF;
  qv_writeSwitcherLayout(settings, switcher_section, layout);

  const switcher_session s = qv_readSwitcherSession(settings, switcher_section);
  EXPECT_EQ(s.diskNumber, 2u);
  EXPECT_EQ(s.firstSector, 63u);
  EXPECT_EQ(s.sectorCount, 938u);
  EXPECT_EQ(s.sector, 100u);
  EXPECT_EQ(s.offset, 5u);
  // diskKnown is never stored directly by the test; it comes from the identity written with the
  // layout.
  EXPECT_TRUE(s.diskKnown);
  EXPECT_EQ(s.diskLastSector, 163839u);
  EXPECT_EQ(s.diskSignature, 0x89ABCDEFu);
}
