/*
 * Builds the single local computer on top of the disk-access layer. The constructor records itself
 * in a process-wide pointer, starts the layer, wraps each drive the layer lists in a disk_w and
 * runs the first layout. start_library reads the layer's two flag words to refuse an unsuitable
 * start or to choose the drive order and letter scheme. attach_volumes matches each layer volume
 * to the partition that starts at its single extent and gives every remaining partition an empty
 * handler. Destruction drops the handlers, destroys the tables and disks, then stops the layer and
 * clears the pointer.
 */
#include "engine/local/local_computer.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/local/vol_handler_w.h"
#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/layout_steps.h"
#include "engine/ptable/tree_order.h"

#include <vector>

namespace {

// Set by the constructor and cleared by the destructor, only while it still names that object.
// create and get both read it.
local_computer* the_local_computer = nullptr;

// What the computer's OS kind becomes under the library's own drive order.
constexpr uint32_t os_kind_library_order_b2 = 2;
constexpr uint32_t os_kind_library_order = 3;
// OS letter schemes: the operating system's own letters, or none followed.
constexpr uint32_t os_letter_scheme_followed = 7;
// The flag that start flag 4 hands to the layer.
constexpr uint32_t layer_global_flag = 1;
// The free-letter mask of the layer has bit 2 for letter C; the computer's
// has bit 0.
constexpr unsigned layer_letter_shift = 2;

bool flag_set(uint32_t word, uint32_t bit) { return (word & bit) != 0; }

// The first partition of the disk's table tree that has no volume handler
// yet and starts at the given sector.
holder* partition_starting_at(stddisk* disk, uint64_t first_sector) {
  holder* found = nullptr;
  // Returning false stops the walk at the first match. Partitions that already have a handler are
  // skipped, so two volumes at the same start never share a partition.
  visit_tree_entries(disk, [&](const tree_entry& e) {
    holder* h = e.region;
    if (h->is_partition() && !h->vol_handler() && uint64_t(h->first_sector) == first_sector) {
      found = h;
      return false;
    }
    return true;
  });
  return found;
}

// Only present disk_w disks count. A disk that is not present keeps its drive index but never
// matches.
disk_w* present_drive(da_computer* computer, uint32_t drive_index) {
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) {
    auto* w = dynamic_cast<disk_w*>(d);
    if (w && w->present && w->drive_index == drive_index) return w;
  }
  return nullptr;
}

// Reads the volume's information with its one extent. False for a volume
// the layer cannot describe or that lies in more than one piece.
bool read_single_extent(fk_handle volume, fk_volume_info& info, fk_volume_extent& extent) {
  info = fk_volume_info{};
  // The first call passes no buffer and only learns the size the extents need; any size other than
  // exactly one extent rejects the volume. The second call fills that one extent.
  if (fkGetVolumeInfo(volume, &info) != FK_OK || info.extents_size != sizeof(fk_volume_extent)) return false;
  info.extents = &extent;
  info.extents_size = sizeof(fk_volume_extent);
  return fkGetVolumeInfo(volume, &info) == FK_OK;
}

}  // namespace

local_computer* local_computer::get() { return the_local_computer; }

local_computer* local_computer::create(uint32_t start_flags) {
  // A second call returns the existing computer and ignores the new start flags.
  if (the_local_computer) return the_local_computer;
  return new local_computer(start_flags);
}

local_computer::local_computer(uint32_t start_flags) {
  // The pointer is set before the layer starts, so get names the object throughout construction,
  // even when the start fails.
  the_local_computer = this;
  start_library(start_flags);
  // first_layout runs even after a failed start, in which case there are no drives.
  first_layout(this);
}

void local_computer::start_library(uint32_t start_flags) {
  fk_lib_info info;
  if (fkInitLib(&info) != FK_OK) {
    status = COMPUTER_STATUS_LIBRARY_FAILED;
    return;
  }
  // Set as soon as fkInitLib succeeds, so the destructor calls fkDoneLib even when a later check
  // refuses the start.
  library_started = true;
  const uint32_t flags_a = info.flags_a;
  // A missing exclusive access or missing modules stops the start unless the matching start flag
  // allows it. status then names the cause and open_drives is never called.
  if (flag_set(flags_a, FK_LIB_A_NO_EXCLUSIVE_ACCESS) && !flag_set(start_flags, LOCAL_START_ALLOW_SHARED_ACCESS)) {
    status = COMPUTER_STATUS_NO_EXCLUSIVE_ACCESS;
    return;
  }
  if (flag_set(flags_a, FK_LIB_A_MODULES_MISSING) && !flag_set(start_flags, LOCAL_START_ALLOW_MISSING_MODULES)) {
    status = COMPUTER_STATUS_MODULES_MISSING;
    return;
  }

  const uint32_t flags_b = info.flags_b;
  bool bios_limit_option = false;
  // Under the library's drive order, no OS letter scheme applies. Otherwise layout_update is taken
  // from the flags and the BIOS limit option is passed to every disk.
  if (flag_set(flags_b, FK_LIB_B_LIBRARY_ORDER)) {
    os_kind = flag_set(flags_b, FK_LIB_B_OS_KIND_2) ? os_kind_library_order_b2 : os_kind_library_order;
    library_order = 1;
    os_letter_scheme = no_os_letter_scheme;
  } else {
    layout_update = flag_set(flags_b, FK_LIB_B_LAYOUT_UPDATE);
    bios_limit_option = true;
    os_letter_scheme = os_letter_scheme_followed;
  }

  if (flag_set(start_flags, LOCAL_START_GLOBAL_FLAG)) fkSetGlobalFlags(layer_global_flag);
  open_drives(flags_a, bios_limit_option);
}

void local_computer::open_drives(uint32_t flags_a, bool bios_limit_option) {
  uint32_t count = 0;
  if (fkGetDrives(&count) != FK_OK) return;
  // Drives are opened exclusively unless the layer reported that it has no exclusive access.
  const bool exclusive = !flag_set(flags_a, FK_LIB_A_NO_EXCLUSIVE_ACCESS);
  // Drive indices run from 1 to count. A drive that fails to open, or whose disk_w fails to
  // construct, is skipped, so the disks keep the layer's order with the gaps closed.
  for (uint32_t index = 1; index <= count; ++index) {
    fk_handle handle = nullptr;
    if (fkOpenDrive(index, &handle) != FK_OK || !handle) continue;
    auto* disk = new disk_w(this, handle, index, exclusive, bios_limit_option);
    if (!disk->constructed()) {
      delete disk;  // closes the handle
      continue;
    }
    append_disk(disk);
  }
  name_writers_of_shared_sectors(this);
}

local_computer::~local_computer() {
  // Handlers go first, so the library volume handles they share are let go while the layer still
  // runs.
  drop_volume_handlers();
  // The base would destroy the disks only after this body: their drive
  // handles must be closed while the layer still runs.
  for (stddisk* disk = first_disk; disk; disk = disk->next_disk) {
    disk->destroy_tables();
    // A table tree kept in the saved slot is destroyed too, and the slot is set to null.
    if (table_holder** saved = disk->saved_root_table_slot(); saved && *saved) {
      destroy_holder_tree(*saved);
      *saved = nullptr;
    }
  }
  destroy_all_disks();
  // The layer is stopped only if fkInitLib succeeded.
  if (library_started) fkDoneLib();
  if (the_local_computer == this) the_local_computer = nullptr;
}

void local_computer::drop_volume_handlers() {
  for (stddisk* disk = first_disk; disk; disk = disk->next_disk) {
    // Handlers are dropped from the holder list, from the current table tree and from any saved
    // tree.
    for (holder* h = disk->first_holder; h; h = h->next) h->drop_vol_handler();
    const auto drop = [](const tree_entry& e) {
      e.region->drop_vol_handler();
      return true;
    };
    visit_tree_entries(disk, drop);
    if (table_holder** saved = disk->saved_root_table_slot(); saved && *saved) visit_tree_entries(disk, drop, *saved);
  }
}

vol_handler* local_computer::create_vol_handler() { return new vol_handler_w(); }

// Returns 0 when the layer is not started or knows no volume with that number.
uint32_t local_computer::volume_number(uint32_t value) {
  uint32_t number = 0;
  return fkGetVolumeNumber(value, &number) == FK_OK ? number : 0;
}

void local_computer::attach_volumes() {
  uint32_t count = 0;
  if (fkGetVolumes(&count) != FK_OK || count == 0) return;
  // Shifting right by two turns the layer's bit 2, letter C, into bit 0. The letters are read only
  // when the layer lists at least one volume.
  free_letters = saved_free_letters = fkGetFreeLetters() >> layer_letter_shift;

  for (uint32_t index = 1; index <= count; ++index) {
    fk_handle volume = nullptr;
    // Each volume opened here either passes to a new handler, which owns it from then on, or is
    // closed at once.
    if (fkOpenVolume(index, &volume) != FK_OK || !volume) continue;
    fk_volume_info info;
    fk_volume_extent extent;
    holder* partition = nullptr;
    if (read_single_extent(volume, info, extent)) {
      if (disk_w* disk = present_drive(this, extent.drive_index))
        partition = partition_starting_at(disk, extent.first_sector);
    }
    if (!partition) {
      fkClose(volume);
      continue;
    }
    // info.extents pointed at this loop's local extent, so it is cleared before the handler keeps
    // the info.
    info.extents = nullptr;
    info.extents_size = 0;
    partition->attach_vol_handler(new vol_handler_w(volume, info));
  }

  // Every partition of a present disk that still has no handler gets one without a volume, taken
  // in walk order.
  for (stddisk* disk = first_disk; disk; disk = disk->next_disk) {
    if (!disk->present) continue;
    for (holder* p : partitions_in_walk_order(disk))
      if (!p->vol_handler()) p->attach_vol_handler(create_vol_handler());
  }
}

bool is_local_computer(const da_computer* computer) { return dynamic_cast<const local_computer*>(computer) != nullptr; }

da_computer* make_local_computer(uint32_t start_flags) { return local_computer::create(start_flags); }
