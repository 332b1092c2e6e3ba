// A physical drive of this machine, reached through the disk-access layer.
#pragma once

#include "engine/local/frimlok.h"
#include "engine/model/disk.h"

#include <cstdint>
#include <vector>

class disk_w : public local_disk {
 public:
  // Applies the drive's information (geometry, BIOS data, identity). The
  // handle is owned from here on and closed by the destructor, also when the
  // drive turns out unusable (constructed() false). The access flag is
  // exclusive, and clear when the layer could open the drive only for reading.
  disk_w(da_computer* owner, fk_handle handle, uint32_t drive_index, bool exclusive, bool bios_limit_option);
  ~disk_w() override;

  // False when the drive information was unusable; such a disk is destroyed
  // by whoever built it.
  bool constructed() const { return usable; }

  bool raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) override;
  bool flush_device() override;
  bool hide_from_os() override;
  bool set_volume_letter(uint32_t first, uint32_t count, uint8_t letter) override;

  fk_handle drive_handle = nullptr;
  uint32_t drive_index = 0;  // 1-based, as given to fkOpenDrive
  // Without the access flag because the drive of this index keeps the same
  // sectors writable under another name (0: none).
  uint32_t same_as_drive = 0;
  // Read-only: the writable drives over some of its sectors, and where.
  std::vector<fk_shared_drive> shared_drives;

 private:
  bool apply_drive_info(bool exclusive, bool bios_limit_option);
  bool synchronize();

  bool usable = false;
};

// Gives each disk of the computer that is read-only because another of its
// drives keeps the same sectors writable (disk_w::same_as_drive) the id of
// that disk (stddisk::same_as_disk), and each read-only disk the disks that
// write some of its sectors under other names (stddisk::shared_with). Run
// once the computer's disks are all built.
void name_writers_of_shared_sectors(da_computer* computer);
