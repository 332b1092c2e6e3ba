// Directory interfaces of the file-system library.  fs_directory is a
// folder or folder-like container (the resource archive implements it too);
// fs_writable_directory adds the operations that change the file system;
// fs_raw_directory writes unbuffered files.
//
// Directory objects record the outcome of every call in their error (FE_OK
// on success) and run each call whatever the previous one left; look at the
// error right after the call.  When a call makes an iterator that fails, the
// iterator's error moves into the directory and the call returns null.
// Objects returned are new and owned by the caller (release with destroy()).
// Relative paths resolve against the directory's own path.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_entry_iterator.h"
#include "platform/files/fs_stream.h"

#include <cstdint>

class fs_unbuffered_file;

class fs_directory : public virtual fs_object {
 public:
  // Opens the entry the iterator stands on for reading; FE_OPEN when the
  // iterator is null or in error.
  virtual fs_reader* open(fs_entry_iterator* entry) = 0;
  // Opens a path for reading.
  virtual fs_reader* open_path(const FXString& path) = 0;
  // The folder the entry stands on; FE_OPEN when the iterator is null or in
  // error.  Default: FE_UNSUPPORTED and null.
  virtual fs_directory* open_dir(fs_entry_iterator* entry);
  // A directory object for the path (whether the folder exists is not
  // checked); FE_OPEN for an invalid path.  Default: FE_UNSUPPORTED, null.
  virtual fs_directory* open_dir_path(const FXString& path);
  // Opens the folder part of path (up to its last separator, "." when it
  // has none) and, on success, replaces path by its last component.
  // Default: FE_UNSUPPORTED and null.
  virtual fs_directory* split_path(FXString& path);
  // The same folder again.  Default: null.
  virtual fs_directory* clone();
  // An iterator on the entry a blob of this directory names.  Default:
  // FE_UNSUPPORTED and null.
  virtual fs_entry_iterator* find(const fs_blob* name);
  // An iterator on the one entry of that name (FE_OPEN for a name that is
  // not valid, FE_END when there is none: the result is then null).
  virtual fs_entry_iterator* find_path(const FXString& name) = 0;
  // An iterator over all entries ("." and ".." skipped); an empty folder
  // gives an iterator already at FE_END.
  virtual fs_entry_iterator* list() = 0;
  // An iterator on the directory itself.  Default: FE_UNSUPPORTED, null.
  virtual fs_entry_iterator* self_entry();
  // The directory's normalised path, ending with a separator.  Default:
  // empty.
  virtual FXString path();
  // 0 when other is this object or has the same path, 1 when other lies
  // inside this directory, 2 otherwise and when other is null.  Default: 0
  // for this object, else 2.
  virtual int relation(fs_directory* other);
  // Orders two name blobs: -1, 0 or 1.  Default: 0.
  virtual int compare_names(const fs_blob* a, const fs_blob* b);
  // The kind of volume the directory lies on.  Default: FS_KIND_UNKNOWN.
  virtual fs_entry_kind drive_kind();
  // Sizes of the volume in bytes: all of it, its free space, and the free
  // space this process may use.  Default: zeros and FE_UNSUPPORTED.
  virtual void free_space(uint64_t& total, uint64_t& free, uint64_t& available);
  // The label of the volume whose root this directory is.  Default: empty
  // and FE_UNSUPPORTED.
  virtual FXString volume_label();
  // Default: true for '/' only.
  virtual bool is_separator(char16_t unit);
  // Default: '/'.
  virtual char16_t separator();
};

// The operations that change the file system.  Success returns true with
// FE_OK; failure false with the error.
class fs_writable_directory : public virtual fs_object {
 public:
  // Opens an existing file for writing, without truncating it.
  virtual fs_writer* open_write(const FXString& path) = 0;
  // Creates the file, or empties an existing one, for writing.
  virtual fs_writer* create(const FXString& path) = 0;
  // Fallback and invalid path: FE_MODIFY.
  virtual bool delete_file(const FXString& path) = 0;
  // Renames or moves a file or folder; never replaces an existing target.
  // Fallback and invalid path: FE_MOVE.
  virtual bool move_file(const FXString& from, const FXString& to) = 0;
  // Fallback FE_MODIFY; invalid path FE_CREATE.
  virtual bool create_directory(const FXString& path) = 0;
  // Removes an empty folder.  Fallback and invalid path: FE_MODIFY.
  virtual bool remove_directory(const FXString& path) = 0;
  // As in fs_directory, seen as writable directories.
  virtual fs_writable_directory* open_dir_path(const FXString& path) = 0;
  virtual fs_writable_directory* split_path(FXString& path) = 0;
};

// Unbuffered files, reached through the control request FS_REQUEST_NCDR
// (fs_raw_request) of a directory.
class fs_raw_directory : public virtual fs_object {
 public:
  // Only once sector_size() was asked and when the name is valid (else
  // FE_UNSUPPORTED): creates the file for unbuffered writing.  Fallback
  // FE_CREATE.
  virtual fs_unbuffered_file* create_unbuffered(const FXString& name) = 0;
  // Bytes per sector of the directory's volume (512 when unknown); kept.
  virtual uint32_t sector_size() = 0;
};

struct fs_raw_request {
  uint32_t tag = FS_REQUEST_NCDR;
  fs_raw_directory* result = nullptr;  // out
};
