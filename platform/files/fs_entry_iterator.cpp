/*
 * Implements the reference-counted name blob, the fallback answers of the entry-iterator
 * interface, and the conversion of file times to milliseconds. fs_shared_blob keeps one malloc
 * block, a header followed by the bytes; clones add to the header's count and the last destructor
 * frees it.
 */
#include "platform/files/fs_entry_iterator.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

fs_blob::~fs_blob() = default;

fs_shared_blob::fs_shared_blob(const void* bytes, uint32_t length) {
  if (length == 0) return;
  // One block holds the header and then the bytes, so shared_ + 1 is the first byte; a length of 6
  // asks for sizeof(header) + 6.
  void* block = std::malloc(sizeof(header) + length);
  // shared_ stays null here, so bytes() answers null and length() 0, which is how a failed copy
  // shows.
  if (!block) return;
  shared_ = static_cast<header*>(block);
  shared_->uses = 1;
  shared_->length = length;
  std::memcpy(shared_ + 1, bytes, length);
}

// Used only by clone: it joins the existing block instead of copying.
fs_shared_blob::fs_shared_blob(header* shared) : shared_(shared) {
  if (shared_) ++shared_->uses;
}

fs_shared_blob::~fs_shared_blob() {
  if (shared_ && --shared_->uses == 0) std::free(shared_);
}

// Null if new fails; a clone of an empty blob is empty too.
fs_blob* fs_shared_blob::clone() const { return new (std::nothrow) fs_shared_blob(shared_); }

const unsigned char* fs_shared_blob::bytes() const {
  return shared_ ? reinterpret_cast<const unsigned char*>(shared_ + 1) : nullptr;
}

uint32_t fs_shared_blob::length() const { return shared_ ? shared_->length : 0; }

uint32_t fs_shared_blob::use_count() const { return shared_ ? shared_->uses : 0; }

// Iterator defaults

fs_blob* fs_entry_iterator::name_blob() { return nullptr; }
FXString fs_entry_iterator::short_name() { return FXString(); }
FXString fs_entry_iterator::display_name() { return name(); }
uint64_t fs_entry_iterator::packed_size() { return 0; }
uint64_t fs_entry_iterator::write_time() { return 0; }
uint64_t fs_entry_iterator::creation_time() { return 0; }
uint64_t fs_entry_iterator::access_time() { return 0; }
int32_t fs_entry_iterator::attributes() { return -1; }
bool fs_entry_iterator::is_hidden() { return false; }

// Times

uint64_t fs_dos_epoch_ms() {
  std::tm start{};
  start.tm_year = 80;
  start.tm_mon = 0;
  start.tm_mday = 1;
  // -1 lets mktime decide whether daylight saving applies on that date.
  start.tm_isdst = -1;
  const std::time_t t = std::mktime(&start);
  // A result that cannot be shown or lies before 1970 gives 0; since a time of 0 already maps to
  // 0, no extra time is then suppressed.
  if (t == static_cast<std::time_t>(-1) || t < 0) return 0;
  return static_cast<uint64_t>(t) * 1000u;
}

uint64_t fs_unix_time(int64_t seconds, uint32_t nanoseconds, uint64_t dos_epoch_ms) {
  if (seconds < 0) return 0;
  // Sub-millisecond parts are dropped: 2 s and 1,500,000 ns give 2001 ms.
  const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u + nanoseconds / 1000000u;
  // A time equal to the DOS epoch counts as never set.
  if (ms == dos_epoch_ms) return 0;
  return ms;
}
