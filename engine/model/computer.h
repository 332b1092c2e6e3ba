// A computer of the engine's model: its list of disks and the settings the
// letter emulation and the operating-system handover need.
#pragma once

#include <cstdint>

class stddisk;
class vol_handler;

// Start-up status of a computer.
enum : uint32_t {
  COMPUTER_STATUS_OK = 0,
};

class da_computer {
 public:
  da_computer();
  da_computer(const da_computer&) = delete;
  da_computer& operator=(const da_computer&) = delete;
  // Destroys every disk of the list.
  virtual ~da_computer();

  virtual vol_handler* create_vol_handler() { return nullptr; }
  virtual uint32_t volume_number(uint32_t value) { return 0; }
  virtual bool is_live() const { return true; }
  virtual void attach_volumes() {}

  // --- the disk list (doubly linked through stddisk::next_disk/prev_disk) ---
  // Each of these also makes this computer the disk's owner.
  void append_disk(stddisk* disk);
  // Inserts disk after the given one, at the front when after is null.
  void insert_disk_after(stddisk* after, stddisk* disk);
  // Takes disk out of the list; a disk not in this list is left alone.
  void unlink_disk(stddisk* disk);
  void destroy_all_disks();
  uint32_t disk_count() const;
  // The n-th disk counted from 1; null for 0 and past the end.
  stddisk* disk_at(uint32_t n) const;
  // 1-based position of disk in the list, 0 when it is not in it.
  uint32_t position_of(const stddisk* disk) const;

  da_computer* next_computer = nullptr;
  da_computer* prev_computer = nullptr;
  stddisk* first_disk = nullptr;
  stddisk* last_disk = nullptr;
  uint8_t can_create = 0;
  uint32_t status = COMPUTER_STATUS_OK;
  uint32_t free_letters = 0;  // bit 0 = letter C
  uint32_t saved_free_letters = 0;
  uint32_t id = 0;  // from a process-wide counter starting at 0
  uint8_t restart_needed = 0;
  uint8_t layout_update = 0;  // layout changes are handed to the operating system
  uint32_t os_kind = 7;
  uint32_t os_letter_scheme = 8;
  uint8_t library_order = 0;  // disks in the library's order, not by BIOS number
};
