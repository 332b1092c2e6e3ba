// What the block-file dialog last used, kept by each command dispatcher for
// the next use: the file, the offset in it and the size in bytes.
#pragma once

#include <cstdint>

#include "platform/FXString.h"

struct file_block_params {
  FXString fileName;
  uint32_t fileOffset = 0;
  uint32_t size = 0;
};
