// Folders of the local file system, the process-wide root directory and the
// program's own path.  The rest of the system reaches files through
// fs_root(): fs_root()->open_path(...) to read, ->open_write / ->create to
// write.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_directory.h"
#include "platform/files/fs_file.h"

#include <cstdint>
#include <string>

enum fs_access : uint32_t {
  FS_ACCESS_READ = 1,
  FS_ACCESS_WRITE = 2,
  FS_ACCESS_READ_WRITE = 3,
};

enum fs_disposition : uint32_t {
  FS_OPEN_EXISTING = 0,  // the file must exist; it is not truncated
  FS_CREATE_ALWAYS = 1,  // create it, or empty an existing one
};

// A folder by its normalised path.  It holds no descriptor: the object
// stays valid when the folder goes away (calls then fail).
class fs_posix_directory : public fs_directory, public fs_writable_directory, public fs_raw_directory {
 public:
  // path must be normalised (fs_normalize_path): absolute, ending with '/'.
  explicit fs_posix_directory(const FXString& path);
  ~fs_posix_directory() override;

  // fs_directory
  fs_reader* open(fs_entry_iterator* entry) override;
  fs_reader* open_path(const FXString& path) override;
  fs_posix_directory* open_dir(fs_entry_iterator* entry) override;
  fs_posix_directory* open_dir_path(const FXString& path) override;
  fs_posix_directory* split_path(FXString& path) override;
  fs_posix_directory* clone() override;
  // The entry the blob (a name blob of one of this directory's iterators)
  // names, without checking the name.
  fs_entry_iterator* find(const fs_blob* name) override;
  fs_entry_iterator* find_path(const FXString& name) override;
  fs_entry_iterator* list() override;
  // For "/" an entry named "/".
  fs_entry_iterator* self_entry() override;
  FXString path() override;
  // Paths compare exactly: Linux names are case-sensitive.
  int relation(fs_directory* other) override;
  // Byte order of the names' UTF-8 forms.
  int compare_names(const fs_blob* a, const fs_blob* b) override;
  // From the mount holding the folder: network file systems are remote,
  // tmpfs and ramfs RAM disks, iso9660 and udf CD-ROMs, a block device
  // removable or fixed as the kernel reports it; anything else unknown.
  fs_entry_kind drive_kind() override;
  // statvfs of the folder; failure: zeros, fallback FE_READ.
  void free_space(uint64_t& total, uint64_t& free, uint64_t& available) override;
  // The label of the block device mounted on this folder ("" when it has
  // none); FE_READ when the folder is not a mount point.
  FXString volume_label() override;
  bool is_separator(char16_t unit) override;
  char16_t separator() override;

  // fs_writable_directory
  fs_writer* open_write(const FXString& path) override;
  fs_writer* create(const FXString& path) override;
  bool delete_file(const FXString& path) override;
  bool move_file(const FXString& from, const FXString& to) override;
  bool create_directory(const FXString& path) override;
  bool remove_directory(const FXString& path) override;

  // fs_raw_directory
  // Opened with O_DIRECT; on a file system that refuses O_DIRECT (tmpfs)
  // the file is written through the page cache instead.
  fs_unbuffered_file* create_unbuffered(const FXString& name) override;
  // The logical block size of the block device holding the folder.
  uint32_t sector_size() override;

  // FS_REQUEST_NCDR (fs_raw_request) gives this object's raw interface.
  uint32_t control(void* request) override;

  // Added operations.
  fs_writer* open_write_entry(fs_entry_iterator* entry);
  fs_file* open_read_write_entry(fs_entry_iterator* entry);
  // An existing file for reading and writing.
  fs_file* open_read_write(const FXString& path);
  // The program file's full path (/proc/self/exe); empty when unknown.
  FXString module_path();
  // Opens path (resolved against this folder) with the access and
  // disposition and any further open(2) flags; the descriptor, or -1 with
  // errno set (EINVAL for an invalid path).  Folders are refused (EISDIR).
  int create_file(const FXString& path, fs_access access, fs_disposition disposition, int extra_flags = 0);

  // The UTF-8 form of path for system calls (fs_long_path, then UTF-8);
  // false for an invalid path.
  bool system_path(const FXString& path, std::string& out) const;

 private:
  std::string own_system_path() const;

  FXString path_;
  uint32_t sector_size_ = 0;  // 0 until sector_size() is asked
};

// The common open of the directory class: the descriptor from create_file
// wrapped in a new fs_file.  On failure null, with the directory's error
// mapped from errno (fallback FE_CREATE for FS_CREATE_ALWAYS, FE_OPEN
// otherwise); on success FE_OK.
fs_file* fs_open_file(fs_posix_directory* dir, const FXString& path, fs_access access, fs_disposition disposition);

// The process-wide root directory: the current directory at the first call
// ("/" when it cannot be read).  It does not follow later changes of the
// current directory, and is never released.
fs_posix_directory* fs_root();

// The program file's full path, read once and kept.
const FXString& fs_module_path();
