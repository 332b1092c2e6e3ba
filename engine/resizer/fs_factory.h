// The file-system kinds the data mover can open: a table of factories indexed
// by kind, and the functions that open a partition as one kind or detect
// which kind it holds. Only the raw-sector kind is registered; the table keeps
// room for the others.
#pragma once

#include "engine/resizer/fs_base.h"
#include "engine/resizer/partition_info.h"

#include <array>
#include <cstdint>
#include <memory>

namespace resizer {

inline constexpr uint32_t fs_kind_count = 9;  // kinds 0..8

// Makes a new file-system object of one kind; throws resizer::Error.
using fs_factory = std::unique_ptr<fs_base> (*)();
using fs_factory_slots = std::array<fs_factory, fs_kind_count>;

// The table itself. The raw-sector kind is in slot 0 from the start; tests may
// put factories of their own into the empty slots and take them out again.
fs_factory_slots& fs_factory_table();

// Fills slot 0 with the raw-sector file system; the other slots stay as they
// are.
void register_file_systems();

// A new object of kind; resizer::InvalidFileSystem for a kind outside 0..8
// or an empty slot.
std::unique_ptr<fs_base> fs_create(uint32_t kind);

// Opens the partition that info describes as kind: "Invalid partition size"
// for 0 sectors; the object is attached to the info's window, cancel flag and
// boot-sector locations, then opened. A damaged superblock is passed on with
// the object's kind.
std::unique_ptr<fs_base> fs_open(const partition_info& info, uint32_t kind);

// Tries the hint (unless 0), then kinds 1..8 but the hint. With every kind
// refusing: "Invalid format" for a hint other than 0, else the raw-sector kind
// opened as fs_open does. A cancel during a try ends the detection with
// "Operation canceled by user".
std::unique_ptr<fs_base> fs_detect(const partition_info& info, uint32_t hint);

}  // namespace resizer
