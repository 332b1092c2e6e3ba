#include "engine/ptable/chs.h"

#include "engine/model/disk.h"

#include <algorithm>

namespace {

// Packed-form bit layout: byte 0 head (cylinder bits 10-11 in bits 6-7 on
// disks below 64 heads), byte 1 sector in bits 0-5 with cylinder bits 8-9 in
// bits 6-7, byte 2 cylinder bits 0-7.
constexpr uint8_t packed_sector_mask = 0x3F;
constexpr uint8_t packed_small_head_mask = 0x3F;
constexpr uint8_t first_large_head = 64;

uint64_t sectors_per_cylinder(const chs& geometry) { return uint64_t(geometry.sector) * (uint64_t(geometry.head) + 1); }

uint64_t chs_to_lba64(const chs& pos, const chs& geometry) {
  // Unsigned 64-bit throughout: a cylinder near 2^32 or a sector 0 must not
  // overflow a signed int on the way.
  return uint64_t(geometry.sector) * ((uint64_t(geometry.head) + 1) * pos.cylinder + pos.head) + pos.sector - 1;
}

// The head after pos's head, moving to head 0 of the next cylinder after the
// highest head; false past the highest cylinder.
bool step_to_next_head(chs& pos, const chs& geometry) {
  if (pos.head < geometry.head) {
    ++pos.head;
    return true;
  }
  if (pos.cylinder >= geometry.cylinder) return false;
  ++pos.cylinder;
  pos.head = 0;
  return true;
}

bool step_to_next_cylinder(chs& pos, const chs& geometry) {
  if (pos.cylinder >= geometry.cylinder) return false;
  ++pos.cylinder;
  return true;
}

bool at_cylinder_start(const chs& pos) { return pos.sector == 1 && pos.head == 0; }

bool at_cylinder_end(const chs& pos, const chs& geometry) {
  return pos.sector == geometry.sector && pos.head == geometry.head;
}

void move_to_cylinder_start(chs& pos) {
  pos.sector = 1;
  pos.head = 0;
}

void move_to_cylinder_end(chs& pos, const chs& geometry) {
  pos.sector = geometry.sector;
  pos.head = geometry.head;
}

bool step_chs(int mode, chs& pos, const chs& geometry) {
  switch (mode) {
    case LBA_STEP_NEXT_CYLINDER:
      if (!step_to_next_cylinder(pos, geometry)) return false;
      move_to_cylinder_start(pos);
      return true;
    case LBA_STEP_CYLINDER_START: move_to_cylinder_start(pos); return true;
    case LBA_STEP_ROUND_UP_CYLINDER:
      if (at_cylinder_start(pos)) return true;
      return step_chs(LBA_STEP_NEXT_CYLINDER, pos, geometry);
    case LBA_STEP_ROUND_DOWN_CYLINDER_END:
      if (at_cylinder_end(pos, geometry)) return true;
      if (pos.cylinder == 0) return false;
      --pos.cylinder;
      move_to_cylinder_end(pos, geometry);
      return true;
    case LBA_STEP_NEXT_HEAD_START:
      if (!step_to_next_head(pos, geometry)) return false;
      pos.sector = 1;
      return true;
    case LBA_STEP_ROUND_UP_HEAD:
      if (at_cylinder_start(pos)) return true;
      return step_chs(LBA_STEP_NEXT_HEAD_START, pos, geometry);
    case LBA_STEP_CYLINDER_END: move_to_cylinder_end(pos, geometry); return true;
    case LBA_STEP_PREV_CYLINDER_SAME:
      if (pos.cylinder == 0) return false;
      --pos.cylinder;
      return true;
    case LBA_STEP_NEXT_CYLINDER_SAME: return step_to_next_cylinder(pos, geometry);
    case LBA_STEP_NEXT_HEAD_SAME: return step_to_next_head(pos, geometry);
    case LBA_STEP_NEXT_SECTOR:
      if (pos.sector < geometry.sector) {
        ++pos.sector;
        return true;
      }
      return step_chs(LBA_STEP_NEXT_HEAD_START, pos, geometry);
    case LBA_STEP_CYLINDER_START_DOWN:
      if (at_cylinder_start(pos)) {
        if (pos.cylinder == 0) return false;
        --pos.cylinder;
      }
      move_to_cylinder_start(pos);
      return true;
    default: return false;
  }
}

}  // namespace

bool disk_has_large_heads(const stddisk* disk) { return disk && disk->geometry.head >= first_large_head; }

uint32_t chs_cylinder_limit(const stddisk* disk) {
  if (!disk) return 0;
  const uint32_t packable = disk_has_large_heads(disk) ? chs_max_bios_cylinder : 4095;
  return std::min(packable, disk->geometry.cylinder);
}

bool chs_fits(const chs& pos, const chs& geometry) {
  return pos.head <= geometry.head && pos.sector >= 1 && pos.sector <= geometry.sector &&
         pos.cylinder <= geometry.cylinder;
}

void chs_to_lba(uint32_t& out, const chs& pos, const chs& geometry) {
  // Sector numbers are 32-bit: a position beyond them wraps, as it always has.
  out = uint32_t(chs_to_lba64(pos, geometry));
}

void lba_to_chs(chs& out, uint32_t lba, const chs& geometry) {
  const uint64_t per_cylinder = sectors_per_cylinder(geometry);
  if (per_cylinder == 0) {
    out = chs{};
    return;
  }
  const uint64_t within = lba % per_cylinder;
  out.cylinder = uint32_t(lba / per_cylinder);
  out.head = uint8_t(within / geometry.sector);
  out.sector = uint8_t(within % geometry.sector + 1);
}

void chs_pack(uint8_t* bytes, const chs& pos) {
  // A head of 64 or more needs the whole byte; such disks address only 10-bit
  // cylinders, so bits 10-11 have nowhere to go and must not overwrite it.
  const uint8_t high_cylinder = uint8_t(((pos.cylinder >> 10) & 0x3) << 6);
  bytes[0] = pos.head >= first_large_head ? pos.head : uint8_t(pos.head | high_cylinder);
  bytes[1] = uint8_t((pos.sector & packed_sector_mask) | (((pos.cylinder >> 8) & 0x3) << 6));
  bytes[2] = uint8_t(pos.cylinder & 0xFF);
}

void chs_pack_clamped(uint8_t* bytes, const chs& pos, const stddisk* disk) {
  const chs geometry = disk ? disk->geometry : chs{};
  chs written = pos;
  if (!chs_fits(pos, geometry) || pos.cylinder > chs_cylinder_limit(disk)) written.cylinder = chs_max_bios_cylinder;
  chs_pack(bytes, written);
}

bool lba_to_entry_chs(uint8_t* field, uint32_t lba, const stddisk* disk) {
  // Without a disk there is no geometry to convert with; the field stays.
  if (!disk) return false;
  chs pos;
  lba_to_chs(pos, lba, disk->geometry);
  uint8_t bytes[chs_packed_size];
  chs_pack_clamped(bytes, pos, disk);
  const bool changed = !std::equal(bytes, bytes + chs_packed_size, field + 1);
  std::copy(bytes, bytes + chs_packed_size, field + 1);
  return changed;
}

void chs_unpack(chs& out, const uint8_t* bytes, bool large_heads) {
  out.cylinder = (uint32_t(bytes[1] >> 6) << 8) | bytes[2];
  out.sector = bytes[1] & packed_sector_mask;
  if (large_heads) {
    out.head = bytes[0];
  } else {
    out.cylinder |= uint32_t(bytes[0] >> 6) << 10;
    out.head = bytes[0] & packed_small_head_mask;
  }
}

uint32_t chs_sector_limit_of(const stddisk* disk) {
  if (!disk) return 0;
  const uint64_t cylinders = uint64_t(std::min(disk->geometry.cylinder, chs_max_bios_cylinder)) + 1;
  const uint64_t addressable = cylinders * sectors_per_cylinder(disk->geometry);
  if (addressable == 0) return 0;
  return uint32_t(std::min<uint64_t>(addressable - 1, disk->last_sector));
}

bool lba_step(int mode, uint32_t& sector, const chs& geometry) {
  if (sectors_per_cylinder(geometry) == 0) return false;
  chs pos;
  lba_to_chs(pos, sector, geometry);
  if (!step_chs(mode, pos, geometry)) return false;
  // The last cylinders of a large geometry reach past 32-bit sector numbers:
  // a step there fails instead of wrapping to a sector near the disk's start.
  const uint64_t stepped = chs_to_lba64(pos, geometry);
  if (stepped > UINT32_MAX) return false;
  sector = uint32_t(stepped);
  return true;
}

bool ranges_overlap(uint32_t first1, uint32_t count1, uint32_t first2, uint32_t count2) {
  // Signed 64-bit ends: a count of 0 ends one sector before its first, where
  // 32-bit arithmetic would wrap to the last sector and overlap everything.
  const int64_t last1 = int64_t(first1) + int64_t(count1) - 1;
  const int64_t last2 = int64_t(first2) + int64_t(count2) - 1;
  return int64_t(first1) <= last2 && int64_t(first2) <= last1;
}
