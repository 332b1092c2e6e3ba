/*
 * Wraps the disk-access layer's test hooks and start-up for tests, and decodes its opened-files
 * record. The record is a 32-bit process count, then for each process a 32-bit pid and its file
 * names as zero-terminated UTF-16LE strings, the list ended by an empty name.
 */
#include "engine/support/layer_hooks.h"

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

layer_hooks::~layer_hooks() {
  fk_test_clear_volumes();
  fk_test_set_drive_info_hook(nullptr);
  fk_test_set_lib_info_hook(nullptr);
}

fk_test_volume test_volume(uint32_t drive_index, uint64_t first_sector, uint64_t sector_count,
                           const std::u16string& label) {
  fk_test_volume v;
  v.drive_index = drive_index;
  v.first_sector = first_sector;
  v.sector_count = sector_count;
  v.label = label;
  return v;
}

started_layer::started_layer(const std::string& disks) : env_("FRIMLOK_DISKS", disks) {
  fk_lib_info info;
  // The status is kept, not checked, so a test can expect the start to fail.
  status_ = fkInitLib(&info);
}

started_layer::~started_layer() { fkDoneLib(); }

uint32_t started_layer::volume_count() const {
  uint32_t n = 0;
  EXPECT_EQ(fkGetVolumes(&n), FK_OK);
  return n;
}

fk_handle started_layer::open_volume(uint32_t index) const {
  fk_handle h = nullptr;
  EXPECT_EQ(fkOpenVolume(index, &h), FK_OK) << index;
  return h;
}

fk_handle started_layer::open_drive(uint32_t index) const {
  fk_handle h = nullptr;
  EXPECT_EQ(fkOpenDrive(index, &h), FK_OK) << index;
  return h;
}

opened_files_view read_opened_files(const uint8_t* data, std::size_t size) {
  opened_files_view view;
  std::size_t at = 0;
  const auto read_u32 = [&](uint32_t& v) {
    // at never passes size, so size - at does not wrap.
    if (size - at < sizeof v) return false;
    std::memcpy(&v, data + at, sizeof v);
    at += sizeof v;
    return true;
  };
  const auto read_name = [&](std::u16string& name) {
    name.clear();
    for (;;) {
      if (size - at < 2) return false;
      // Name units are read low byte first, while the 32-bit fields are copied in the host's byte
      // order.
      const char16_t unit = char16_t(data[at] | (data[at + 1] << 8));
      at += 2;
      if (unit == 0) return true;
      name.push_back(unit);
    }
  };
  uint32_t count = 0;
  if (!data || !read_u32(count)) return view;
  for (uint32_t i = 0; i < count; ++i) {
    fk_test_process p;
    if (!read_u32(p.pid)) return view;
    std::u16string name;
    for (;;) {
      if (!read_name(name)) return view;
      if (name.empty()) break;
      p.files.push_back(name);
    }
    view.processes.push_back(std::move(p));
  }
  // One process of pid 7 with the file "a" takes 4 + 4 + 4 + 2 = 14 bytes, and ok holds only when
  // all 14 are consumed. A malformed record returns the processes read before it with ok false.
  view.ok = at == size;
  return view;
}

bool operator==(const fk_test_process& a, const fk_test_process& b) { return a.pid == b.pid && a.files == b.files; }

std::string describe(const std::vector<fk_test_process>& processes) {
  std::ostringstream out;
  for (const fk_test_process& p : processes) {
    out << p.pid << ":";
    for (const std::u16string& f : p.files) {
      out << " ";
      for (char16_t c : f) out << (c < 0x80 ? char(c) : '?');
    }
    out << "; ";
  }
  return out.str();
}
