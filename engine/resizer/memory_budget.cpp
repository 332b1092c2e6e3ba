/*
 * Estimates how many bytes a copy buffer may take. It reads available physical memory from a
 * meminfo-style file and, when the address space is limited, the limit minus the mapped size from
 * a status file. memory_budget_for keeps 90% of the smaller figure, rounds it down to 4 KiB and
 * clamps it between the floor and the cap. A source installed with set_memory_status_source
 * replaces the system reading.
 */
#include "engine/resizer/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace resizer {

namespace {

// Null means the system files are read; being atomic, a swap is seen whole by memory_budget on any
// thread.
std::atomic<memory_status_source> status_source{nullptr};

// Reads "Name:   value kB" lines; names not asked for are skipped. A value
// is kept in bytes; absent names stay unset.
struct kb_fields {
  bool found = false;
  uint64_t bytes = 0;
};

// A name must equal the text before the colon exactly, and a later line with the same name
// overwrites an earlier one. An unreadable file leaves every field unset, which ends in a budget
// of the floor.
void read_kb_fields(const std::string& path, const char* const* names, kb_fields* out, size_t count) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    for (size_t i = 0; i < count; ++i) {
      if (name != names[i]) continue;
      std::istringstream value(line.substr(colon + 1));
      uint64_t kb = 0;
      // Only the leading integer is parsed; the " kB" suffix is left in the stream.
      if (value >> kb) {
        out[i].found = true;
        // Saturate rather than wrap on nonsense values.
        out[i].bytes = kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
      }
    }
  }
}

uint64_t saturating_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

memory_status read_memory_status(const std::string& meminfo_path, const std::string& status_path,
                                 uint64_t address_space_limit) {
  memory_status status;

  static const char* const meminfo_names[] = {"MemAvailable", "MemFree", "Buffers", "Cached"};
  kb_fields mem[4];
  read_kb_fields(meminfo_path, meminfo_names, mem, 4);
  if (mem[0].found) {
    status.available_physical = mem[0].bytes;
  } else {
    // Kernels before 3.14 have no MemAvailable.
    status.available_physical = saturating_add(saturating_add(mem[1].bytes, mem[2].bytes), mem[3].bytes);
  }

  if (address_space_limit == unlimited_address_space) {
    status.available_virtual = unlimited_address_space;
  } else {
    static const char* const status_names[] = {"VmSize"};
    kb_fields mapped[1];
    read_kb_fields(status_path, status_names, mapped, 1);
    // Without a VmSize line nothing counts as mapped, so the whole limit is available.
    status.available_virtual = address_space_limit > mapped[0].bytes ? address_space_limit - mapped[0].bytes : 0;
  }
  return status;
}

memory_status system_memory_status() {
  uint64_t limit = unlimited_address_space;
  rlimit address_space{};
  if (getrlimit(RLIMIT_AS, &address_space) == 0 && address_space.rlim_cur != RLIM_INFINITY) {
    limit = address_space.rlim_cur;
  }
  return read_memory_status("/proc/meminfo", "/proc/self/status", limit);
}

// Returns the previous source so the caller can put it back.
memory_status_source set_memory_status_source(memory_status_source source) { return status_source.exchange(source); }

uint32_t memory_budget_for(const memory_status& status) {
  uint64_t bytes = std::min(status.available_physical, status.available_virtual);
  // Example: 1,000,000,000 bytes less a tenth is 900,000,000, and masking to 4 KiB gives
  // 899,997,696.
  bytes -= bytes / 10;
  bytes &= ~uint64_t{4095};
  if (bytes < memory_budget_floor) return memory_budget_floor;
  if (bytes > memory_budget_cap) return memory_budget_cap;
  return static_cast<uint32_t>(bytes);
}

uint32_t memory_budget() {
  const memory_status_source source = status_source.load();
  return memory_budget_for(source ? source() : system_memory_status());
}

}  // namespace resizer
