// Drive letters of a computer's partitions under the letter schemes 0..7,
// computed from the model alone (the letters a DOS or Windows family system
// would give on these disks in this BIOS order):
//   0: every FAT partition in walk order;
//   5: visible FAT types 0x01, 0x04, 0x06 outside chains entered by 0x0F;
//   1, 2, 3, 4, 6, 7: the pass rules of letters.cpp;
//   the computer's OS letter scheme, when below 8: the letters the operating
//   system gives (fixed letters, else the volumes' own).
// Letter values: 1 a letter given with limit checks, 2 the partition lies
// beyond what the BIOS can reach.
#pragma once

#include <cstdint>

class da_computer;

// The pass schemes, ended by 8.
inline constexpr int letter_scheme_passes[] = {1, 2, 3, 4, 6, 7, 8};

inline constexpr uint32_t LETTER_VALUE_CHECKED = 1;
inline constexpr uint32_t LETTER_VALUE_BEYOND_BIOS = 2;

// Schemes 0 and 5.
void assign_walk_letters(da_computer* computer);
// The pass schemes.
void assign_pass_letters(da_computer* computer);
// The computer's OS letter scheme.
void assign_os_letters(da_computer* computer);
