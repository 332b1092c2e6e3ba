// The computer the program runs on: its drives as the disk-access layer
// lists them, each a disk_w, with the volumes of the operating system
// attached to their partitions. There is at most one; a process-wide pointer
// names it from its construction to its destruction.
#pragma once

#include "engine/model/computer.h"

#include <cstdint>

// Start flags the local computer reads (the engine's start flags pass them on).
enum : uint32_t {
  LOCAL_START_ALLOW_MISSING_MODULES = 0x1,  // start although the layer lacks modules
  LOCAL_START_ALLOW_SHARED_ACCESS = 0x2,    // start although drives are not held exclusively
  LOCAL_START_GLOBAL_FLAG = 0x4,            // fkSetGlobalFlags(1)
};

// Start-up status of the local computer (da_computer::status).
enum : uint32_t {
  COMPUTER_STATUS_MODULES_MISSING = 1,
  COMPUTER_STATUS_LIBRARY_FAILED = 2,
  COMPUTER_STATUS_NO_EXCLUSIVE_ACCESS = 3,
};

class local_computer : public da_computer {
 public:
  // The local computer, or null.
  static local_computer* get();
  // The existing local computer, else a new one built with the start flags:
  // the layer started, the drives opened (usable ones become disks, in the
  // layer's order), then the first layout (tables read, volumes attached,
  // baselines taken, numbers and letters computed).
  static local_computer* create(uint32_t start_flags);

  // Gives up the volumes and the drives before the layer is stopped: closing
  // a handle after fkDoneLib would close nothing the layer still knows.
  ~local_computer() override;

  vol_handler* create_vol_handler() override;
  uint32_t volume_number(uint32_t value) override;
  bool is_live() const override { return true; }
  // Every volume the layer lists goes to the partition that starts where its
  // one extent starts (first sector compared in 64 bits) on the drive the
  // extent names; a volume in several extents, or one no partition matches,
  // is closed. Then every partition still without a handler gets an empty one.
  void attach_volumes() override;

 private:
  explicit local_computer(uint32_t start_flags);
  // Starts the layer and opens the drives; when the layer does not start or
  // refuses this start, status says why and there are no drives.
  void start_library(uint32_t start_flags);
  void open_drives(uint32_t flags_a, bool bios_limit_option);
  void drop_volume_handlers();

  bool library_started = false;
};

// True when the computer is the local computer's class.
bool is_local_computer(const da_computer* computer);

// local_computer::create, as the engine's computer factory takes it.
da_computer* make_local_computer(uint32_t start_flags);
