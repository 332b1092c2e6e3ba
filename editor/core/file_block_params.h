// What the block-file dialog last used, kept by each command dispatcher for
// the next use: the file, the offset in it and the size in bytes. A block
// written to a file is at most 32-bit in size; the size of a file read back
// is its whole length, so that one of 4 GiB or more is refused, never taken
// for its low 32 bits.
#pragma once

#include "platform/FXString.h"

#include <cstdint>

struct file_block_params {
  FXString fileName;
  uint32_t fileOffset = 0;
  uint64_t size = 0;
};
