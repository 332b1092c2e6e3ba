// The MBR boot program, run on a small 8086 interpreter against a BIOS of
// the test's own: what it loads, where it jumps, what it prints.
#include "engine/ptable/boot_code.h"

#include "engine/ptable/chs.h"
#include "engine/ptable/mbr.h"
#include "engine/support/real_mode_cpu.h"
#include "engine/support/tool_run.h"

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// BIOS number of the first hard disk, passed in DL; an INT 13h call for any other drive is logged
// as wrong drive.
constexpr uint8_t boot_drive = 0x80;
// Used both to pack the entry's CHS start and to turn CHS reads back into an LBA, so a CHS read
// lands on the sector the entry names.
constexpr chs bios_geometry{63, 254, 1023};
// Where the MBR is placed and started, and where the chosen boot sector must end up.
constexpr uint16_t load_address = 0x7C00;
// run_boot treats executing in the 512 bytes from here as the program having relocated itself.
constexpr uint16_t run_address = 0x0600;

using sector = std::array<uint8_t, 512>;

// A disk behind INT 13h and a screen behind INT 10h.
struct test_bios {
  // Sparse disk: an LBA with no entry reads as 512 zero bytes.
  std::map<uint32_t, sector> sectors;
  bool extensions = true;
  int failing_reads = 0;  // the first reads that fail
  std::vector<std::string> calls;
  std::string screen;
  bool key_read = false;
  bool bootstrap = false;

  // Returns true to resume the program. INT 19h and unknown interrupts return false to stop it. A
  // key read is answered at once with Enter (AX 0x1C0D).
  bool interrupt(real_mode_cpu& cpu, uint8_t n) {
    switch (n) {
      case 0x13: return disk(cpu);
      case 0x10:
        if (cpu.ah() == 0x0E) screen.push_back(char(cpu.al()));
        return true;
      case 0x16:
        key_read = true;
        cpu.r[real_mode_cpu::AX] = 0x1C0D;
        return true;
      case 0x19: bootstrap = true; return false;
      default: calls.push_back("int " + std::to_string(n)); return false;
    }
  }

  // While failing_reads is positive, each call uses up one failure and writes nothing. Otherwise
  // 512 bytes go to seg:off, with the offset wrapping at 64 KiB.
  bool read_into(real_mode_cpu& cpu, uint32_t lba, uint16_t seg, uint16_t off) {
    if (failing_reads > 0) {
      --failing_reads;
      return false;
    }
    sector data{};
    if (auto it = sectors.find(lba); it != sectors.end()) data = it->second;
    for (int i = 0; i < 512; ++i) cpu.byte_at(seg, uint16_t(off + i)) = data[i];
    return true;
  }

  // Follows the INT 13h convention: CF set on failure with a status in AH (set_r8(4)). With
  // extensions off, function 0x42 falls to the last branch and fails.
  bool disk(real_mode_cpu& cpu) {
    using R = real_mode_cpu;
    const uint8_t function = cpu.ah();
    if (cpu.dl() != boot_drive) {
      calls.push_back("wrong drive");
      cpu.cf = true;
      return true;
    }
    if (function == 0x41) {
      calls.push_back("check extensions");
      // Extensions are reported only for the 0x55AA probe: BX becomes 0xAA55, CX bit 0 announces
      // packet reads, and AH is 0x30.
      if (extensions && cpu.r[R::BX] == 0x55AA) {
        cpu.r[R::BX] = 0xAA55;
        cpu.r[R::CX] = 0x0001;
        cpu.set_r8(4, 0x30);
        cpu.cf = false;
      } else {
        cpu.set_r8(4, 0x01);
        cpu.cf = true;
      }
    } else if (function == 0x42 && extensions) {
      // The 16-byte packet at DS:SI holds a size byte, a sector count at +2 that must be 1, the
      // buffer offset at +4 and segment at +6, and the LBA's low 32 bits at +8.
      const uint16_t p = cpu.r[R::SI];
      const uint16_t ds = cpu.s[R::DS];
      const uint32_t lba = cpu.word_at(ds, uint16_t(p + 8)) | (uint32_t(cpu.word_at(ds, uint16_t(p + 10))) << 16);
      calls.push_back("read lba " + std::to_string(lba));
      const bool ok = cpu.byte_at(ds, p) == 0x10 && cpu.word_at(ds, uint16_t(p + 2)) == 1 &&
                      read_into(cpu, lba, cpu.word_at(ds, uint16_t(p + 6)), cpu.word_at(ds, uint16_t(p + 4)));
      cpu.cf = !ok;
      cpu.set_r8(4, ok ? 0 : 0x04);
    } else if (function == 0x02) {
      // CL holds the sector in its low six bits and cylinder bits 8 and 9 in its top two; e.g. CL
      // 0xC1 with CH 0xFF is sector 1 of cylinder 1023.
      const uint8_t cl = cpu.r8(1), ch = cpu.r8(5), dh = cpu.r8(6);
      const chs pos{uint8_t(cl & 0x3F), dh, uint32_t(ch | ((cl & 0xC0) << 2))};
      uint32_t lba = 0;
      chs_to_lba(lba, pos, bios_geometry);
      calls.push_back("read chs " + std::to_string(lba));
      const bool ok = cpu.al() == 1 && read_into(cpu, lba, cpu.s[R::ES], cpu.r[R::BX]);
      cpu.cf = !ok;
      cpu.set_r8(4, ok ? 0 : 0x04);
    } else if (function == 0x00) {
      calls.push_back("reset");
      cpu.cf = false;
      cpu.set_r8(4, 0);
    } else {
      calls.push_back("disk function " + std::to_string(function));
      cpu.cf = true;
    }
    return true;
  }
};

// Fills the bytes from the LBA so that sectors differ, then zeroes offset 0x24 and the 32-bit
// field at 0x1C so their values are known before loading.
sector boot_sector_of(uint32_t lba, bool signed_sector) {
  sector s{};
  for (int i = 0; i < 512; ++i) s[i] = uint8_t(lba + i * 7);
  s[0x24] = 0x00;
  std::memset(&s[0x1C], 0, 4);
  if (signed_sector) {
    s[510] = 0x55;
    s[511] = 0xAA;
  }
  return s;
}

// Our MBR with one entry at slot of the given type and start.
sector mbr_with(int slot, uint8_t boot_flag, uint8_t type, uint32_t start) {
  sector s{};
  std::memcpy(s.data(), mbr_boot_program, mbr_boot_program_size);
  // Entry layout: flag, packed CHS start at +1, type at +4, LBA start at +8, length 4096 at +12.
  uint8_t* e = &s[0x1BE + 16 * slot];
  e[0] = boot_flag;
  chs pos;
  lba_to_chs(pos, start, bios_geometry);
  chs_pack(e + 1, pos);
  e[4] = type;
  write_le32(e + 8, start);
  write_le32(e + 12, 4096);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

struct boot_run {
  std::string result;
  real_mode_cpu cpu;
  bool booted = false;
};

// Places sector 0 at 0x7C00 with DL set, as a BIOS does, and runs at most 200000 steps. A run
// counts as booted only when IP returns to 0x7C00 after executing in the 0x0600 copy; without that
// gate the first instruction would already count.
void run_boot(test_bios& bios, boot_run& run) {
  real_mode_cpu& cpu = run.cpu;
  const sector& mbr = bios.sectors.at(0);
  std::memcpy(&cpu.memory[load_address], mbr.data(), 512);
  cpu.ip = load_address;
  cpu.set_r8(2, boot_drive);
  bool relocated = false;
  cpu.on_interrupt = [&](real_mode_cpu& c, uint8_t n) { return bios.interrupt(c, n); };
  cpu.before_step = [&](real_mode_cpu& c) {
    if (c.s[real_mode_cpu::CS] == 0 && c.ip >= run_address && c.ip < run_address + 512) relocated = true;
    if (relocated && c.s[real_mode_cpu::CS] == 0 && c.ip == load_address) {
      run.booted = true;
      return false;
    }
    return true;
  };
  run.result = run.cpu.run(200000);
}

struct boot_case {
  const char* name;
  bool extensions;
  int failing_reads;
  int slot;
  uint8_t boot_flag;
  uint8_t type;
  bool target_signed;
  const char* error;  // null: boots
};

class boot_program : public testing::TestWithParam<boot_case> {};

TEST_P(boot_program, BootsTheActivePartitionOrSaysWhyNot) {
  const boot_case& c = GetParam();
  constexpr uint32_t target = 2048;
  test_bios bios;
  bios.extensions = c.extensions;
  bios.failing_reads = c.failing_reads;
  bios.sectors[0] = mbr_with(c.slot, c.boot_flag, c.type, target);
  // A first entry that is not active must be passed over.
  bios.sectors[0][0x1BE + 16 * ((c.slot + 1) % 4) + 4] = 0x83;
  bios.sectors[target] = boot_sector_of(target, c.target_signed);
  boot_run run;
  run_boot(bios, run);
  // Any other result means the run ended some other way, such as hitting the step limit.
  ASSERT_TRUE(run.booted || run.result == "stopped") << run.result;
  if (!c.error) {
    ASSERT_TRUE(run.booted) << bios.screen;
    EXPECT_EQ(std::memcmp(&run.cpu.memory[load_address], bios.sectors[target].data(), 512), 0);
    EXPECT_EQ(run.cpu.dl(), boot_drive);
    // SI must point at the chosen entry in the relocated copy, not the one at 0x7C00.
    EXPECT_EQ(run.cpu.r[real_mode_cpu::SI], run_address + 0x1BE + 16 * c.slot);
    EXPECT_EQ(bios.screen, "");
    const std::string read = c.extensions ? "read lba 2048" : "read chs 2048";
    // Each failure is retried with the same request, e.g. 4 failures give 5 identical reads.
    EXPECT_EQ(std::count(bios.calls.begin(), bios.calls.end(), read), c.failing_reads + 1);
  } else {
    EXPECT_FALSE(run.booted);
    // On error the program prints its message, waits for a key and hands over with INT 19h.
    EXPECT_EQ(bios.screen, std::string(c.error) + "\r\nPress any key to boot from floppy\r\n");
    EXPECT_TRUE(bios.key_read);
    EXPECT_TRUE(bios.bootstrap);
  }
  EXPECT_EQ(std::count(bios.calls.begin(), bios.calls.end(), "wrong drive"), 0);
}

// ChsRetried shows that flag 0x81 is still accepted. Error 2 covers both five failed reads and an
// unsigned boot sector. Error 1 covers no active entry and an active extended entry (0x05 or
// 0x0F).
INSTANTIATE_TEST_SUITE_P(
    Cases, boot_program,
    testing::Values(boot_case{"ExtendedRead", true, 0, 2, 0x80, 0x06, true, nullptr},
                    boot_case{"ChsRead", false, 0, 1, 0x80, 0x0C, true, nullptr},
                    boot_case{"RetriedFourTimes", true, 4, 0, 0x80, 0x07, true, nullptr},
                    boot_case{"ChsRetried", false, 4, 3, 0x81, 0x83, true, nullptr},
                    boot_case{"FiveFailuresGiveUp", true, 5, 0, 0x80, 0x06, true, "MBR Error 2"},
                    boot_case{"UnsignedBootSector", true, 0, 0, 0x80, 0x06, false, "MBR Error 2"},
                    boot_case{"NoActiveEntry", true, 0, 0, 0x00, 0x06, true, "MBR Error 1"},
                    boot_case{"ActiveExtendedIsNotBooted", true, 0, 0, 0x80, 0x05, true, "MBR Error 1"},
                    boot_case{"ActiveLbaExtendedIsNotBooted", true, 0, 1, 0x80, 0x0F, true, "MBR Error 1"}),
    [](const testing::TestParamInfo<boot_case>& info) { return std::string(info.param.name); });

// The boot-manager record's patches: drive number and hidden sectors into
// the loaded boot sector, only when the record is sound.
struct patch_case {
  const char* name;
  uint8_t flags;
  bool sound_record;
  bool drive_patched;
  bool hidden_patched;
};

class boot_program_patch : public testing::TestWithParam<patch_case> {};

TEST_P(boot_program_patch, FollowsTheRecord) {
  const patch_case& c = GetParam();
  constexpr uint32_t target = 0x12345;
  test_bios bios;
  // Target 0x12345 needs more than 16 bits, so the hidden-sectors patch must carry the high word.
  bios.sectors[0] = mbr_with(0, 0x80, 0x0B, target);
  uint8_t* record = &bios.sectors[0][pathvane_record_offset];
  // Flag bit 0 asks for the drive-number patch and bit 1 for hidden sectors; 14 at +12 is the
  // length the loop below sums.
  record[9] = c.flags;
  record[10] = 0x40;  // the FAT32 drive-number field
  write_le16(record + 12, 14);
  uint8_t sum = 0;
  for (int i = 0; i < 14; ++i) sum = uint8_t(sum + record[i]);
  // Adding 1 makes the checksum wrong, so BadChecksum applies neither patch even with flags 3.
  record[11] = uint8_t(-sum + (c.sound_record ? 0 : 1));
  bios.sectors[target] = boot_sector_of(target, true);
  // Cleared so that a patched drive number shows as 0x80.
  bios.sectors[target][0x40] = 0x00;
  boot_run run;
  run_boot(bios, run);
  ASSERT_TRUE(run.booted) << run.result << bios.screen;
  const uint8_t* loaded = &run.cpu.memory[load_address];
  EXPECT_EQ(loaded[0x40], c.drive_patched ? boot_drive : 0x00);
  EXPECT_EQ(read_le32(loaded + 0x1C), c.hidden_patched ? target : 0u);
}

INSTANTIATE_TEST_SUITE_P(Records, boot_program_patch,
                         testing::Values(patch_case{"None", 0x00, true, false, false},
                                         patch_case{"DriveNumber", 0x01, true, true, false},
                                         patch_case{"HiddenSectors", 0x02, true, false, true},
                                         patch_case{"Both", 0x03, true, true, true},
                                         patch_case{"BadChecksum", 0x03, false, false, false}),
                         [](const testing::TestParamInfo<patch_case>& info) { return std::string(info.param.name); });

// Skipped when the assembler is missing. Otherwise every byte the script assembles must match, and
// the rest of mbr_boot_program must be zero.
TEST(boot_program_bytes, MatchTheirSource) {
  if (run_tool({"as", "--version"}).exit_code != 0) GTEST_SKIP() << "binutils not installed";
  tool_temp_dir dir;
  const std::string bin = dir.file("boot.bin");
  const tool_result r =
      run_tool({"bash", std::string(QV_TEST_TOOLS_DIR) + "/../../tools/make_boot_code.sh", "--binary", bin});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::ifstream f(bin, std::ios::binary);
  const std::string assembled((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GT(assembled.size(), 0u);
  ASSERT_LE(assembled.size(), mbr_boot_program_size);
  EXPECT_EQ(std::memcmp(assembled.data(), mbr_boot_program, assembled.size()), 0)
      << "boot_code.cpp is out of date: run tools/make_boot_code.sh";
  for (size_t i = assembled.size(); i < mbr_boot_program_size; ++i) EXPECT_EQ(mbr_boot_program[i], 0) << i;
}

}  // namespace
