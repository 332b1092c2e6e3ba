#include "editor/core/block_files.h"

#include "editor/core/block_progress.h"
#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/disk_position.h"
#include "editor/core/sector_buffer.h"
#include "editor/core/sector_runs.h"
#include "engine/model/disk.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <vector>

namespace {

// Sectors moved at a time, in bytes.
constexpr uint32_t transfer_batch_bytes = 65536;

uint32_t batchSectors(uint32_t sectorSize) { return std::max<uint32_t>(1, transfer_batch_bytes / sectorSize); }

// The sectors holding `bytes` bytes from `skip` bytes into the first.
uint64_t sectorsFor(uint64_t skip, uint64_t bytes, uint32_t sectorSize) {
  return (skip + bytes + sectorSize - 1) / sectorSize;
}

// Walks size bytes from `skip` bytes into `sector` in batches of whole
// sectors, inside the progress dialog when there are 100 sectors or more.
// Each batch gets a buffer for its sectors, its first sector, its sector
// count, the bytes before the walk in its first sector and its byte count;
// false from a batch, or Cancel, ends the walk with false.
template <class Batch>
bool eachBatch(FXuint title, uint32_t sectorSize, uint64_t sector, uint64_t skip, uint64_t size, Batch&& batch) {
  const uint32_t most = batchSectors(sectorSize);
  std::vector<uint8_t> sectors(std::size_t(most) * sectorSize);
  bool cancel = false;
  qv_progress_run progress(catalogString(title), size / sectorSize, &cancel);
  uint64_t done = 0;
  for (uint64_t left = size; left > 0;) {
    if (cancel) return false;
    const uint32_t count = uint32_t(std::min<uint64_t>(most, sectorsFor(skip, left, sectorSize)));
    const uint32_t bytes = uint32_t(std::min<uint64_t>(uint64_t(count) * sectorSize - skip, left));
    if (!batch(sectors.data(), sector, count, uint32_t(skip), bytes)) return false;
    left -= bytes;
    skip = 0;
    sector += count;
    progress.advance(done += count);
  }
  return true;
}

}  // namespace

bool qv_blockFileLength(const FXString& fileName, uint64_t* length) {
  fs_ptr<fs_reader> file(fs_root()->open_path(fileName));
  if (!file || file->failed()) return false;
  fs_seekable* seekable = fs_as<fs_seekable>(file.get());
  if (!seekable) return false;
  const uint64_t size = seekable->size();
  if (file->failed()) return false;
  if (length) *length = size;
  return true;
}

bool qv_writeBlockToFile(const FXString& fileName, const disk_position& start, uint64_t offset, uint64_t size) {
  stddisk* disk = start.disk;
  if (!disk || size == 0) return false;
  qv_core_user& user = qv_coreUser();
  fs_posix_directory* root = fs_root();
  // An existing file keeps what lies outside the written bytes.
  fs_ptr<fs_writer> file(root->open_write(fileName));
  if (!file) file.reset(root->create(fileName));
  if (!file || file->failed()) {
    user.fileError(MSG_UNABLE_TO_CREATE_FILE);
    return false;
  }
  fs_seekable* seekable = fs_as<fs_seekable>(file.get());
  if (!seekable || (seekable->seek_set(offset), file->failed())) {
    user.fileError(MSG_WRITE_TO_FILE_ERROR);
    return false;
  }

  const uint32_t S = disk->sector_size;
  auto batch = [&](uint8_t* sectors, uint64_t sector, uint32_t count, uint32_t skip, uint32_t bytes) {
    uint32_t failing = 0;
    const bool read = qv_readSectorsUntilError(disk, uint32_t(sector), sectors, count, &failing);
    // The sectors before one that cannot be read still go to the file.
    const uint64_t readable = uint64_t(read ? count : failing - uint32_t(sector)) * S;
    const uint32_t put = readable > skip ? uint32_t(std::min<uint64_t>(bytes, readable - skip)) : 0;
    if (put && file->write(sectors + skip, put) != put) file->record_error(FE_DISK_FULL);
    if (file->failed()) {
      user.fileError(MSG_WRITE_TO_FILE_ERROR);
      return false;
    }
    if (!read) user.readError(failing);
    return read;
  };
  return eachBatch(MSG_WRITING_TO_FILE, S, start.sector, start.offset, size, batch);
}

bool qv_readBlockFromFile(const FXString& fileName, const disk_position& target, uint64_t offset, uint64_t size) {
  stddisk* disk = target.disk;
  if (!disk || !disk->exclusive || size == 0) return false;
  qv_core_user& user = qv_coreUser();
  fs_ptr<fs_reader> file(fs_root()->open_path(fileName));
  if (!file || file->failed()) return false;
  fs_seekable* seekable = fs_as<fs_seekable>(file.get());
  const uint64_t length = seekable ? seekable->size() : 0;
  if (!seekable || file->failed()) {
    user.fileError(MSG_READ_FROM_FILE_ERROR);
    return false;
  }
  // Sizes are 32-bit: a longer file would come in modulo 2^32.
  if (length >= qv_block_file_limit) {
    user.fileError(MSG_BLOCK_TOO_LARGE);
    return false;
  }
  // Never past the file's end.
  if (offset >= length) {
    user.fileError(MSG_READ_FROM_FILE_ERROR);
    return false;
  }
  size = std::min(size, length - offset);
  if (seekable->seek_set(offset), file->failed()) {
    user.fileError(MSG_READ_FROM_FILE_ERROR);
    return false;
  }

  const uint32_t S = disk->sector_size;
  const uint64_t lastTarget = target.sectorAfter(size);
  if (lastTarget == target.sector) {
    std::vector<uint8_t> data(static_cast<std::size_t>(size));
    fs_read_exact(file.get(), data.data(), uint32_t(size));
    if (file->failed()) {
      user.fileError(MSG_READ_FROM_FILE_ERROR);
      return false;
    }
    sector_buffer* buffer = qv_bufferAt(target);
    return buffer && buffer->setBytes(data.data(), uint32_t(size), target, target.offset, true);
  }

  if (lastTarget > disk->last_sector) return false;
  if (!qv_settleTouchedSectors(disk, target.sector, lastTarget)) return false;
  const bool read =
      eachBatch(MSG_READING_FROM_FILE, S, target.sector, target.offset, size,
                [&](uint8_t* sectors, uint64_t sector, uint32_t count, uint32_t skip, uint32_t bytes) {
                  // Sectors the file covers only in part keep the rest of their bytes.
                  if (skip != 0 && !qv_readSectors(disk, uint32_t(sector), sectors, 1)) return false;
                  const bool lastPartial = skip + bytes < uint64_t(count) * S;
                  if (lastPartial && (count > 1 || skip == 0) &&
                      !qv_readSectors(disk, uint32_t(sector + count - 1), sectors + std::size_t(count - 1) * S, 1))
                    return false;
                  fs_read_exact(file.get(), sectors + skip, bytes);
                  if (file->failed()) {
                    user.fileError(MSG_READ_FROM_FILE_ERROR);
                    return false;
                  }
                  return qv_writeSectors(disk, uint32_t(sector), sectors, count);
                });
  return qv_flushDirectWrites(disk, target.sector, uint32_t(lastTarget)) && read;
}
