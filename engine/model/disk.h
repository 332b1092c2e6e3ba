// Disk objects: the sector devices of the engine's model and the one transfer
// operation through which every sector is read or written.
//
//   simpledisk  abstract sector device (geometry + transfer)
//   stddisk     a disk of a computer: identity, counters, holder lists, the
//               transfer with its per-sector error handling
//   plain_disk  adds the partition-table state
//   local_disk  a disk of this machine
//
// The engine is single-threaded: disks, their counters and the shared sector
// buffer are used by the thread that runs the engine call.
#pragma once

#include "engine/model/callbacks.h"
#include "engine/ptable/chs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class holder;
class table_holder;
class da_computer;

// The abstract sector device. The data mover reads the first three fields of
// any device (also of devices that are not disks of a computer).
class simpledisk {
 public:
  simpledisk() = default;
  simpledisk(const simpledisk&) = delete;
  simpledisk& operator=(const simpledisk&) = delete;
  virtual ~simpledisk() = default;

  // Reads (IO_READ), writes (IO_WRITE) or synchronizes (IO_SYNC) count
  // sectors from first into or from buffer (count x sector size bytes).
  // done (may be null) receives the number of sectors passed.
  virtual bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) = 0;
  // Makes every sector written so far reach the device itself, past the
  // caches on the way: a write the device did not take is lost although its
  // transfer succeeded, and so every writer that calls its work done
  // flushes first, once at its end. false when the device reports such a
  // loss. A device with nothing to flush answers true.
  virtual bool flush() { return true; }

  uint32_t sector_size = 512;  // bytes, a power of two
  uint32_t last_sector = 0;    // sector count - 1
  // sector = sectors per track, head = highest head, cylinder = highest cylinder
  chs geometry{63, 15, 0};
};

// Boot-manager information kept with the partition tables (8 bytes on disk).
struct pathvane_info {
  uint32_t start_sector = 0;
  uint8_t flag = 0;
  uint8_t patch[2] = {0, 0};
  uint8_t restore_boot_code = 0;
};

// The extra drive record of the BIOS: 3 bytes, then the extended drive
// parameter block.
inline constexpr std::size_t drive_extra_size = 33;
inline constexpr std::size_t drive_extra_sector_count_offset = 19;      // u64
inline constexpr std::size_t drive_extra_bytes_per_sector_offset = 27;  // u16

// The initial overlay type: no table walk has run yet.
inline constexpr uint8_t overlay_type_unwalked = 0xBB;

class stddisk : public simpledisk {
 public:
  stddisk();
  ~stddisk() override;

  // Every sector of the program passes here. Ranges reaching past sector
  // 0xFFFFFFFF are refused. On a failing range the sectors are retried one by
  // one and the I/O error callback decides about each failing one.
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) final;
  // As transfer, but a failing range is retried from its last sector down,
  // so that a copy that runs from the end (its target above its source)
  // keeps its order: when a sector fails part-way, every sector below it is
  // as it was, and no source sector is overwritten before it was copied.
  // done receives the sectors passed counted from the end: the range's last
  // done sectors went through.
  bool transfer_from_end(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done);

  // The device work behind transfer. done is preset by the caller to count.
  virtual bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) = 0;

  // Flushes the device (flush_device) when a write came since the last
  // flush or synchronize. Its failure is told to the writer whose work it
  // ends, and only to that one: the next flush is asked of the device again
  // only after a new write.
  bool flush() final;
  // The device work behind flush.
  virtual bool flush_device() { return true; }

  // --- virtual operations (stddisk answers 0, false or null; the setters do
  // nothing; plain_disk answers from its fields) ---
  virtual void save_flag_pair() {}
  virtual void release_tables() {}
  virtual void destroy_tables() {}
  virtual bool hide_from_os() { return false; }
  virtual void restore_flag_pair() {}
  virtual uint32_t get_batch_mark() const { return 0; }
  virtual uint32_t reserved_value_a() const { return 0; }  // always 0
  virtual const uint8_t* get_drive_extra() const { return nullptr; }
  virtual uint32_t archive_value() const { return 0; }
  virtual bool mbr_relocated() const { return false; }
  virtual uint32_t reserved_value_b() const { return 0; }  // always 0
  virtual uint32_t chs_sector_limit() const;
  virtual table_holder* root_table() const { return nullptr; }
  virtual ::pathvane_info* pathvane_info() { return nullptr; }
  virtual table_holder** root_table_slot() { return nullptr; }
  virtual table_holder** saved_root_table_slot() { return nullptr; }
  virtual bool standalone_letters() const { return false; }
  virtual uint32_t disk_signature() const { return 0; }
  virtual uint32_t position_in_computer() const;
  virtual uint8_t overlay_type() const { return 0; }
  virtual uint8_t lba_type_mode() const { return 0; }
  virtual bool reserved_flag() const { return false; }  // always false
  virtual bool bios_geometry_valid() const { return true; }
  virtual bool is_live() const { return false; }
  virtual bool has_free_slot() const { return false; }
  virtual bool has_dos_partition() const { return false; }
  virtual bool has_pathvane() const { return false; }
  virtual bool has_empty_entry() const { return false; }
  virtual void set_batch_mark(uint32_t) {}
  virtual void set_mbr_relocated(bool) {}
  virtual void set_has_free_slot(bool) {}
  virtual void set_has_dos_partition(bool) {}
  virtual void set_has_pathvane(bool) {}
  virtual void set_standalone_letters(bool) {}
  virtual void set_disk_signature(uint32_t) {}
  virtual void set_has_empty_entry(bool) {}
  virtual void set_overlay_type(uint8_t) {}
  virtual void set_lba_type_mode(uint8_t) {}
  virtual bool set_volume_letter(uint32_t first, uint32_t count, uint8_t letter) { return false; }
  virtual void set_root_table(table_holder*) {}

  // --- plain operations ---
  // Refuses 0 and non-powers of two. Grows the shared sector buffer when
  // size exceeds it; false (old size kept) when that allocation fails.
  bool set_sector_size(uint32_t size);
  void set_interface(uint32_t bus_type, uint32_t adapter, uint32_t bus, uint32_t device);
  // Stores both and derives the highest cylinder from the last sector.
  void set_geometry(uint8_t sectors_per_track, uint8_t highest_head);
  // Blank-normalised copy of text (see disk.cpp); an empty result is no model.
  void set_model(const char* text, std::size_t length);
  const char* model() const { return model_text.empty() ? nullptr : model_text.c_str(); }

  void start_read_speed();
  // True when no measurement runs, or a new rate was taken, or the disk was
  // written meanwhile (no new rate then); false when too little time passed or
  // too few sectors were read.
  bool sample_read_speed(bool stop);

  // --- fields ---
  stddisk* next_disk = nullptr;
  stddisk* prev_disk = nullptr;
  holder* first_holder = nullptr;  // the region list, sorted by first sector
  holder* last_holder = nullptr;
  holder* first_free_copy = nullptr;  // copies of the free regions
  holder* last_free_copy = nullptr;
  std::u16string drive_text;
  uint8_t present = 0;  // the drive information was applied
  std::u16string system_name;
  uint8_t written = 0;  // set by every write, cleared by a successful synchronize
  // Set by every write, cleared by a flush or a synchronize (which flushes
  // the device as it hands the layout over), whatever came of them.
  uint8_t unflushed = 0;
  uint8_t bios_number = 0;
  uint8_t bios_number_valid = 0;
  uint32_t speed_total_ms = 0;
  uint32_t speed_start_ms = 0;  // 0 = no measurement running
  da_computer* computer = nullptr;
  uint32_t sectors_read = 0;
  uint32_t speed_sectors = 0;             // accumulated over the measurement
  uint32_t sectors_read_since_start = 0;  // since the measurement started
  uint32_t sectors_written = 0;
  uint32_t speed_sectors_written = 0;  // any write spoils later rate samples
  uint8_t ignore_all = 0;              // the user chose to ignore all errors on this disk
  // A transfer goes on past each sector the device fails, without asking:
  // the sector alone is lost (a read gives zeros for it). Set only while a
  // change whose way back failed copies its data to the place its tables
  // name (engine/ops/change_plan.h), with what that copy needs: a sector
  // whose read failed is never written at its place in the target (which
  // may hold its data from the first copy already), and once the device
  // failed so many writes the transfer fails (a device that takes no more
  // writes is not tried sector by sector to the end).
  uint8_t passing_failed_sectors = 0;
  int64_t passing_shift = 0;             // the target's first sector less the source's
  std::vector<uint32_t> passing_unread;  // the source's sectors whose reads failed, in order
  uint64_t passing_write_failures_left = 0;
  // The writes the device failed (each range or sector it was asked), for
  // the way back to bound what it tries.
  uint64_t failed_writes = 0;
  uint32_t id = 0;
  uint32_t bus = 0;
  uint32_t adapter = 0;
  uint32_t device = 0;
  uint32_t bus_type = 0;
  std::string model_text;
  uint8_t exclusive = 1;   // the access flag: changes need it
  uint32_t read_rate = 1;  // bytes per second
  // The analysis pass found the rate unmeasured: it is measured when first
  // asked for (settled_read_rate), not while the program starts.
  bool read_speed_due = false;
  uint32_t query_value_a = 0;  // kept for the command interface
  uint32_t query_value_b = 0;
  uint8_t mark = 0;
  // The sectors the device reports, which may be more than the 32-bit
  // sector numbers reach; 0 when only the model's count is known.
  uint64_t device_sectors = 0;
  // Without the access flag because another program holds the drive for
  // writing: the user is told why it is read-only.
  uint8_t held_elsewhere = 0;
  // Without the access flag because the disk of this id keeps some of the
  // same sectors writable under another name (the same image, a link to
  // it, a loop device over it, a partition of it): 0 when none does.
  uint32_t same_as_disk = 0;
  // A writable disk that keeps some of this read-only disk's sectors under
  // another name, and where: this disk's first byte is byte offset of that
  // disk (negative when this disk begins before it).
  struct shared_bytes {
    uint32_t disk_id = 0;
    int64_t offset = 0;
  };
  // Every such disk (same_as_disk's among them): a write through one of
  // them changes what this disk reads (engine/model/other_names.h).
  std::vector<shared_bytes> shared_with;
  // A write from outside the engine went over one of the disk's partition
  // tables: the model no longer holds what the disk does, and is read again
  // when next asked for (engine/model/stale_tables.h).
  uint8_t tables_stale = 0;
  // A write of the engine's own to the disk failed, or found a table there
  // that another program changed: what the disk holds is known only once it
  // is read again, which the engine does before its call answers
  // (engine/ops/table_reread.h).
  uint8_t tables_unknown = 0;
  // A change of the engine's failed, and so did its way back: the disk may
  // hold a partition's data where no table names it whole. The engine's
  // answer says so (API_ERR_WAY_BACK_FAILED) and the mark goes.
  uint8_t way_back_failed = 0;

  // The device's sector count, never less than the model's.
  uint64_t device_sector_count() const {
    return device_sectors > uint64_t(last_sector) + 1 ? device_sectors : uint64_t(last_sector) + 1;
  }

 private:
  bool transfer_in_order(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done, bool from_end);
  bool passes_over_unread(uint32_t first, uint32_t count) const;
  bool write_past_unread(uint32_t first, uint8_t* bytes, uint32_t count, uint32_t& done, bool from_end);
};

class plain_disk : public stddisk {
 public:
  plain_disk() = default;
  // Destroys the table tree and the baseline tree with the region list.
  ~plain_disk() override;

  void save_flag_pair() override;
  void release_tables() override;
  void destroy_tables() override;
  void restore_flag_pair() override;
  uint32_t get_batch_mark() const override { return batch_mark; }
  const uint8_t* get_drive_extra() const override { return drive_extra.get(); }
  uint32_t archive_value() const override { return archive_kept_value; }
  bool mbr_relocated() const override { return relocated_mbr != 0; }
  uint32_t chs_sector_limit() const override { return chs_limit; }
  table_holder* root_table() const override { return root; }
  ::pathvane_info* pathvane_info() override { return &pathvane; }
  table_holder** root_table_slot() override { return &root; }
  table_holder** saved_root_table_slot() override { return &saved_root; }
  bool standalone_letters() const override { return standalone_letters_flag != 0; }
  uint32_t disk_signature() const override { return signature; }
  uint8_t overlay_type() const override { return overlay_type_value; }
  uint8_t lba_type_mode() const override { return lba_type_mode_value; }
  bool bios_geometry_valid() const override { return bios_geometry_applied != 0; }
  bool has_free_slot() const override { return free_slot != 0; }
  bool has_dos_partition() const override { return dos_partition != 0; }
  bool has_pathvane() const override { return pathvane_present != 0; }
  bool has_empty_entry() const override { return empty_entry != 0; }
  void set_batch_mark(uint32_t v) override { batch_mark = v; }
  void set_mbr_relocated(bool v) override { relocated_mbr = v; }
  void set_has_free_slot(bool v) override { free_slot = v; }
  void set_has_dos_partition(bool v) override { dos_partition = v; }
  void set_has_pathvane(bool v) override { pathvane_present = v; }
  void set_standalone_letters(bool v) override { standalone_letters_flag = v; }
  void set_disk_signature(uint32_t v) override { signature = v; }
  void set_has_empty_entry(bool v) override { empty_entry = v; }
  void set_overlay_type(uint8_t v) override { overlay_type_value = v; }
  void set_lba_type_mode(uint8_t v) override { lba_type_mode_value = v; }
  void set_root_table(table_holder* table) override { root = table; }

  uint8_t bios_geometry_applied = 0;
  std::unique_ptr<uint8_t[]> drive_extra;  // drive_extra_size bytes, or null
  uint32_t archive_kept_value = 0;         // 0 for live disks
  uint32_t bios_limit_sector = 0;
  uint32_t batch_mark = 0;
  uint8_t relocated_mbr = 0;
  uint8_t free_slot = 0;
  uint8_t dos_partition = 0;
  uint8_t empty_entry = 0;
  uint32_t chs_limit = 0;  // 0 until the BIOS geometry is applied
  table_holder* root = nullptr;
  table_holder* saved_root = nullptr;
  ::pathvane_info pathvane;
  uint8_t pathvane_present = 0;
  uint8_t standalone_letters_flag = 0;
  uint32_t signature = 0;
  uint8_t saved_overlay_type = overlay_type_unwalked;
  uint8_t saved_lba_type_mode = 2;
  uint8_t overlay_type_value = overlay_type_unwalked;
  uint8_t lba_type_mode_value = 2;
};

// A disk of this machine; owner is the local computer.
class local_disk : public plain_disk {
 public:
  explicit local_disk(da_computer* owner);
  bool is_live() const override { return true; }
};

// The engine-wide sector buffer for table reads and writes: aligned to its
// own size, as large as the largest sector size seen, never freed before exit.
uint8_t* shared_sector_buffer();
uint32_t shared_sector_buffer_size();

// Set by every write transfer on any disk.
bool some_sector_written();
void clear_some_sector_written();

// The millisecond clock of the read-speed measurement (never 0 while a
// measurement runs). Tests install their own; null restores the real clock.
using disk_clock_fn = uint32_t (*)();
void set_disk_clock(disk_clock_fn fn);
