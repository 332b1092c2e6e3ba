// Directory entries: the iterator interface over a folder's (or an
// archive's) entries, and name blobs, an entry's name in the opaque byte
// form its directory understands.
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_object.h"

#include <cstdint>

// An entry name as opaque bytes.  Not an fs_object: released with delete.
class fs_blob {
 public:
  virtual ~fs_blob();
  // A new blob with the same name; null when it cannot be made.
  virtual fs_blob* clone() const = 0;

 protected:
  fs_blob() = default;
  fs_blob(const fs_blob&) = default;
};

// A reference-counted byte copy: one allocation holds a use count, the
// length and the bytes; clones share it.  A length of 0 (or a failed
// allocation) gives no bytes at all.  The count is not guarded: blobs are
// used by one thread at a time like the rest of the library.
class fs_shared_blob final : public fs_blob {
 public:
  fs_shared_blob(const void* bytes, uint32_t length);
  ~fs_shared_blob() override;
  fs_shared_blob& operator=(const fs_shared_blob&) = delete;

  fs_blob* clone() const override;

  const unsigned char* bytes() const;  // null when empty
  uint32_t length() const;
  uint32_t use_count() const;

 private:
  struct header {
    uint32_t uses;
    uint32_t length;
  };
  explicit fs_shared_blob(header* shared);

  header* shared_ = nullptr;
};

// Attribute bits of fs_entry_iterator::attributes.
constexpr int32_t FS_ATTR_READONLY = 0x01;  // the owner may not write
constexpr int32_t FS_ATTR_HIDDEN = 0x02;    // a name beginning with "."
constexpr int32_t FS_ATTR_DIRECTORY = 0x10;

// A new iterator stands on its first entry; past the last entry its error
// is FE_END (a folder or pattern with no entries gives an iterator already
// at FE_END).  In error the accessors answer empty, 0 or -1.  Times are
// milliseconds since 1970-01-01 00:00 UTC, 0 when unknown.
class fs_entry_iterator : public virtual fs_object {
 public:
  virtual void next() = 0;
  // A new blob of the entry's name (owned by the caller); default null.
  virtual fs_blob* name_blob();
  virtual FXString name() = 0;
  // The entry's short (8.3) name; default empty (none).
  virtual FXString short_name();
  // The name to show; default name().
  virtual FXString display_name();
  virtual uint64_t size() = 0;
  // Stored size of a compressed entry; default 0.
  virtual uint64_t packed_size();
  virtual fs_entry_kind kind() = 0;
  virtual uint64_t write_time();     // default 0
  virtual uint64_t creation_time();  // default 0
  virtual uint64_t access_time();    // default 0
  // FS_ATTR_* bits; default -1 (unknown).
  virtual int32_t attributes();
  // Default false.
  virtual bool is_hidden();
};

// 00:00 on 1980-01-01 in local time, in milliseconds since the epoch: the
// time a FAT volume shows for an entry whose date was never set.
uint64_t fs_dos_epoch_ms();

// A file time (seconds and nanoseconds since the epoch) in milliseconds;
// 0 for the zero time, for times before 1970, and for dos_epoch_ms (the
// value of fs_dos_epoch_ms, which iterators compute once and keep).
uint64_t fs_unix_time(int64_t seconds, uint32_t nanoseconds, uint64_t dos_epoch_ms);
