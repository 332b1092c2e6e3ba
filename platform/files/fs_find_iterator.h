// The iterator over a local folder's entries, or over one entry.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_entry_iterator.h"

#include <cstdint>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

class fs_find_iterator : public fs_entry_iterator {
 public:
  // Every entry of the folder (a system path), "." and ".." skipped.  A
  // folder that cannot be opened gives the mapped error with fallback
  // FE_OPEN (a missing folder: FE_OPEN); an empty one FE_END.
  explicit fs_find_iterator(const std::string& folder);
  // The one entry `name` (UTF-8) of the folder: FE_END when the folder has
  // no such entry, FE_OPEN (or the mapped error) when the folder itself
  // cannot be reached.  shown_name is the entry's name as the iterator
  // gives it.
  fs_find_iterator(const std::string& folder, const std::string& name, const FXString& shown_name);
  ~fs_find_iterator() override;

  void next() override;
  // The name's UTF-8 bytes with their terminating NUL.
  fs_blob* name_blob() override;
  FXString name() override;
  uint64_t size() override;
  fs_entry_kind kind() override;
  uint64_t write_time() override;
  uint64_t creation_time() override;  // 0 when the file system keeps none
  uint64_t access_time() override;
  int32_t attributes() override;
  // Names beginning with "."; true when there is no valid entry.
  bool is_hidden() override;

 private:
  void advance();
  uint64_t time_of(const struct statx_timestamp& t, bool known);

  DIR* dir_ = nullptr;  // null for a one-entry iterator
  FXString name_;
  std::string raw_name_;
  struct statx st_ {};
  uint64_t dos_epoch_ = 0;
  bool dos_epoch_known_ = false;
};
