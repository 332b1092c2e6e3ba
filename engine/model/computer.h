// A computer of the engine's model: its list of disks and the settings the
// letter emulation and the operating-system handover need. The engine keeps
// a process-wide list of computers: each one joins the end of it when it is
// built and leaves it when it is destroyed.
#pragma once

#include <cstdint>

class stddisk;
class vol_handler;

// Start-up status of a computer.
enum : uint32_t {
  COMPUTER_STATUS_OK = 0,
  // 1, 2, 3: the disk-access library could not be started (local computer).
};

// The computer's OS letter scheme when the operating system's own letters
// are not followed.
inline constexpr uint32_t no_os_letter_scheme = 8;

class da_computer {
 public:
  da_computer();
  da_computer(const da_computer&) = delete;
  da_computer& operator=(const da_computer&) = delete;
  // Leaves the global list, destroys each disk's current and baseline table
  // trees, then the disks.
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

  da_computer* next = nullptr;  // the global list
  da_computer* prev = nullptr;
  stddisk* first_disk = nullptr;
  stddisk* last_disk = nullptr;
  uint8_t can_create = 0;  // some disk has an empty entry or a free slot
  uint32_t status = COMPUTER_STATUS_OK;
  uint32_t free_letters = 0;  // bit 0 = letter C
  uint32_t saved_free_letters = 0;
  uint32_t id = 0;  // from a process-wide counter starting at 0
  uint8_t restart_needed = 0;
  uint8_t layout_update = 0;  // layout changes are handed to the operating system
  uint32_t os_kind = 7;
  uint32_t os_letter_scheme = no_os_letter_scheme;
  uint8_t library_order = 0;  // disks in the library's order, not by BIOS number
};

// --- the global list ---
using computer_filter_fn = bool (*)(const da_computer* computer);

// The computer after the given one (the first when null) that passes the
// filter (every computer passes a null filter); null at the end.
da_computer* next_computer(const da_computer* after, computer_filter_fn filter);
// Null when no computer has that id.
da_computer* find_computer_by_id(uint32_t id);
// Destroys every computer that passes the filter (all when it is null).
void destroy_computers(computer_filter_fn filter);
// The first computer whose can-create flag is set, or null.
da_computer* computer_that_can_create();
// Copies every computer's free-letter mask to its saved copy, and back.
void save_free_letter_masks();
void restore_free_letter_masks();
