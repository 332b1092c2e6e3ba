// The structure forms over images the real tools made: every value the
// forms show equals what the tools print about the same file system or
// table (mkfs.fat's boot sectors against minfo and fsck.fat -v, mkntfs's
// against ntfsinfo and blkid, an sfdisk table against sfdisk -J), the
// labels stand in front of their fields, the boot manager's fields refresh
// the checksum the record should hold, and the partition-table form opens
// with the focus on the first entry's type.
#include "common/little_endian.h"
#include "editor/core/boot_sector_layout.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/form_host.h"
#include "editor/views/field_link.h"
#include "editor/views/field_values.h"
#include "editor/views/form_views.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_partition_type.h"
#include "editor/views/qv_field_group.h"
#include "editor/views/qv_jump_button.h"
#include "editor/views/qv_number.h"
#include "editor/views/qv_partition_table_form.h"
#include "engine/ptable/mbr.h"
#include "engine/ptable/partition_types.h"
#include "engine/support/sfdisk_images.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXComboBox.h"
#include "platform/resources/message_catalog.h"
#include "platform/support/gui_harness.h"

#include <cstdio>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

constexpr uint32_t S = 512;

// "0%I64Xh" as the tools' numbers are expected in the forms.
std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0%llXh", static_cast<unsigned long long>(value));
  return text;
}

std::string label(FXuint id) { return FXNarrowBuffer(catalogString(id)).text(); }

// "key: value" and "key=value" lines of minfo, the value without quotes.
std::map<std::string, std::string> minfoValues(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  std::string line;
  const std::regex pair(R"re(^([^:=]+?)\s*[:=]\s*"?(.*?)"?$)re");
  for (std::smatch m; std::getline(lines, line);)
    if (std::regex_match(line, m, pair)) values.emplace(m[1].str(), m[2].str());
  return values;
}

// The leading number of a tool's value ("4 sectors", "0xf8"), as text.
std::string number(const std::string& value) {
  return std::to_string(std::stoull(value, nullptr, value.rfind("0x", 0) == 0 ? 16 : 10));
}

std::string hexOf(const std::string& value) { return hex(std::stoull(value, nullptr, 16)); }

// A line of fsck.fat -v matching the pattern; its first group.
std::string fsckValue(const std::string& out, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(out, m, std::regex(pattern)) ? m[1].str() : "(no match: " + pattern + ")";
}

struct shown {
  uint32_t offset;
  std::string text;
  FXuint label;  // 0: a field of a row whose label stands before another one
};

void expectShown(const form_host& form, const std::vector<shown>& fields) {
  for (const shown& f : fields) {
    EXPECT_EQ(form.text(f.offset), f.text) << "offset " << f.offset;
    if (f.label && form.field(f.offset)) {
      EXPECT_EQ(form_host::labelOf(form.field(f.offset)), label(f.label)) << f.offset;
    }
  }
}

// What minfo says of a FAT boot sector's parameter block, extended block
// (at `extended`) and signature, with the labels in front of them: the
// three rows whose labels the FAT16 and FAT32 forms word differently take
// theirs from the arguments.
std::vector<shown> minfoBootSector(std::map<std::string, std::string>& info, uint32_t extended, FXuint reservedLabel,
                                   FXuint rootLabel, FXuint fatSizeLabel) {
  const std::string serial = info["serial number"];
  return {
      {boot_oem_id, info["banner"], 997},
      {boot_sector_size, number(info["sector size"]), 1335},
      {boot_cluster_sectors, number(info["cluster size"]), 1330},
      {boot_reserved_sectors, number(info["reserved (boot) sectors"]), reservedLabel},
      {boot_fat_count, info["fats"], 441},
      {boot_root_entries, info["max available root directory slots"], rootLabel},
      {boot_total_sectors, number(info["small size"]), 1457},
      {boot_media, hexOf(info["media descriptor byte"]), 896},
      {boot_fat_size, info["sectors per fat"], fatSizeLabel},
      {boot_track_sectors, info["sectors per track"], 1331},
      {boot_heads, info["heads"], 987},
      {boot_hidden_sectors, info["hidden sectors"], 752},
      {boot_big_total_sectors, number(info["big size"]), 36},
      {extended + extended_drive, hexOf(info["physical drive id"]), 745},
      {extended + extended_reserved, hexOf(info["reserved"]), 1292},
      {extended + extended_sign, hexOf(info["dos4"]), 435},
      {extended + extended_serial + 2, hexOf(serial.substr(0, 4)), 1342},
      {extended + extended_serial, hexOf(serial.substr(4)), 0},
      {extended + extended_label, info["disk label"], 1560},
      {extended + extended_fs_name, info["disk type"], 506},
      {boot_signature, "0AA55h", 40},
  };
}

// A 40 MiB FAT file system (its sector count in the big total) that
// mkfs.fat made with a fixed serial number, label and hidden sectors, and
// what minfo and fsck.fat -v say of it.
struct fat_image {
  static constexpr uint32_t sectors = 40 << 11;

  fat_image(const std::string& bits, const std::string& serial, const std::string& label, const std::string& hidden)
      : drives({"fat.img"}, uint64_t(sectors) * S, [&](const tool_temp_dir& dir) {
          ASSERT_EQ(run_tool({"mkfs.fat", "-F", bits, "-i", serial, "-n", label, "-h", hidden, dir.file("fat.img")})
                        .exit_code,
                    0);
        }) {
    const std::string img = drives.path("fat.img");
    info = minfoValues(run_tool({"minfo", "-i", img, "::"}).out);
    const tool_result checked = run_tool({"fsck.fat", "-v", "-n", img});
    EXPECT_EQ(checked.exit_code, 0) << checked.out;
    fsck = checked.out;
  }

  image_drives drives;
  std::map<std::string, std::string> info;
  std::string fsck;
};

TEST(StructureForms, Fat16BootSectorAsMinfoAndFsckSeeIt) {
  GUI_APP(app, Screen::Depth24);
  fat_image image("16", "1234ABCD", "MY LABEL", "63");
  auto& info = image.info;
  const std::string& fsck = image.fsck;
  form_host form(app, QV_FORM_FAT16_BOOT, image.drives.disk(1), 0, fat_image::sectors, 0, 0);
  expectShown(form, minfoBootSector(info, fat16_extended, 1297, 1303, 443));
  // fsck.fat reads the same sector.
  EXPECT_EQ(form.text(boot_oem_id), fsckValue(fsck, "System ID \"(.*)\""));
  EXPECT_EQ(form.text(boot_sector_size), fsckValue(fsck, R"((\d+) bytes per logical sector)"));
  EXPECT_EQ(form.text(boot_reserved_sectors), fsckValue(fsck, R"((\d+) reserved sectors)"));
  EXPECT_EQ(form.text(boot_fat_count), fsckValue(fsck, R"((\d+) FATs, 16 bit entries)"));
  EXPECT_EQ(form.text(boot_fat_size), fsckValue(fsck, R"(\(= (\d+) sectors\))"));
  EXPECT_EQ(form.text(boot_root_entries), fsckValue(fsck, R"((\d+) root directory entries)"));
  EXPECT_EQ(form.text(boot_track_sectors), fsckValue(fsck, R"((\d+) sectors/track)"));
  EXPECT_EQ(form.text(boot_heads), fsckValue(fsck, R"((\d+) heads)"));
  EXPECT_EQ(form.text(boot_hidden_sectors), fsckValue(fsck, R"((\d+) hidden sectors)"));
  EXPECT_EQ(form.text(boot_big_total_sectors), fsckValue(fsck, R"((\d+) sectors total)"));
  form.keepScreenshot("fat16_boot_24.png");
}

TEST(StructureForms, Fat32BootAndInformationSectorsAsMinfoAndFsckSeeThem) {
  GUI_APP(app, Screen::Depth24);
  fat_image image("32", "89ABCDEF", "THIRTYTWO", "2048");
  auto& info = image.info;
  const std::string& fsck = image.fsck;
  const uint32_t version = uint32_t(std::stoul(info["FS version"], nullptr, 16));
  const uint32_t flags = uint32_t(std::stoul(info["Extended flags"], nullptr, 16));
  {
    form_host form(app, QV_FORM_FAT32_BOOT, image.drives.disk(1), 0, fat_image::sectors, 0, 0);
    // "Reserved sectors:", "Root folder items (0):", "FAT16 size (0):".
    expectShown(form, minfoBootSector(info, fat32_extended, 1295, 1305, 438));
    expectShown(form, {
                          {fat32_fat_size, info["Big fatlen"], 443},
                          {fat32_flags, std::to_string(flags & 0xFF), 9},
                          {fat32_version_major, std::to_string(version >> 8), 510},
                          {fat32_version_minor, std::to_string(version & 0xFF), 0},
                          {fat32_reserved_flags, hex(flags >> 8), 1292},
                          {fat32_root_cluster, info["rootCluster"], 484},
                          {fat32_info_sector, info["infoSector location"], 479},
                          {fat32_backup_sector, info["backup boot sector"], 31},
                      });
    EXPECT_EQ(form.text(fat32_fat_size), fsckValue(fsck, R"(\(= (\d+) sectors\))"));
    EXPECT_EQ(form.text(boot_hidden_sectors), fsckValue(fsck, R"((\d+) hidden sectors)"));
    EXPECT_EQ(form.text(fat32_root_cluster), fsckValue(fsck, R"(Root directory start at cluster (\d+))"));
    // The version shows as 0, ".", 0; typing 1 into its first field
    // changes the major byte, at 43.
    field_link* major = form.field(fat32_version_major);
    ASSERT_NE(major, nullptr);
    EXPECT_EQ(form_host::labelOf(major), label(510));
    FX::FXWindow* dot = major->getWidget()->getNext();
    ASSERT_NE(dynamic_cast<FX::FXLabel*>(dot), nullptr);
    EXPECT_EQ(std::string(static_cast<FX::FXLabel*>(dot)->getText().text()), ".");
    form.type(major, "1");
    form.form->commitEdits();
    EXPECT_EQ(form.buffer()->data()[fat32_version_major], 1);
    EXPECT_EQ(form.buffer()->data()[fat32_version_minor], version & 0xFF);
    EXPECT_EQ(form.buffer()->undoCount(), 1u);
    form.keepScreenshot("fat32_boot_24.png");
  }
  const uint32_t infoSector = uint32_t(std::stoul(info["infoSector location"]));
  form_host form(app, QV_FORM_FAT32_FSINFO, image.drives.disk(1), 0, fat_image::sectors, infoSector, 0);
  expectShown(form, {
                        {fsinfo_lead_sign, hexOf(info["signature"]), 503},
                        {fsinfo_struct_sign, "061417272h", 504},
                        {fsinfo_free_clusters, info["free clusters"], 496},
                        {fsinfo_next_free, info["last allocated cluster"], 982},
                        {boot_signature, "0AA55h", 40},
                    });
  form.keepScreenshot("fat32_fsinfo_24.png");
}

// "Key: value" lines of ntfsinfo -m.
std::map<std::string, std::string> ntfsinfoValues(const std::string& out) {
  std::map<std::string, std::string> values;
  std::istringstream lines(out);
  std::string line;
  const std::regex pair(R"(^\s+([^:]+):\s*(.*?)\s*$)");
  for (std::smatch m; std::getline(lines, line);)
    if (std::regex_match(line, m, pair)) values.emplace(m[1].str(), m[2].str());
  return values;
}

// A size field of the NTFS boot sector: clusters, or 2^-n bytes when its
// low byte is negative.
uint64_t ntfsSize(const std::string& text, uint64_t clusterBytes) {
  const auto low = int8_t(std::stoul(text.substr(0, text.size() - 1), nullptr, 16) & 0xFF);
  return low < 0 ? uint64_t(1) << -low : uint64_t(low) * clusterBytes;
}

TEST(StructureForms, NtfsBootSectorAsNtfsinfoAndBlkidSeeIt) {
  GUI_APP(app, Screen::Depth24);
  const uint32_t sectors = 16 << 11;
  image_drives drives({"ntfs.img"}, uint64_t(sectors) * S, [](const tool_temp_dir& dir) {
    ASSERT_EQ(run_tool({"mkntfs", "-F", "-q", "-f", "-s", "512", "-c", "4096", "-H", "255", "-S", "63", "-p", "2048",
                        "-L", "NTVOL", dir.file("ntfs.img")})
                  .exit_code,
              0);
  });
  const std::string img = drives.path("ntfs.img");
  auto info = ntfsinfoValues(run_tool({"ntfsinfo", "-m", "-f", img}).out);
  const tool_result blkid = run_tool({"blkid", "-p", "-o", "value", "-s", "UUID", img});
  ASSERT_EQ(blkid.exit_code, 0);
  const std::string uuid = blkid.out.substr(0, 16);
  ASSERT_EQ(uuid.size(), 16u) << blkid.out;
  const uint64_t sectorBytes = std::stoull(info["Sector Size"]);
  const uint64_t clusterBytes = std::stoull(info["Cluster Size"]);

  form_host form(app, QV_FORM_NTFS_BOOT, drives.disk(1), 0, sectors, 0, 0);
  expectShown(form, {
                        {boot_oem_id, "NTFS    ", 506},
                        {boot_sector_size, std::to_string(sectorBytes), 1335},
                        {boot_cluster_sectors, std::to_string(clusterBytes / sectorBytes), 1330},
                        {boot_reserved_sectors, "0", 1296},
                        {boot_fat_count, "0", 442},
                        {boot_root_entries, "0", 1304},
                        {boot_total_sectors, "0", 37},
                        {boot_fat_size, "0", 444},
                        {boot_track_sectors, "63", 1331},
                        {boot_heads, "255", 987},
                        {boot_hidden_sectors, "2048", 752},
                        {boot_big_total_sectors, "0", 37},
                        {ntfs_mft_cluster, info["LCN of Data Attribute for FILE_MFT"], 926},
                        {ntfs_mirror_cluster, info["LCN of Data Attribute for File_MFTMirr"], 925},
                        {ntfs_serial + 6, hexOf(uuid.substr(0, 4)), 1342},
                        {ntfs_serial + 4, hexOf(uuid.substr(4, 4)), 0},
                        {ntfs_serial + 2, hexOf(uuid.substr(8, 4)), 0},
                        {ntfs_serial, hexOf(uuid.substr(12, 4)), 0},
                        {boot_signature, "0AA55h", 40},
                    });
  // The volume's size in clusters, and the sizes of a record and of an
  // index buffer, as ntfsinfo counts them.
  EXPECT_EQ(std::stoull(form.text(ntfs_total_sectors)) * sectorBytes / clusterBytes,
            std::stoull(info["Volume Size in Clusters"]));
  EXPECT_EQ(ntfsSize(form.text(ntfs_record_size), clusterBytes), std::stoull(info["MFT Record Size"]));
  EXPECT_EQ(ntfsSize(form.text(ntfs_index_size), clusterBytes), std::stoull(info["Index Block Size"]));
  EXPECT_EQ(form_host::labelOf(form.field(ntfs_total_sectors)), label(36));
  EXPECT_EQ(form_host::labelOf(form.field(ntfs_record_size)), label(927));
  EXPECT_EQ(form_host::labelOf(form.field(ntfs_index_size)), label(766));
  form.keepScreenshot("ntfs_boot_24.png");
}

// --- the partition table ---

// The first sector of a packed address under the image's geometry.
uint64_t chsSector(const form_host& form, uint32_t entry, uint32_t heads, uint32_t sectorsPerTrack) {
  fx_form_view::field_iterator* it = nullptr;
  std::vector<uint64_t> parts;
  for (field_link* f = form.form->firstField(&it); f; f = form.form->nextField(it))
    if (f->getOffset() == entry && f->getSize() == 4) parts.push_back(std::stoull(form_host::textOf(f)));
  form.form->endFields(it);
  if (parts.size() != 3) return UINT64_MAX;
  return (parts[0] * heads + parts[1]) * sectorsPerTrack + parts[2] - 1;
}

TEST(StructureForms, PartitionTableAsSfdiskWroteIt) {
  GUI_APP(app, Screen::Depth24);
  const uint32_t mib = 64;
  image_drives drives({"disk.img"}, uint64_t(mib) << 20, [mib](const tool_temp_dir& dir) {
    sfdisk_make(dir.file("disk.img"), mib,
                "label-id: 0x1234abcd\n"
                "start=2048, size=20480, type=c, bootable\n"
                "start=22528, size=40960, type=83\n"
                "start=63488, size=32768, type=5\n");
  });
  const sfdisk_table table = sfdisk_read(drives.path("disk.img"));
  ASSERT_TRUE(table.ok);
  ASSERT_EQ(table.partitions.size(), 3u);

  form_host form(app, QV_FORM_PARTITION_TABLE, drives.disk(1), 0, mib << 11, 0, 0, 900, 420);
  EXPECT_EQ(form.text(mbr_disk_signature_offset), hex(table.id));
  EXPECT_EQ(form.text(mbr_disk_signature_offset), "01234ABCDh");
  for (uint32_t k = 0; k < partition_entry_count; ++k) {
    const uint32_t e = uint32_t(partition_entries_offset + k * partition_entry_size);
    const sfdisk_partition* p = table.find(k + 1);
    const sfdisk_partition none{};
    const sfdisk_partition& want = p ? *p : none;
    SCOPED_TRACE("entry " + std::to_string(k + 1));
    // The type in hexadecimal beside its name.
    auto* type = dynamic_cast<full_partition_type*>(form.field(e + 4));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(form_host::textOf(type->hexField()), hex(want.type));
    const char* name = partition_type_name(uint8_t(want.type));
    EXPECT_EQ(form_host::textOf(type->nameField()), name ? name : "Unknown");
    EXPECT_EQ(form.text(e + 8), std::to_string(want.start));
    EXPECT_EQ(form.text(e + 12), std::to_string(want.size));
    // The boot flag's check button, and the packed addresses of the first
    // and last sector (sfdisk packs them for 255 heads of 63 sectors).
    bool bootSeen = false;
    fx_form_view::field_iterator* it = nullptr;
    for (field_link* f = form.form->firstField(&it); f; f = form.form->nextField(it))
      if (f->getOffset() == e && f->getSize() == 1) {
        EXPECT_EQ(form_host::textOf(f), want.bootable ? "1" : "0");
        bootSeen = true;
      }
    form.form->endFields(it);
    EXPECT_TRUE(bootSeen);
    if (p) {
      EXPECT_EQ(chsSector(form, e, 255, 63), want.start);
      EXPECT_EQ(chsSector(form, e + 4, 255, 63), want.start + want.size - 1);
    }
  }
  EXPECT_EQ(form.text(table_signature_offset), "0AA55h");
  EXPECT_EQ(form_host::labelOf(form.field(table_signature_offset)), label(1103));
  // A type's name is ten columns wide, as a combo of ten columns without
  // items, not as wide as the longest name of its list.
  auto* type = dynamic_cast<full_partition_type*>(form.field(partition_entries_offset + 4));
  ASSERT_NE(type, nullptr);
  EXPECT_GT(type->nameField()->getNumItems(), 100);
  auto* plain = new FXComboBox(form.form->content(), full_partition_type::NameColumns, nullptr, 0,
                               FXuint(FX::COMBOBOX_STATIC) | FX::FRAME_SUNKEN | FX::FRAME_THICK);
  plain->create();
  EXPECT_EQ(type->nameField()->getWidth(), plain->getDefaultWidth());
  delete plain;
  form.keepScreenshot("partition_table_24.png");
}

// The boot manager's record: each of its fields shows the checksum the
// record should hold again, the size beside the stored one is always 14;
// the jump buttons ask for the window's jumps; a cursor on no field opens the
// form at its end with the first entry's type focused.
TEST(StructureForms, PartitionTableFormRecordJumpsAndFirstFocus) {
  GUI_APP(app, Screen::Depth24);
  const uint32_t mib = 8;
  image_drives drives({"disk.img"}, uint64_t(mib) << 20, [mib](const tool_temp_dir& dir) {
    sfdisk_make(dir.file("disk.img"), mib, "start=2048, size=4096, type=83\n");
  });
  form_host form(app, QV_FORM_PARTITION_TABLE, drives.disk(1), 0, mib << 11, 0, 0, 900, 300);
  ASSERT_GT(form.form->getContentHeight(), form.form->getViewportHeight());
  EXPECT_LT(form.form->getYPosition(), 0);
  auto* firstType = dynamic_cast<full_partition_type*>(form.field(qv_partition_table_form::FirstFocusOffset));
  ASSERT_NE(firstType, nullptr);
  EXPECT_EQ(form.focused(), firstType->hexField());
  EXPECT_EQ(form.host.cursor.offset, 0u);

  sector_buffer* b = form.buffer();
  auto* table = static_cast<qv_partition_table_form*>(form.form);
  ASSERT_NE(table->checksumSlot, nullptr);
  const std::string computed = form_host::textOf(table->checksumSlot);
  EXPECT_EQ(computed, hex(qv_bootManagerChecksum(b)));
  // A record of zero bytes but a boot disk of 10h wants the checksum F0h.
  const uint8_t zeros[14] = {};
  ASSERT_TRUE(b->setBytes(zeros, sizeof zeros, form.host.cursor, 426, false));
  form.form->redraw();
  form.type(form.field(434), "10h");
  form.form->commitEdits();
  EXPECT_EQ(form_host::textOf(table->checksumSlot), "0F0h");
  // Storing it makes the record sum to 0.
  form.type(form.field(437), form_host::textOf(table->checksumSlot).c_str());
  form.form->commitEdits();
  unsigned sum = 0;
  for (uint32_t i = 426; i < 440; ++i) sum += b->data()[i];
  EXPECT_EQ(sum % 256, 0u);
  EXPECT_EQ(form_host::textOf(table->checksumSlot), form.text(437));
  // Every field of the record refreshes it; the serial numbers after the
  // record do not.
  fx_form_view::field_iterator* it = nullptr;
  for (field_link* f = form.form->firstField(&it); f; f = form.form->nextField(it)) {
    const bool inRecord = f->getSize() != 0 && f->getOffset() >= 426 && f->getOffset() < 440;
    if (f->getSize() != 0 && f->getOffset() < 446) {
      EXPECT_EQ(f->linked == &table->checksumSlot, inRecord) << f->getOffset();
    }
  }
  form.form->endFields(it);
  // The size beside the stored one.
  form.type(form.field(438), "99");
  form.form->commitEdits();
  EXPECT_EQ(read_le16(b->data() + 438), 99);
  FX::FXWindow* sizeField = form.field(438)->getWidget();
  auto* computedSize = dynamic_cast<qv_number*>(sizeField->getNext()->getNext());
  ASSERT_NE(computedSize, nullptr);
  EXPECT_EQ(form_host::textOf(computedSize), "14");

  // The jump buttons: the boot sector's beside its number, one per entry.
  std::vector<int> jumps;
  for (field_link* f = form.form->firstField(&it); f; f = form.form->nextField(it))
    if (auto* button = dynamic_cast<qv_jump_button*>(f)) jumps.push_back(button->jump);
  form.form->endFields(it);
  EXPECT_EQ(jumps, (std::vector<int>{QV_JUMP_BOOT_SECTOR, QV_JUMP_ENTRY_1, QV_JUMP_ENTRY_1 + 1, QV_JUMP_ENTRY_1 + 2,
                                     QV_JUMP_ENTRY_4}));
  form.keepScreenshot("partition_table_top_24.png");
}

// What a type's name field shows of its name: the text, whether its first
// letter shows, and whether its end does.
std::tuple<std::string, bool, bool> shownName(fx_partition_type* names) {
  auto* text = dynamic_cast<FX::FXTextField*>(names->getFirst());
  if (!text) return {};
  const FX::FXString name = text->getText();
  return {name.text(), text->isPosVisible(0), text->isPosVisible(name.length())};
}

// Whether the name fits in the field's text room.
bool fits(fx_partition_type* names, const char* name) {
  auto* text = dynamic_cast<FX::FXTextField*>(names->getFirst());
  return text && text->getFont()->getTextWidth(name) <=
                     text->getWidth() - text->getPadLeft() - text->getPadRight() - 2 * text->getBorderWidth();
}

class PartitionTypeField : public testgui::OnEachScreen {};

// A type's name is shown from its first letter, and cut at its end where
// it is wider than its field: as the entry's byte shows it, and as the user
// chooses it from the list, with a key or with the wheel.
TEST_P(PartitionTypeField, ShowsTheNameFromItsFirstLetter) {
  GUI_APP(app, GetParam());
  const uint32_t mib = 8;
  image_drives drives({"disk.img"}, uint64_t(mib) << 20, [mib](const tool_temp_dir& dir) {
    sfdisk_make(dir.file("disk.img"), mib,
                "start=2048, size=4096, type=1b\n"
                "start=6144, size=4096, type=f\n"
                "start=10240, size=4096, type=83\n"
                "start=14336, size=2048, type=7\n");
  });
  form_host form(app, QV_FORM_PARTITION_TABLE, drives.disk(1), 0, mib << 11, 0, 0, 900, 420);
  auto entryNames = [&](uint32_t k) -> fx_partition_type* {
    auto* type =
        dynamic_cast<full_partition_type*>(form.field(partition_entries_offset + k * partition_entry_size + 4));
    return type ? type->nameField() : nullptr;
  };
  const char* const names[] = {"Hidden FAT32", "Extended LBA", "Linux native", "NTFS, HPFS"};
  for (uint32_t k = 0; k < partition_entry_count; ++k) {
    SCOPED_TRACE(names[k]);
    fx_partition_type* shown = entryNames(k);
    ASSERT_NE(shown, nullptr);
    if (k < 2) {
      ASSERT_FALSE(fits(shown, names[k])) << "a name wider than its field";
    }
    EXPECT_EQ(shownName(shown), std::make_tuple(std::string(names[k]), true, fits(shown, names[k])));
  }
  form.keepScreenshot(std::string("partition_table_types_") + testgui::depthBits(GetParam()) + ".png");

  // The third entry's name chosen as the user chooses one: a click on the
  // list's item makes it the list's current one and tells the combo; a key
  // and the wheel step from the current one.
  fx_partition_type* chosen = entryNames(2);
  auto* button = dynamic_cast<FX::FXMenuButton*>(chosen->getFirst()->getNext());
  ASSERT_NE(button, nullptr);
  auto* list = dynamic_cast<FX::FXList*>(button->getMenu()->getFirst());
  ASSERT_NE(list, nullptr);
  const FXint clicked = chosen->findItem("Hidden FAT32");
  ASSERT_GE(clicked, 0);
  FX::FXEvent wheelUp;
  wheelUp.code = 120;
  const struct {
    const char* how;
    FX::FXObject* sender;
    FX::FXSelector message;
    void* data;
    const char* name;
  } choices[] = {
      {"from the list", list, FXSEL(FX::SEL_COMMAND, FX::FXComboBox::ID_LIST), reinterpret_cast<void*>(FXival(clicked)),
       "Hidden FAT32"},
      {"the next with a key", chosen, FXSEL(FX::SEL_FOCUS_DOWN, 0), nullptr, "Hidden FAT32 LBA"},
      {"the one before with the wheel", chosen->getFirst(), FXSEL(FX::SEL_MOUSEWHEEL, FX::FXComboBox::ID_TEXT),
       &wheelUp, "Hidden FAT32"},
  };
  for (const auto& c : choices) {
    SCOPED_TRACE(c.how);
    if (c.sender == list) list->setCurrentItem(clicked);
    chosen->handle(c.sender, c.message, c.data);
    testgui::pump(app);
    ASSERT_FALSE(fits(chosen, c.name));
    EXPECT_EQ(shownName(chosen), std::make_tuple(std::string(c.name), true, false));
  }
}

GUI_ON_EACH_SCREEN(PartitionTypeField);

}  // namespace

namespace {

// Every form on a palette display, each field whole (form_host::
// expectFieldsWhole).
TEST(StructureForms, EveryFormLaysItsFieldsOutWholeOnAPaletteDisplay) {
  GUI_APP(app, Screen::Depth8);
  const uint32_t sectors = 16 << 11;
  image_drives drives({"fat.img"}, uint64_t(sectors) * S, [](const tool_temp_dir& dir) {
    ASSERT_EQ(run_tool({"mkfs.fat", "-F", "32", "-n", "PALETTE", dir.file("fat.img")}).exit_code, 0);
  });
  const struct {
    int index;
    uint32_t sector;
    const char* screenshot;
  } views[] = {
      {QV_FORM_PARTITION_TABLE, 0, "partition_table_8.png"},
      {QV_FORM_FAT16_BOOT, 0, "fat16_boot_8.png"},
      {QV_FORM_FAT32_BOOT, 0, "fat32_boot_8.png"},
      {QV_FORM_FAT32_FSINFO, 1, "fat32_fsinfo_8.png"},
      {QV_FORM_NTFS_BOOT, 0, "ntfs_boot_8.png"},
      {QV_FORM_FAT_FOLDER, 0, "fat_folder_8.png"},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.screenshot);
    form_host form(app, v.index, drives.disk(1), 0, sectors, v.sector, 0, v.index == QV_FORM_FAT_FOLDER ? 1000 : 760,
                   v.index == QV_FORM_PARTITION_TABLE ? 720 : 560);
    form.expectFieldsWhole();
    form.keepScreenshot(v.screenshot);
  }
}

}  // namespace
