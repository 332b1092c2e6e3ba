#include "engine/model/disk.h"

#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/model/holder_fwd.h"
#include "engine/model/stale_tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <time.h>

namespace {

// Ids of live disks: the first disk gets 1; destroying the newest one hands
// its id back.
uint32_t disk_id_counter = 0;

// The engine-wide sector buffer: a raw block of twice the size plus one byte,
// of which the part aligned to the size is used.
void* sector_buffer_block = nullptr;
uint8_t* sector_buffer = nullptr;
uint32_t sector_buffer_size = 0;

bool any_sector_written = false;

uint32_t real_clock_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

disk_clock_fn disk_clock = real_clock_ms;

// 0 means "no measurement running": a start that happens to fall on it must
// still count as running.
uint32_t clock_now() {
  const uint32_t ms = disk_clock();
  return ms == 0 ? 1 : ms;
}

constexpr uint32_t min_sample_ms = 550;
constexpr uint32_t min_sample_sectors = 100;

// One past the highest 32-bit sector number: no range may reach it.
constexpr uint64_t sector_number_limit = uint64_t(std::numeric_limits<uint32_t>::max()) + 1;

bool is_power_of_two(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

bool is_blank_or_control(unsigned char c) { return c <= ' '; }

}  // namespace

uint8_t* shared_sector_buffer() { return sector_buffer; }
uint32_t shared_sector_buffer_size() { return sector_buffer_size; }

bool some_sector_written() { return any_sector_written; }
void clear_some_sector_written() { any_sector_written = false; }

void set_disk_clock(disk_clock_fn fn) { disk_clock = fn ? fn : real_clock_ms; }

// ---------------------------------------------------------------- stddisk

stddisk::stddisk() {
  id = ++disk_id_counter;
  sector_size = 0;
  if (!set_sector_size(512)) sector_size = 512;
}

stddisk::~stddisk() {
  if (computer) computer->unlink_disk(this);
  destroy_holder_list(first_holder);
  first_holder = last_holder = nullptr;
  destroy_holder_list(first_free_copy);
  first_free_copy = last_free_copy = nullptr;
  if (id == disk_id_counter) --disk_id_counter;
}

bool stddisk::transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done_out) {
  const bool ok = transfer_in_order(operation, first, buffer, count, done_out, false);
  if (operation == IO_WRITE) note_sectors_written(this, first, count);
  return ok;
}

bool stddisk::transfer_from_end(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done_out) {
  const bool ok = transfer_in_order(operation, first, buffer, count, done_out, true);
  if (operation == IO_WRITE) note_sectors_written(this, first, count);
  return ok;
}

bool stddisk::transfer_in_order(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done_out,
                                bool from_end) {
  uint32_t done_scratch = 0;
  uint32_t& done = done_out ? *done_out : done_scratch;
  done = 0;

  if (operation != IO_READ && operation != IO_WRITE && operation != IO_SYNC) return false;
  const bool moves_data = operation != IO_SYNC;
  if (moves_data) {
    // A range past the last 32-bit sector would wrap to the start of the disk.
    if (uint64_t(first) + count > sector_number_limit) return false;
    if (count != 0 && !buffer) return false;
  }
  auto* bytes = static_cast<uint8_t*>(buffer);
  const std::size_t bytes_per_sector = sector_size;

  if (moves_data && first == 0 && mbr_relocated()) {
    // The MBR lives in sector 1 on such a disk; sector 0 is never touched.
    set_mbr_relocated(false);
    bool ok = true;
    uint32_t mbr_done = 0, rest_done = 0;
    if (from_end) {
      // The rest from its end, then the MBR, which stops at the first
      // failure: what went through stays the end of the buffer.
      if (count >= 2) ok = transfer_in_order(operation, 1, bytes + bytes_per_sector, count - 1, &rest_done, true);
      if (ok && count >= 1) ok = transfer_in_order(operation, 1, bytes, 1, &mbr_done, true);
    } else if (operation == IO_WRITE) {
      // The rest goes first so that the buffer's first sector, the MBR the
      // caller means, is what sector 1 holds in the end.
      if (count >= 2) ok = transfer(operation, 1, bytes + bytes_per_sector, count - 1, &rest_done);
      if (count >= 1) ok = transfer(operation, 1, bytes, 1, &mbr_done) && ok;
    } else {
      if (count >= 1) ok = transfer(operation, 1, bytes, 1, &mbr_done);
      if (count >= 2) ok = transfer(operation, 1, bytes + bytes_per_sector, count - 1, &rest_done) && ok;
    }
    set_mbr_relocated(true);
    done = mbr_done + rest_done;
    return ok;
  }

  if (operation == IO_WRITE && passing_failed_sectors && count != 0 && passes_over_unread(first, count))
    return write_past_unread(first, bytes, count, done, from_end);

  if (operation == IO_READ) {
    sectors_read += count;
    sectors_read_since_start += count;
  } else if (operation == IO_WRITE) {
    sectors_written += count;
    speed_sectors_written += count;
    written = 1;
    unflushed = 1;
    any_sector_written = true;
  } else if (operation == IO_SYNC) {
    // Handing the layout over flushes the device first.
    unflushed = 0;
  }

  uint32_t raw_done = count;
  if (raw_transfer(operation, first, buffer, count, raw_done)) {
    done = count;
    return true;
  }
  done = 0;
  if (operation == IO_WRITE) ++failed_writes;
  // A synchronize is no range of sectors: its failure is final.
  if (!moves_data) return false;
  if (count == 0) return true;

  for (uint32_t passed = 0; passed < count;) {
    const uint32_t i = from_end ? count - 1 - passed : passed;
    uint8_t* at = bytes + std::size_t(i) * bytes_per_sector;
    const uint32_t sector = uint32_t(uint64_t(first) + i);
    if (operation == IO_READ) std::memset(at, 0, bytes_per_sector);
    uint32_t one_done = 1;
    if (raw_transfer(operation, sector, at, 1, one_done) || ignore_all) {
      ++passed;
      continue;
    }
    if (operation == IO_WRITE) ++failed_writes;
    if (passing_failed_sectors) {
      if (operation == IO_WRITE && passing_write_failures_left-- == 0) {
        passing_write_failures_left = 0;
        done = passed;
        return false;
      }
      if (operation == IO_READ)
        passing_unread.insert(std::upper_bound(passing_unread.begin(), passing_unread.end(), sector), sector);
      ++passed;
      continue;
    }
    switch (ask_io_error(id, operation, sector)) {
      case IO_DECISION_RETRY: continue;
      case IO_DECISION_IGNORE_ALL:
        ignore_all = 1;
        ++passed;
        continue;
      case IO_DECISION_IGNORE: ++passed; continue;
      default:
        // Abort, and every answer the engine does not know: a sector nobody
        // agreed to skip is never reported as done.
        done = passed;
        return false;
    }
  }
  done = count;
  return true;
}

bool stddisk::passes_over_unread(uint32_t first, uint32_t count) const {
  const int64_t source_first = int64_t(first) - passing_shift;
  const auto at = std::lower_bound(passing_unread.begin(), passing_unread.end(),
                                   uint32_t(std::clamp<int64_t>(source_first, 0, UINT32_MAX)));
  return at != passing_unread.end() && int64_t(*at) < source_first + count;
}

// A write of the copy that passes failing sectors, over the place of a
// source sector whose read failed: the runs around such sectors are
// written, in the order asked, and those sectors are left as they are.
bool stddisk::write_past_unread(uint32_t first, uint8_t* bytes, uint32_t count, uint32_t& done, bool from_end) {
  auto unread = [&](uint32_t i) {
    const int64_t source = int64_t(first) + i - passing_shift;
    return source >= 0 && source <= UINT32_MAX &&
           std::binary_search(passing_unread.begin(), passing_unread.end(), uint32_t(source));
  };
  done = 0;
  for (uint32_t passed = 0; passed < count;) {
    // The run of sectors to write next, counted in the order asked.
    uint32_t run = 0;
    while (passed + run < count && !unread(from_end ? count - 1 - passed - run : passed + run)) ++run;
    if (run == 0) {
      ++passed;
      continue;
    }
    const uint32_t run_first = from_end ? count - passed - run : passed;
    uint32_t run_done = 0;
    const bool ok = transfer_in_order(IO_WRITE, first + run_first, bytes + std::size_t(run_first) * sector_size, run,
                                      &run_done, from_end);
    if (!ok) {
      done = passed + std::min(run_done, run);
      return false;
    }
    passed += run;
  }
  done = count;
  return true;
}

bool stddisk::flush() {
  if (!unflushed) return true;
  unflushed = 0;
  if (flush_device()) return true;
  // What reached the device of the writes since the last flush is not
  // known, its tables included: the engine reads them again before its
  // call answers, and after a write from outside (the editor's) when they
  // are next asked for.
  if (engine_call_depth() != 0)
    tables_unknown = 1;
  else
    tables_stale = 1;
  return false;
}

uint32_t stddisk::chs_sector_limit() const { return chs_sector_limit_of(this); }

uint32_t stddisk::position_in_computer() const { return computer ? computer->position_of(this) : 0; }

bool stddisk::set_sector_size(uint32_t size) {
  if (!is_power_of_two(size)) return false;
  if (size > sector_buffer_size) {
    const std::size_t block_size = std::size_t(size) * 2 + 1;
    void* block = std::malloc(block_size);
    if (!block) return false;
    std::free(sector_buffer_block);
    sector_buffer_block = block;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + size - 1) & ~uintptr_t(size - 1);
    sector_buffer = reinterpret_cast<uint8_t*>(aligned);
    sector_buffer_size = size;
  }
  sector_size = size;
  return true;
}

void stddisk::set_interface(uint32_t bus_type_value, uint32_t adapter_value, uint32_t bus_value,
                            uint32_t device_value) {
  bus_type = bus_type_value;
  adapter = adapter_value;
  bus = bus_value;
  device = device_value;
}

void stddisk::set_geometry(uint8_t sectors_per_track, uint8_t highest_head) {
  geometry.sector = sectors_per_track;
  geometry.head = highest_head;
  geometry.cylinder = sectors_per_track == 0 ? 0 : last_sector / (uint32_t(highest_head) + 1) / sectors_per_track;
}

void stddisk::set_model(const char* text, std::size_t length) {
  model_text.clear();
  if (!text) return;
  bool blank_pending = false;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_blank_or_control(c)) {
      blank_pending = !model_text.empty();
      continue;
    }
    if (blank_pending) model_text.push_back(' ');
    blank_pending = false;
    model_text.push_back(char(c));
  }
}

void stddisk::start_read_speed() {
  speed_start_ms = clock_now();
  sectors_read_since_start = 0;
}

bool stddisk::sample_read_speed(bool stop) {
  if (speed_start_ms == 0) return true;
  const uint32_t elapsed = clock_now() - speed_start_ms;
  if (stop) speed_start_ms = 0;
  if (elapsed < min_sample_ms) return false;
  if (speed_sectors_written != 0) return true;
  if (sectors_read_since_start < min_sample_sectors) return false;
  speed_sectors += sectors_read_since_start;
  speed_total_ms += elapsed;
  const uint64_t rate = uint64_t(speed_sectors) * sector_size * 1000u / speed_total_ms;
  read_rate = uint32_t(std::min<uint64_t>(rate, std::numeric_limits<uint32_t>::max()));
  return true;
}

// ---------------------------------------------------------------- plain_disk

plain_disk::~plain_disk() {
  // Partitions whose removal is pending, and EBRs kept for them, are in the
  // tree only: the region list alone would leave them behind.
  destroy_tables();
  if (saved_root) {
    destroy_holder_tree(saved_root);
    saved_root = nullptr;
  }
}

void plain_disk::save_flag_pair() {
  saved_overlay_type = overlay_type_value;
  saved_lba_type_mode = lba_type_mode_value;
}

void plain_disk::restore_flag_pair() {
  overlay_type_value = saved_overlay_type;
  lba_type_mode_value = saved_lba_type_mode;
}

void plain_disk::release_tables() { release_region_list(this); }

void plain_disk::destroy_tables() { destroy_table_tree(this); }

// ---------------------------------------------------------------- local_disk

local_disk::local_disk(da_computer* owner) { computer = owner; }
