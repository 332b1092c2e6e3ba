// The file-system library's object model: every stream, directory and
// iterator shares one virtual base, fs_object, which carries the object's
// error code.  The library throws nothing; a failure is the object's error.
//
// Two error disciplines:
//  - streams and iterators keep their first error (record_error): once it is
//    set, reads, writes, flushes, truncations and next() do nothing, and an
//    iterator's accessors answer empty, 0 or -1.  Nothing clears it; release
//    the object and open it again.
//  - directories record the outcome of every call (set_error, FE_OK on
//    success), so their error always describes the last call.
//
// Objects come from factory operations (a directory's open_path, list...)
// and are released through destroy(); fs_ptr does that automatically.  An
// object offers the interfaces it implements: a reader opened from a real
// file is also an fs_writer's sibling and an fs_seekable, reached with
// fs_as<fs_seekable>(reader).
#pragma once

#include <cstdint>
#include <memory>

enum file_error : uint32_t {
  FE_OK = 0,
  FE_READ = 1,              // a read or query failed
  FE_END = 2,               // no more data or entries (short exact read, iterator past its end)
  FE_WRITE = 3,             // a write, flush or truncation failed
  FE_DISK_FULL = 4,         // no room left; also set by callers on a short write
  FE_SEEK = 5,              // a seek failed
  FE_NO_MEMORY = 6,         // an allocation failed
  FE_OPEN = 7,              // cannot open, or a bad argument (invalid name or path)
  FE_MODIFY = 8,            // deleting a file or creating/removing a folder failed
  FE_MOVE = 9,              // renaming failed
  FE_CREATE = 10,           // cannot create
  FE_NOT_READY = 11,        // the device is not ready (no medium)
  FE_WRITE_PROTECTED = 12,  // the medium or file system is read-only
  FE_BAD_FORMAT = 13,       // bad data (archive format and checksum errors)
  FE_UNSUPPORTED = 14,      // the object does not support the operation
  FE_NOT_FOUND = 17,        // the file was not found
};

// Kinds of entries (fs_entry_iterator::kind) and of the volume holding a
// directory (fs_directory::drive_kind).
enum fs_entry_kind : uint32_t {
  FS_KIND_FILE = 0,  // a plain file, every archive member
  FS_KIND_DIRECTORY = 7,
  FS_KIND_REMOVABLE = 9,
  FS_KIND_FIXED = 10,
  FS_KIND_REMOTE = 11,
  FS_KIND_CDROM = 12,
  FS_KIND_RAMDISK = 14,
  FS_KIND_UNKNOWN = 15,
  FS_KIND_COMPUTER = 16,
};

// Tags of fs_object::control requests: the first 32-bit word of a request
// record, spelling four ASCII bytes in memory order.
constexpr uint32_t FS_REQUEST_WIOC = 0x434F4957;  // "WIOC": device control on a file
constexpr uint32_t FS_REQUEST_NCDR = 0x5244434E;  // "NCDR": a directory's raw interface

class fs_object {
 public:
  virtual ~fs_object();

  fs_object(const fs_object&) = delete;
  fs_object& operator=(const fs_object&) = delete;

  // Releases the object (and what it owns: a stream closes its file).
  virtual void destroy();

  // A request whose first 32-bit word is its tag.  Unknown tags set
  // FE_UNSUPPORTED unless an error is already held; the result is the error
  // held before the call.
  virtual uint32_t control(void* request);

  file_error error() const { return error_; }
  bool failed() const { return error_ != FE_OK; }

  // Overwrites the error: the outcome of a directory call, or an error
  // moved from one object into another.
  void set_error(file_error e) { error_ = e; }

  // Keeps the first error: a stream's error only ever moves from FE_OK to a
  // failure.  Callers use it too, e.g. FE_DISK_FULL after a short write.
  void record_error(file_error e) {
    if (error_ == FE_OK) error_ = e;
  }

 protected:
  fs_object() = default;

 private:
  file_error error_ = FE_OK;
};

// errno to the library's codes: ENOENT gives FE_NOT_FOUND, ENOMEM
// FE_NO_MEMORY, EROFS FE_WRITE_PROTECTED, ENOMEDIUM and ENXIO FE_NOT_READY,
// ENOSPC, EDQUOT and EFBIG FE_DISK_FULL; every other value the fallback of
// the operation that failed.
file_error fs_error_from_errno(int err, file_error fallback);
// The same for the calling thread's current errno.
file_error fs_error_from_last_error(file_error fallback);

// Releases library objects held by unique pointers.
struct fs_release {
  void operator()(fs_object* o) const {
    if (o) o->destroy();
  }
};
template <class T>
using fs_ptr = std::unique_ptr<T, fs_release>;

// An object seen through another of the interfaces it implements; null when
// it has none such (or when o is null).
template <class T>
T* fs_as(fs_object* o) {
  return dynamic_cast<T*>(o);
}
