// The "SWITCHER" settings section: what a closing window writes, and what
// the next one takes up from it, which is nothing but exact view names and
// converter names.
#include "editor/app/switcher_settings.h"

#include <fx.h>
#include <gtest/gtest.h>

#include <string>

#include "editor/app/view_kinds.h"
#include "editor/dialogs/qv_encodings.h"

TEST(SwitcherSettings, TheRangeCursorViewAndEncodingAreWritten) {
  FX::FXSettings settings;
  switcher_layout layout;
  layout.diskNumber = 2;
  layout.firstSector = 63;
  layout.sectorCount = 938;
  layout.sector = 100;
  layout.offset = 5;
  layout.viewIndex = VIEW_NTFS_BOOT;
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
  const char* names[] = {"Hex", "PartTable", "Fat16Boot", "Fat32Boot", "Fs32Info", "NtfsBoot", "FatDir"};
  for (int index = 0; index < qv_view_count; ++index) {
    FX::FXSettings settings;
    switcher_layout layout;
    layout.viewIndex = index;
    qv_writeSwitcherLayout(settings, switcher_section, layout);
    EXPECT_STREQ(settings.readStringEntry(switcher_section, "View", ""), names[index]);
    EXPECT_EQ(qv_readSwitcherChoices(settings, switcher_section).viewIndex, index);
  }
}

TEST(SwitcherSettings, NoViewOrEncodingOutsideTheTablesIsWritten) {
  FX::FXSettings settings;
  settings.writeStringEntry(switcher_section, "View", "Fat32Boot");
  settings.writeStringEntry(switcher_section, "Encoding", "cp866");
  switcher_layout layout;
  layout.viewIndex = qv_view_count;
  layout.encodingIndex = -1;
  qv_writeSwitcherLayout(settings, switcher_section, layout);
  // The values stored before stay.
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "View", ""), "Fat32Boot");
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "Encoding", ""), "cp866");
  layout.encodingIndex = qv_encodingCount();
  qv_writeSwitcherLayout(settings, switcher_section, layout);
  EXPECT_STREQ(settings.readStringEntry(switcher_section, "Encoding", ""), "cp866");
}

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
    if (c.charset)
      EXPECT_STREQ(qv_charsetName(chosen.encodingIndex), c.charset);
    else
      EXPECT_EQ(chosen.encodingIndex, -1);
  }
  FX::FXSettings empty;
  const switcher_choices none = qv_readSwitcherChoices(empty, switcher_section);
  EXPECT_EQ(none.viewIndex, -1);
  EXPECT_EQ(none.encodingIndex, -1);
}
