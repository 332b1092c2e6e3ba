// The disk-access layer's test hooks: volumes given to image drives, the
// drive information and the library's answer reshaped, and counters of what
// the engine asked of the layer. They are built into the library
// engine_test_hooks, which only test programs link: the program's own link
// of the engine has none of them.
#pragma once

#include "engine/local/frimlok.h"

#include <cstdint>
#include <string>
#include <vector>

// Volumes of image drives, for the engine's tests. A test volume is listed
// after the kernel's volumes by every later fkInitLib, until
// fk_test_clear_volumes; it answers like a real one: a lock fails while it
// is mounted or held through another handle, a dismount unmounts it unless
// it is the root file system.
struct fk_test_process {
  uint32_t pid = 0;
  std::vector<std::u16string> files;
};

struct fk_test_volume {
  uint32_t drive_index = 1;  // as given to fkOpenDrive
  uint64_t first_sector = 0;
  uint64_t sector_count = 0;
  std::u16string label;
  uint32_t number = 0;        // 0: the layer gives one
  uint32_t extent_count = 1;  // 2: a second piece follows the first
  bool mounted = false;
  bool root = false;  // mounted at "/": never dismounted
  uint64_t usage = 0;
  std::vector<fk_test_process> open_files;
};

// What a test volume went through.
struct fk_test_volume_state {
  uint32_t number = 0;
  uint32_t open_handles = 0;
  uint32_t lock_calls = 0;
  uint32_t unlock_calls = 0;
  uint32_t dismount_calls = 0;
  bool locked = false;
  bool mounted = false;
};

// The new volume's id (from 1).
uint32_t fk_test_add_volume(const fk_test_volume& volume);
void fk_test_clear_volumes();
fk_test_volume_state fk_test_volume_state_of(uint32_t id);
void fk_test_set_volume_mounted(uint32_t id, bool mounted);
void fk_test_set_volume_label(uint32_t id, const std::u16string& label);

// From now on the sectors first..last of the drive (as fkOpenDrive numbers
// it) fail to read and write, as its bad= option would have made them: a
// disk that goes bad while the program runs. Call it while no transfer
// runs. false when the layer has no such drive.
bool fk_test_add_bad_sectors(uint32_t drive_index, uint64_t first, uint64_t last);
// From now on writes that reach sectors first..last of the drive go through
// writes_left times more, then fail with FK_ERR_IO and write nothing, while
// reads keep working: a sector that goes bad under a change, after the
// change checked it (0: from the next write on). false when the layer has
// no such drive.
bool fk_test_fail_writes(uint32_t drive_index, uint64_t first, uint64_t last, uint32_t writes_left);
// From now on reads that reach sectors first..last of the drive go through
// reads_left times more, then fail with FK_ERR_IO, while writes keep
// working: a sector whose reads go bad under a change, after the reads that
// checked it (0: from the next read on). false when the layer has no such
// drive.
bool fk_test_fail_reads(uint32_t drive_index, uint64_t first, uint64_t last, uint32_t reads_left);
// From now on every sector of the drive reads and writes again, those of its
// bad= option, of fk_test_fail_writes, fk_test_fail_reads and
// fk_test_die_after_writes too:
// the disk mended. false when the layer has no such drive.
bool fk_test_mend_sectors(uint32_t drive_index);

// From now on every flush of the drive (fkFlushDrive, and the one that
// fkInvalidateDrive begins with) fails with FK_ERR_IO, as it does on a
// device whose write-back fails, while the writes themselves succeed; fail
// false mends it. false when the layer has no such drive.
bool fk_test_fail_flushes(uint32_t drive_index, bool fail);
// From now on the drive's write-back fails as that of a device does which
// runs out of room behind its cache (a loop device over a full file
// system): every write succeeds and reads back, but the next flush (of
// fkFlushDrive or fkInvalidateDrive) puts back what the sectors held before
// the writes since the flush before it, and fails with FK_ERR_IO; lose
// false mends it. false when the layer has no such drive.
bool fk_test_lose_unflushed_writes(uint32_t drive_index, bool lose);
// A write-back that fails once: after flushes_to_pass more flushes that
// work, the next one fails; the flushes after it work again. With
// lose_writes it puts back what the writes since the flush before it went
// over, as on a device whose write-back failed once (a thin device or a
// sparse image that ran out of room for new blocks, while sectors it
// already holds take writes); without, the writes reached the device all
// the same. false when the layer has no such drive.
bool fk_test_fail_one_flush(uint32_t drive_index, uint32_t flushes_to_pass, bool lose_writes);
// Whether a flush of a drive that is an image file (not a block device)
// waits for the file system under it to write the image back, as it does
// unless this says otherwise. The tests' images are read back through the
// kernel's cache whatever a flush does, and their failing write-backs are
// the hooks above; test programs that start many engines at once turn it
// off, so that their flushes do not queue behind each other's in the file
// system's journal.
void fk_test_sync_image_files(bool sync);
// The flushes asked of the drive since fkInitLib found it, failed ones
// included; 0 when the layer has no such drive.
uint32_t fk_test_flush_count(uint32_t drive_index);
// From now on writes_left more writes of the drive go through, then the
// device takes no more: every later write fails with FK_ERR_IO and writes
// nothing, while reads and flushes keep working, as on a device that dies
// in the middle of a change. fk_test_mend_sectors brings it back to life.
// false when the layer has no such drive.
bool fk_test_die_after_writes(uint32_t drive_index, uint32_t writes_left);
// The writes asked of the drive (fkWriteDrive calls) since fkInitLib found
// it, failed ones included; 0 when the layer has no such drive.
uint64_t fk_test_write_count(uint32_t drive_index);
// The same writes, each by its first and last sector, in the order they
// were asked; empty when the layer has no such drive.
struct fk_test_write {
  uint64_t first = 0, last = 0;
  // The reads and writes of the drive asked before it, counted together
  // (the read log's too): what came first of a read and a write.
  uint64_t order = 0;
};
std::vector<fk_test_write> fk_test_write_log(uint32_t drive_index);
// The reads asked of the drive (fkReadDrive calls of at least one sector),
// each by its first and last sector, in order, failed ones included.
std::vector<fk_test_write> fk_test_read_log(uint32_t drive_index);

// Called at the end of every fkGetDriveInfo that succeeds, to reshape what
// the drive reports. Returns the previous hook; null removes it.
using fk_test_drive_info_fn = void (*)(uint32_t drive_index, fk_drive_info* info);
fk_test_drive_info_fn fk_test_set_drive_info_hook(fk_test_drive_info_fn hook);

// Called at the end of every fkInitLib with its answer; its result becomes
// fkInitLib's (a failure leaves the layer stopped). Null removes it.
using fk_test_lib_info_fn = fk_status (*)(fk_lib_info* info);
fk_test_lib_info_fn fk_test_set_lib_info_hook(fk_test_lib_info_fn hook);

// Every fk* call made so far (the hooks not counted).
uint64_t fk_test_call_count();
// Drive and volume handles open now, and when fkDoneLib last stopped the
// layer (a call while it is stopped changes nothing).
uint32_t fk_test_open_handle_count();
uint32_t fk_test_handles_left_at_done();
// The flags of the last fkSetGlobalFlags since fkInitLib.
uint32_t fk_test_global_flags();
