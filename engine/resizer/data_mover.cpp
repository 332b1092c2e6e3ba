/*
 * Runs the data mover's steps on partitions. data_mover_run performs the steps selected by MOVER_
 * flags in a fixed order: open or detect the source, make a target object from it, set a label,
 * prepare, wipe or copy into a target file system, back up through a snapshot, repair the boot
 * sector. One opened fs_base is shared between the steps. Errors travel as exceptions inside and
 * become message strings in data_mover_call and the wrappers, which retry a label change needing a
 * resize as a full copy. partly_written tells whether a failing step had already written to the
 * target.
 */
#include "engine/resizer/data_mover.h"

#include "engine/resizer/bit_array.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_factory.h"
#include "engine/resizer/packed_array.h"
#include "engine/resizer/snapshot_device.h"

#include <cstring>
#include <memory>
#include <new>

namespace resizer {

namespace {

bool ranges_overlap(uint32_t first_a, uint32_t count_a, uint32_t first_b, uint32_t count_b) {
  // The ranges are half-open and summed in 64 bits so first + count cannot wrap. For example,
  // (100,50) and (150,10) touch without overlapping.
  return uint64_t{first_a} < uint64_t{first_b} + count_b && uint64_t{first_b} < uint64_t{first_a} + count_a;
}

// Runs a step that may change the target, then flushes what it wrote: the
// step is done when its sectors are on the disk. A failure after the target
// was written marks it partly written.
template <typename Step>
void changing_target(fs_base& target, uint8_t& partly_written, Step step) {
  try {
    step();
    // The flush is inside the try, so a failing flush also marks the target partly written.
    target.flush_writes();
  } catch (...) {
    // A step that failed before any sector was written leaves partly_written as it was.
    if (target.sectors_written() != 0) partly_written = 1;
    throw;
  }
}

fs_base& need(const std::unique_ptr<fs_base>& opened) {
  // Steps 4 to 7 use this to fail with the missing-source error when neither step 2 nor step 3
  // produced an object.
  if (!opened) throw Error(text_source_not_specified);
  return *opened;
}

}  // namespace

void data_mover_run(uint32_t flags, const fs_options* options_given, partition_info& source, partition_info& result,
                    uint8_t* partly_written_out, const snapshot_params* snapshot, written_extent* written) {
  // written is cleared first, so an early failure reports no extent. A null options pointer means
  // default options, and a null partly_written pointer writes to a local.
  if (written) *written = written_extent{};
  const fs_options cleared_options{};
  const fs_options& options = options_given ? *options_given : cleared_options;
  uint8_t partly_scratch = 0;
  uint8_t& partly_written = partly_written_out ? *partly_written_out : partly_scratch;

  // 1.
  if ((flags & (MOVER_OPEN | MOVER_BACKUP | MOVER_REPAIR_BOOT)) && !source.device)
    throw Error(text_source_not_specified);

  std::unique_ptr<fs_base> opened;

  // 2. Open the source.
  if (flags & MOVER_OPEN) {
    // result is filled from the source only when no later label, target or backup step will set it
    // itself.
    const bool fill_result = !(flags & (MOVER_SET_LABEL | MOVER_PREPARE_TARGET | MOVER_BACKUP));
    // A target with no file system needs only the raw PART_FS_NONE object carrying the source's
    // figures.
    if ((flags & MOVER_PREPARE_TARGET) && options.target_kind == PART_FS_NONE) {
      opened = fs_open(source, PART_FS_NONE);
      opened->set_figures(source);
    } else {
      try {
        if (source.detect && !(flags & MOVER_BACKUP))
          opened = fs_detect(source, source.kind);
        else
          opened = fs_open(source, source.kind);
      } catch (const ErrorInSuperblock& e) {
        // On a superblock error, the kind found is still passed back through result before
        // rethrowing.
        if (fill_result) result.kind = e.kind();
        throw;
      }
    }
    // When detection found a different kind, result takes the opened object's figures instead of a
    // copy of source.
    const bool same_kind = opened->kind() == source.kind;
    if (fill_result) {
      if (same_kind)
        result = source;
      else
        opened->read_figures(result);
    }
    // The source's recorded check state is passed on only when the kind matches and the source was
    // checked.
    if (flags & MOVER_CHECK) {
      opened->check((flags & MOVER_CHECK_REPAIR) != 0, (flags & MOVER_CHECK_SWITCH) != 0,
                    same_kind && source.checked ? &source : nullptr);
    }
    if (flags & MOVER_PREPARE_SNAPSHOT) opened->prepare_for_snapshot();
    if (fill_result) {
      // Read again after the check and snapshot preparation, overwriting what was stored above.
      opened->read_figures(result);
      if (flags & MOVER_CHECK_REPAIR) result.checked = 1;
    }
    if (flags & MOVER_USED_BLOCK_MAP) {
      if (!snapshot || !snapshot->block_map || !snapshot->used_blocks) throw Error(text_invalid_bitmap_size);
      opened->used_block_map(*snapshot->block_map, *snapshot->used_blocks);
      const uint32_t blocks = snapshot->used_blocks->size();
      // The used-block bitmap must have exactly result.block_count bits.
      if (blocks != result.block_count) throw Error(text_invalid_bitmap_size);
      const packed_array& map = *snapshot->block_map;
      if (map.size() != 0) {
        // The last mapped entry plus data_offset must be a whole number of blocks. With 8 sectors
        // per block, 1000 + 24 passes and 1000 + 20 fails. Zero sectors per block always fails.
        const uint64_t last = uint64_t{map.get(map.size() - 1)} + result.data_offset;
        if (result.sectors_per_block == 0 || last % result.sectors_per_block != 0)
          throw Error(text_inconsistent_alignment);
      }
      if (snapshot->block_count) *snapshot->block_count = blocks;
    }
  }

  // 3. The target object made from the source.
  if (flags & MOVER_FROM_SOURCE) {
    std::unique_ptr<fs_base> made;
    if (options.target_kind != PART_FS_NONE) {
      // A source with a recorded error cannot be laid out anew, and a backup needs a checked
      // source.
      if ((flags & MOVER_PREPARE_TARGET) && source.error) throw Error(text_resize_impossible);
      if ((flags & MOVER_BACKUP) && !source.checked) throw Error(text_backup_unchecked);
      made = fs_create(source.kind);
    } else {
      made = fs_create(PART_FS_NONE);
    }
    // The new object replaces any source opened in step 2, which is destroyed here.
    opened = std::move(made);
    if (flags & (MOVER_BACKUP | MOVER_REPAIR_BOOT)) {
      // Only backup and boot repair attach the made object to the source device; otherwise it only
      // carries the source's figures.
      opened->attach(source.device, source.sector_size, source.first_sector, source.sector_count, source.cancel,
                     nullptr, source.boot_locations);
    }
    opened->set_figures(source);
  }

  // 4. The label.
  if (flags & MOVER_SET_LABEL) {
    fs_base& object = need(opened);
    changing_target(object, partly_written, [&] { object.set_label(options); });
    partition_info figures;
    object.read_figures(figures);
    std::memcpy(result.label, figures.label, sizeof result.label);
  }

  // 5. The target file system.
  if (flags & MOVER_PREPARE_TARGET) {
    // The source's check state is kept for a target made from the source in step 3.
    const uint8_t source_checked = source.checked;
    std::unique_ptr<fs_base> target = fs_create(options.target_kind);
    // What the target's writes went over is told whatever ends the step.
    struct extent_report {
      const fs_base& target;
      written_extent* out;
      // The destructor runs on normal exit and on an exception, so written is set either way.
      ~extent_report() {
        if (out) *out = target.written();
      }
    } report{*target, written};
    if (flags & (MOVER_WIPE | MOVER_COPY)) {
      if (!result.device) throw Error(text_destination_not_specified);
      // A copy cancels through the source's cancel hook, a wipe through the result's.
      target->attach(result.device, result.sector_size, result.first_sector, result.sector_count,
                     (flags & MOVER_COPY) ? source.cancel : result.cancel, options.progress, nullptr);
    } else {
      target->attach(nullptr, result.sector_size, result.first_sector, result.sector_count, result.cancel,
                     options.progress, nullptr);
    }
    target->prepare_target(options, opened.get());
    if (flags & MOVER_WIPE) changing_target(*target, partly_written, [&] { target->wipe(); });
    if (flags & MOVER_COPY) {
      fs_base& from = need(opened);
      if (from.device() == target->device() &&
          ranges_overlap(from.first_sector(), from.sector_count(), target->first_sector(), target->sector_count())) {
        // Stopping half-way would leave neither the source nor the target whole.
        from.detach_cancel();
        target->detach_cancel();
      }
      // The observer sees the source as the copy reads it, and only then.
      struct observed_reads {
        fs_base& source;
        // Clears the observer however the copy ends, so the source object never keeps
        // options.source_reads past this step.
        ~observed_reads() { source.observe_reads(nullptr); }
      } observed{from};
      from.observe_reads(options.source_reads);
      changing_target(*target, partly_written, [&] { target->copy_from(from); });
    }
    target->read_figures(result);
    // A target made from the source inherits its check state; any other target counts as checked.
    result.checked = (flags & MOVER_FROM_SOURCE) ? source_checked : 1;
  }

  // 6. The backup through a snapshot.
  if (flags & MOVER_BACKUP) {
    fs_base& object = need(opened);
    if (!snapshot || !snapshot->device) throw Error(text_destination_not_specified);
    std::unique_ptr<fs_base> raw = fs_create(PART_FS_NONE);
    // The snapshot device is addressed from its sector 0, over the source's sector count.
    raw->attach(snapshot->device, 0, 0, source.sector_count, source.cancel, options.progress, nullptr);
    raw->force_block_size(object);
    object.copy_through_snapshot(*raw, snapshot->lock);
  }

  // 7.
  if (flags & MOVER_REPAIR_BOOT) {
    need(opened).repair_boot_sector(options);
    // The repair is flushed here. It does not go through changing_target, so partly_written is not
    // set on failure.
    need(opened).flush_writes();
  }
}

const char* data_mover_call(uint32_t flags, const fs_options* options, partition_info& source, partition_info& result,
                            uint8_t* partly_written, written_extent* written) {
  try {
    data_mover_run(flags, options, source, result, partly_written, nullptr, written);
    return nullptr;
  } catch (const ResizeRequired&) {
    // Only a label change is retried; any other step asking for a resize is reported as
    // unexpected.
    if (!(flags & MOVER_SET_LABEL)) return text_unexpected_resize_required;
  } catch (...) {
    return text_of_current_exception();
  }
  // The label can only be changed by copying the file system.
  try {
    // The retry uses default options carrying only keep_label and the label.
    auto fresh = std::make_unique<fs_options>();
    if (options) {
      fresh->keep_label = options->keep_label;
      std::memcpy(fresh->label, options->label, sizeof fresh->label);
    }
    // partly_written is reset before the copy retry, which sets it anew.
    if (partly_written) *partly_written = 0;
    return data_mover_call(FLAGS_COPY_PARTITION, fresh.get(), source, result, partly_written, written);
  } catch (...) {
    return text_of_current_exception();
  }
}

const char* data_mover_probe(uint32_t flags, partition_info& info) {
  try {
    // result starts as a fresh partition_info holding only the device, location, sector size and
    // cancel hook of info.
    auto result = std::make_unique<partition_info>();
    result->device = info.device;
    result->sector_size = info.sector_size;
    result->first_sector = info.first_sector;
    result->sector_count = info.sector_count;
    result->cancel = info.cancel;
    uint8_t partly_written = 0;
    const char* error = data_mover_call(flags, nullptr, info, *result, &partly_written);
    // A canceled probe leaves info untouched.
    if (error_code_of(error) == ERR_CANCELED) return error;
    if (error) {
      // On any other error the record still replaces info, but with detection and check states
      // cleared and the error text kept.
      result->detect = 0;
      result->checked = 0;
      result->error = error;
    }
    info = *result;
    return error;
  } catch (...) {
    return text_of_current_exception();
  }
}

const char* data_mover_probe_snapshot(const partition_info& detail_info, partition_info& result, fk_handle volume) {
  try {
    std::unique_ptr<snapshot_device> snapshot = make_snapshot_device(volume);
    // The volume must hold the partition. last_sector + 1 is computed in 64 bits, so last_sector
    // 999 fits a partition of up to 1000 sectors.
    if (uint64_t{snapshot->last_sector} + 1 < detail_info.sector_count) return text_partition_larger_than_volume;
    auto source = std::make_unique<partition_info>(detail_info);
    source->device = snapshot.get();
    source->first_sector = 0;
    uint8_t partly_written = 0;
    data_mover_run(FLAGS_PROBE_SNAPSHOT, nullptr, *source, result, &partly_written);
    // The figures are the partition's; the snapshot device dies with this
    // call and must not stay behind in a record that outlives it.
    result.device = detail_info.device;
    // The source's first_sector was set to 0 for the snapshot, so the partition's own start is
    // restored in result.
    result.first_sector = detail_info.first_sector;
    return nullptr;
  } catch (...) {
    return text_of_current_exception();
  }
}

// These wrappers differ only in their flag sets; the probes replace info with what was found.
const char* probe_partition(partition_info& info) { return data_mover_probe(FLAGS_PROBE_PARTITION, info); }

const char* probe_and_mark(partition_info& info) { return data_mover_probe(FLAGS_PROBE_AND_MARK, info); }

const char* layout_new(const fs_options* options, partition_info& source, partition_info& result,
                       uint8_t* partly_written) {
  return data_mover_call(FLAGS_LAYOUT_NEW, options, source, result, partly_written);
}

const char* layout_move(const fs_options* options, partition_info& source, partition_info& result,
                        uint8_t* partly_written) {
  return data_mover_call(FLAGS_LAYOUT_MOVE, options, source, result, partly_written);
}

const char* format_new(const fs_options* options, partition_info& source, partition_info& result,
                       uint8_t* partly_written, written_extent* written) {
  return data_mover_call(FLAGS_FORMAT_NEW, options, source, result, partly_written, written);
}

const char* copy_partition(const fs_options* options, partition_info& source, partition_info& result,
                           uint8_t* partly_written, written_extent* written) {
  return data_mover_call(FLAGS_COPY_PARTITION, options, source, result, partly_written, written);
}

const char* set_label(const fs_options* options, partition_info& source, partition_info& result,
                      uint8_t* partly_written) {
  return data_mover_call(FLAGS_SET_LABEL, options, source, result, partly_written);
}

}  // namespace resizer
