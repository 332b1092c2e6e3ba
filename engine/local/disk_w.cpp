/*
 * Wraps a drive opened through the fk layer as a local disk. The constructor reads the drive's
 * info once and takes geometry, size, sector size, interface and model from it. A drive whose info
 * fails, or which is unusable, is left not usable. Transfers, flushing, hiding and volume letters
 * call the fk layer with the held handle, and the destructor closes it.
 * name_writers_of_shared_sectors needs every disk_w of the computer already in its list.
 */
#include "engine/local/disk_w.h"

#include "common/little_endian.h"
#include "engine/model/computer.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint8_t first_bios_number = 0x80;
constexpr uint32_t max_highest_head = 255;
constexpr uint32_t max_sectors_per_track = 63;
constexpr uint32_t max_bios_cylinder = 1023;
constexpr uint16_t bios_extension_bytes_per_sector = 512;

bool has_flags(uint32_t flags, uint32_t bits) { return (flags & bits) == bits; }

// For last sector 1,000,000 with highest head 15 and 63 sectors this gives 992; no sectors per
// track gives 0.
uint32_t cylinders_for(uint32_t last, const chs& g) {
  return g.sector == 0 ? 0 : last / (uint32_t(g.head) + 1) / g.sector;
}

uint32_t capped_last_sector(uint64_t count) {
  // Callers pass a nonzero count, so count - 1 cannot wrap; a count beyond 32 bits caps the last
  // sector at the uint32_t maximum.
  return uint32_t(std::min<uint64_t>(count - 1, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

disk_w::disk_w(da_computer* owner, fk_handle handle, uint32_t index, bool exclusive_access, bool bios_limit_option)
    : local_disk(owner), drive_handle(handle), drive_index(index) {
  // usable is false when the info cannot be read or the drive is absent, unavailable or without
  // geometry; the handle is kept anyway and closed by the destructor.
  usable = apply_drive_info(exclusive_access, bios_limit_option);
}

disk_w::~disk_w() {
  if (drive_handle) fkClose(drive_handle);
}

bool disk_w::apply_drive_info(bool exclusive_access, bool bios_limit_option) {
  fk_drive_info info;
  if (fkGetDriveInfo(drive_handle, &info) != FK_OK) return false;
  // A drive that reports no heads has no geometry to address it by; taking
  // 0 - 1 as the highest head would invent a 255-head drive.
  if (info.sectors_per_track == 0 || info.heads == 0 || !(info.flags & FK_DRIVE_PRESENT) || info.sector_count == 0 ||
      (info.flags & FK_DRIVE_UNAVAILABLE))
    return false;

  // 256 heads give highest head 255 and 16 heads give 15; more than 256 heads are capped at 255.
  geometry.head = uint8_t(std::min(info.heads - 1, max_highest_head));
  geometry.sector = uint8_t(std::min(info.sectors_per_track, max_sectors_per_track));
  const uint32_t library_last = capped_last_sector(info.sector_count);

  // Only a drive with a BIOS number of 0x80 or above gets BIOS geometry and limits.
  if (info.bios_number >= first_bios_number && info.bios_number <= 0xFF) {
    // Kept so that a BIOS geometry with 0 sectors per track can be undone.
    const chs remembered = geometry;
    if (info.flags & FK_DRIVE_BIOS_GEOMETRY) {
      const uint8_t packed[chs_packed_size] = {info.bios_geometry.highest_head,
                                               info.bios_geometry.sector_and_cylinder_high,
                                               info.bios_geometry.cylinder_low};
      // The three BIOS bytes are laid out as chs_unpack reads them and unpacked over the geometry.
      chs_unpack(geometry, packed, /*large_heads=*/true);
    } else {
      // Without BIOS geometry, the cylinders are counted from the library's size and capped at
      // 1023.
      geometry.cylinder = std::min(cylinders_for(library_last, geometry), max_bios_cylinder);
    }
    // Every bit of the mask must be set, not just one of them.
    if (has_flags(info.flags, FK_DRIVE_BIOS_EXTENSIONS)) {
      drive_extra.reset(new uint8_t[drive_extra_size]);
      std::memcpy(drive_extra.get(), info.extra, drive_extra_size);
    }
    if (geometry.sector == 0) {
      geometry = remembered;
    } else {
      uint32_t highest_chs_lba = 0;
      // The geometry's own highest sector, head and cylinder are converted to an LBA, which
      // becomes the CHS limit and for now the last sector.
      chs_to_lba(highest_chs_lba, chs{geometry.sector, geometry.head, geometry.cylinder}, geometry);
      last_sector = highest_chs_lba;
      chs_limit = highest_chs_lba;
      if (drive_extra) {
        const uint64_t bytes_per_sector = read_le16(drive_extra.get() + drive_extra_bytes_per_sector_offset);
        const uint64_t extension_count = read_le64(drive_extra.get() + drive_extra_sector_count_offset);
        // The extension's count is taken only with 512-byte sectors and only when it reaches past
        // the CHS limit; the cylinders are then recounted from it.
        if (bytes_per_sector == bios_extension_bytes_per_sector && extension_count > last_sector) {
          last_sector = capped_last_sector(extension_count);
          geometry.cylinder = cylinders_for(last_sector, geometry);
        }
      }
      bios_geometry_applied = 1;
      bios_limit_sector = last_sector;
      bios_number = uint8_t(info.bios_number);
      bios_number_valid = 1;
      // Without extension data and with the option set, the BIOS limit becomes the library's full
      // size rather than the CHS limit.
      if (!drive_extra && bios_limit_option) bios_limit_sector = library_last;
    }
  }

  // Whatever the BIOS branch found, the last sector and cylinders are recounted here from the
  // library's count. Its heads and sectors per track stay, and its limits remain only in chs_limit
  // and bios_limit_sector.
  last_sector = library_last;
  device_sectors = info.sector_count;
  geometry.cylinder = cylinders_for(library_last, geometry);

  // An unsupported sector size makes the disk unusable even though its geometry is already set.
  if (!set_sector_size(info.sector_size)) return false;
  set_interface(info.bus_type, info.adapter, info.bus, info.device);
  set_model(info.model.data(), info.model.size());
  // The access flag opens the editing paths: a drive the layer could open
  // only for reading must not offer them, or every save would fail.
  exclusive = exclusive_access && info.writable;
  held_elsewhere = info.held_elsewhere;
  same_as_drive = info.same_as;
  shared_drives = info.shared;
  drive_text = info.drive_text;
  system_name = info.system_name;
  present = 1;
  return true;
}

bool disk_w::raw_transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t& done) {
  // done is reported as the full count whatever happens; only the return value tells success.
  done = count;
  switch (operation) {
    case IO_READ: return fkReadDrive(drive_handle, first, 0, count, buffer) == FK_OK;
    case IO_WRITE: return fkWriteDrive(drive_handle, first, 0, count, buffer) == FK_OK;
    case IO_SYNC: return synchronize();
    default: return false;
  }
}

bool disk_w::synchronize() {
  // Nothing has been written since the last synchronize, so there is nothing to reread and the
  // result is success.
  if (!written) return true;
  // The kernel is told to read the tables from the disk itself. Handing it a
  // layout built from the engine's model, and then writing every table of
  // the model back (what the computer's layout-update flag asks for), would
  // put back the sectors that the editor has just written: the model does not
  // follow raw sector edits. So neither is done, whatever that flag says.
  const fk_status result = fkInvalidateDrive(drive_handle, nullptr);
  // A restart-needed result counts as success, but it first sets the flag of the computer, when
  // the disk has one.
  if (result == FK_OK_RESTART_NEEDED && computer) computer->restart_needed = 1;
  if (result != FK_OK && result != FK_OK_RESTART_NEEDED) return false;
  // written is cleared only on success, so after a failure the next synchronize asks again.
  written = 0;
  return true;
}

bool disk_w::flush_device() { return fkFlushDrive(drive_handle) == FK_OK; }

bool disk_w::hide_from_os() { return fkMakeDriveInvisible(drive_handle) == FK_OK; }

bool disk_w::set_volume_letter(uint32_t first, uint32_t count, uint8_t letter) {
  return fkSetVolumeLetterEx(drive_handle, first, 0, count, 0, letter) == FK_OK;
}

void name_writers_of_shared_sectors(da_computer* computer) {
  // Finds the present disk_w of a drive index; the first match in list order wins.
  const auto disk_of_drive = [computer](uint32_t index) -> const stddisk* {
    for (stddisk* w = computer->first_disk; w; w = w->next_disk) {
      const auto* writer = dynamic_cast<const disk_w*>(w);
      if (writer && writer->present && writer->drive_index == index) return writer;
    }
    return nullptr;
  };
  // Every disk_w is handled, present or not; only the disks looked up for it must be present.
  for (stddisk* d = computer->first_disk; d; d = d->next_disk) {
    auto* reader = dynamic_cast<disk_w*>(d);
    if (!reader) continue;
    // A zero same_as_drive is not looked up.
    if (const stddisk* writer = reader->same_as_drive ? disk_of_drive(reader->same_as_drive) : nullptr)
      reader->same_as_disk = writer->id;
    // Each shared drive with a present disk adds that disk's id with the drive's offset; drives
    // without one are skipped.
    for (const fk_shared_drive& shared : reader->shared_drives)
      if (const stddisk* writer = disk_of_drive(shared.drive))
        reader->shared_with.push_back({writer->id, shared.offset});
  }
}
