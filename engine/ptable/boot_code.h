// The engine's own MBR boot program: the code area of every MBR the engine
// builds from scratch (engine/ptable/boot_code.S has the source).
#pragma once

#include <cstddef>
#include <cstdint>

// The code area runs up to the boot-manager record at 0x1AA; shorter code is
// padded with zeros.
inline constexpr size_t mbr_boot_program_size = 426;

extern const uint8_t mbr_boot_program[mbr_boot_program_size];
