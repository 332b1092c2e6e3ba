// Cylinder/head/sector arithmetic: the BIOS-era addressing of partition
// entries, converted to and from 32-bit sector numbers under a geometry.
#pragma once

#include <cstdint>

class stddisk;

// A CHS position (sector from 1). The same record holds a disk's geometry:
// sector = sectors per track, head = highest head, cylinder = highest cylinder.
struct chs {
  uint8_t sector = 0;
  uint8_t head = 0;
  uint32_t cylinder = 0;

  friend bool operator==(const chs&, const chs&) = default;
};

// Size of the packed form inside a partition entry (offsets 1..3 and 5..7).
inline constexpr unsigned chs_packed_size = 3;

// The highest cylinder a packed CHS can name with 64 heads or more.
inline constexpr uint32_t chs_max_bios_cylinder = 1023;

// True when the disk exists and its highest head is 64 or more; then the head
// byte is used whole and cylinders are 10-bit.
bool disk_has_large_heads(const stddisk* disk);

// min(1023 with large heads else 4095, highest cylinder); 0 without a disk.
uint32_t chs_cylinder_limit(const stddisk* disk);

// True when pos is a valid position under geometry.
bool chs_fits(const chs& pos, const chs& geometry);

// out = spt * ((heads) * cylinder + head) + sector - 1, wrapping modulo 2^32.
void chs_to_lba(uint32_t& out, const chs& pos, const chs& geometry);

// Inverse of chs_to_lba. A geometry with 0 sectors per track has no positions:
// out becomes all zeros (a position that fits no geometry).
void lba_to_chs(chs& out, uint32_t lba, const chs& geometry);

// Writes the packed 3-byte form; cylinder bits 10-11 always go into the top
// bits of the head byte, so a head of 64 or more is written unchanged only
// when those cylinder bits are 0.
void chs_pack(uint8_t* bytes, const chs& pos);

// As chs_pack, but a position that does not fit the disk's geometry or whose
// cylinder exceeds chs_cylinder_limit is written as cylinder 1023 with its own
// head and sector.
void chs_pack_clamped(uint8_t* bytes, const chs& pos, const stddisk* disk);

// Converts lba under the disk's geometry and packs it, clamped, into bytes
// 1..3 of the 4-byte field (byte 0 is kept). True when the bytes changed.
bool lba_to_entry_chs(uint8_t* field, uint32_t lba, const stddisk* disk);

// Reads the packed 3-byte form.
void chs_unpack(chs& out, const uint8_t* bytes, bool large_heads);

// The last sector a CHS address can reach on the disk (highest cylinder capped
// at 1023), not above the disk's last sector; 0 without a disk.
uint32_t chs_sector_limit_of(const stddisk* disk);

// Steps of lba_step; the numbers are part of the engine's interface.
enum lba_step_mode : int {
  LBA_STEP_NEXT_CYLINDER = 0,            // sector 1, head 0 of the next cylinder
  LBA_STEP_CYLINDER_START = 1,           // sector 1, head 0 of the same cylinder
  LBA_STEP_ROUND_UP_CYLINDER = 2,        // unchanged at a cylinder start, else next cylinder
  LBA_STEP_ROUND_DOWN_CYLINDER_END = 3,  // unchanged at a cylinder end, else previous cylinder's end
  LBA_STEP_NEXT_HEAD_START = 4,          // sector 1 of the next head
  LBA_STEP_ROUND_UP_HEAD = 5,            // unchanged at a cylinder start, else sector 1 of the next head
  LBA_STEP_CYLINDER_END = 6,             // last sector of the last head, same cylinder
  LBA_STEP_PREV_CYLINDER_SAME = 7,       // previous cylinder, head and sector kept
  LBA_STEP_NEXT_CYLINDER_SAME = 8,       // next cylinder, head and sector kept
  LBA_STEP_NEXT_HEAD_SAME = 9,           // next head, sector kept
  LBA_STEP_NEXT_SECTOR = 10,             // next sector, wrapping to the next head
  LBA_STEP_CYLINDER_START_DOWN = 11,     // previous cylinder's start at a start, else this one's
};

// Moves sector by the given mode under geometry; false (sector unchanged)
// when the step leaves the geometry or the mode is unknown.
bool lba_step(int mode, uint32_t& sector, const chs& geometry);

// True when [first1, first1+count1) and [first2, first2+count2) share a
// sector; computed in 64 bits. A count of 0 overlaps nothing starting at or
// after its first sector.
bool ranges_overlap(uint32_t first1, uint32_t count1, uint32_t first2, uint32_t count2);
