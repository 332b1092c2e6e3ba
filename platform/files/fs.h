// The whole file-system library: object model, streams, entries,
// directories, paths and the root directory.
#pragma once

#include "platform/files/fs_directory.h"
#include "platform/files/fs_entry_iterator.h"
#include "platform/files/fs_file.h"
#include "platform/files/fs_object.h"
#include "platform/files/fs_path.h"
#include "platform/files/fs_posix_directory.h"
#include "platform/files/fs_stream.h"
