// How large the data mover's copy buffers may be: nine tenths of the memory
// this process can still have, within a floor and a cap.
#pragma once

#include <cstdint>
#include <string>

namespace resizer {

struct memory_status {
  uint64_t available_physical = 0;  // bytes the machine can give without swapping
  uint64_t available_virtual = 0;   // bytes of address space this process may still map
};

// An address-space limit that means "no limit".
inline constexpr uint64_t unlimited_address_space = UINT64_MAX;

// Never less: a copy needs at least this much to make headway.
inline constexpr uint32_t memory_budget_floor = 4u * 1024 * 1024;
// Never more: past this a copy between disks is bound by the disks, and a
// larger buffer only presses the rest of the machine. It also keeps the
// budget far below what a 32-bit byte count can hold on machines with many
// gigabytes free.
inline constexpr uint32_t memory_budget_cap = 256u * 1024 * 1024;

// Reads the memory status from a meminfo file (MemAvailable, else MemFree +
// Buffers + Cached) and a process status file (VmSize), with the given
// address-space limit in bytes. An unreadable file counts as nothing
// available (meminfo) or nothing mapped yet (status).
memory_status read_memory_status(const std::string& meminfo_path, const std::string& status_path,
                                 uint64_t address_space_limit);

// This machine and process: /proc/meminfo, /proc/self/status, RLIMIT_AS.
memory_status system_memory_status();

using memory_status_source = memory_status (*)();
// Replaces where memory_budget takes its status from (null: this machine);
// returns the previous source, so that a test can put it back.
memory_status_source set_memory_status_source(memory_status_source source);

// The budget for a status: the smaller of physical and virtual, less a tenth,
// rounded down to 4096 bytes, then held between floor and cap.
uint32_t memory_budget_for(const memory_status& status);

// The budget for the current memory status, in bytes.
uint32_t memory_budget();

}  // namespace resizer
