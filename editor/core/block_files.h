// Moving bytes between the disk and a file. The file holds raw sector
// bytes at a chosen offset, with no header: writing puts `size` bytes of
// the disk from a position into the file at the offset (the rest of an
// existing file stays as it was); reading takes bytes from the offset of
// the file and writes them to the disk from a position.
//
// A read that fits in the target's sector is one undoable edit of its
// modified copy; a read across sectors is written straight to the disk
// (after the dispatcher's confirmation), its sectors' unsaved edits settled
// through the save prompt first. Large transfers run inside the progress
// dialog, whose Cancel ends them between two sectors.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

struct disk_position;

// Files this long or longer cannot be read back: block sizes are 32-bit.
inline constexpr uint64_t qv_block_file_limit = uint64_t(1) << 32;

// The length of the file, when it can be opened for reading.
bool qv_blockFileLength(const FXString& fileName, uint64_t* length);

// Writes size bytes from start (its sector and offset) into the file at
// offset, opening it without truncation or creating it. true when all was
// written; false after a reported error (the file could not be created, a
// sector could not be read, the file could not be written) or at Cancel.
// The bytes of every sector before one that cannot be read are in the file.
bool qv_writeBlockToFile(const FXString& fileName, const disk_position& start, uint64_t offset, uint64_t size);

// Writes the file's bytes from offset to the disk from target: size bytes,
// or fewer when the file ends sooner. Nothing on a disk without the access
// flag or when the file cannot be opened. A file of qv_block_file_limit
// bytes or more is refused with "Block is too large". true when all was
// written; false otherwise (errors are reported).
bool qv_readBlockFromFile(const FXString& fileName, const disk_position& target, uint64_t offset, uint64_t size);
