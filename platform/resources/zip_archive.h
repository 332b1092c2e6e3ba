// Read-only ZIP archives as directories of the file-system library:
// zip_archive over any seekable, sized stream (the archive may begin
// anywhere in it, as when it is appended to the program), its iterator over
// the central directory, and the reading stream of one member, stored or
// deflated (raw inflate through zlib, checked with CRC-32).
//
// Every length, count, offset and size read from the archive is checked
// before it is used: a damaged or crafted archive gives an error, never a
// read outside the directory buffer or past the stream's end.
//
// Members share the archive's stream; every read seeks it first, so several
// members may be open at once and read in any order, on one thread at a
// time.  Release member streams and iterators before the archive, and the
// archive before its stream (the creator keeps and releases the stream).
#pragma once

#include "platform/FXString.h"
#include "platform/files/fs_directory.h"
#include "platform/files/fs_entry_iterator.h"
#include "platform/files/fs_stream.h"

#include <cstdint>
#include <memory>

class zip_entry_iterator;

class zip_archive : public fs_directory {
 public:
  // Finds the end record and reads the central directory.  The error is
  // FE_OK when both were read; FE_BAD_FORMAT for no end record, a bad one
  // or a central directory whose records do not fit it; FE_READ when the
  // stream failed; FE_NO_MEMORY; FE_UNSUPPORTED for a stream that cannot
  // seek or tell its size.
  explicit zip_archive(fs_reader* stream);
  ~zip_archive() override;

  // The member the iterator (one of this archive's) stands on.  FE_OPEN
  // and null for a null, failed or foreign iterator; otherwise FE_OK and the
  // stream, which carries its own error when its local header is wrong.
  fs_reader* open(fs_entry_iterator* entry) override;
  // find_path, then open.
  fs_reader* open_path(const FXString& path) override;
  // The first entry whose stored name zip_name_equal accepts; null with the
  // iterator's error (FE_END when there is none) moved into the archive.
  fs_entry_iterator* find_path(const FXString& name) override;
  // An iterator on the first entry; FE_BAD_FORMAT and null when the
  // central directory could not be read.
  fs_entry_iterator* list() override;

  // Where in the stream the archive's own offsets count from.
  uint64_t base() const { return base_; }
  uint16_t entry_count() const { return entries_; }

 private:
  friend class zip_entry_iterator;
  friend class zip_entry_stream;

  bool find_end_record(uint64_t stream_size, uint64_t& position);
  void read_central_directory(uint64_t end_position);
  bool directory_records_fit() const;
  // Reads count bytes at position of the stream; false when the stream
  // failed.  A short read is the caller's to judge: it leaves no error on
  // the shared stream, so that one bad member cannot spoil the others.
  bool read_at(uint64_t position, void* buffer, uint32_t count, uint32_t& got);

  fs_reader* stream_;
  fs_seekable* seekable_ = nullptr;
  uint64_t stream_size_ = 0;
  uint64_t base_ = 0;
  uint16_t entries_ = 0;
  std::unique_ptr<unsigned char[]> directory_;  // null when it could not be read
  uint32_t directory_size_ = 0;
};

class zip_entry_iterator : public fs_entry_iterator {
 public:
  zip_entry_iterator(zip_archive* archive, const unsigned char* record, uint32_t left);

  // The next central record; FE_END after the last.
  void next() override;
  // The stored name, each byte widened to the UTF-16 unit of that value.
  FXString name() override;
  uint64_t size() override;         // uncompressed
  uint64_t packed_size() override;  // compressed
  fs_entry_kind kind() override;    // FS_KIND_FILE

  zip_archive* archive() const { return archive_; }
  const unsigned char* record() const { return record_; }

 private:
  void read_name();

  zip_archive* archive_;
  const unsigned char* record_;
  uint32_t left_;  // entries left, the current one included
  FXString name_;
};

class zip_entry_stream : public fs_reader, public fs_sized {
 public:
  // Checks the member's local header against its central record: a method
  // other than stored or deflated gives FE_UNSUPPORTED; a local header that
  // disagrees, data that would run past the stream's end, or a stated size
  // that the data cannot back (a stored member's must equal its compressed
  // size, a deflated member's be at most 1032 times it) FE_BAD_FORMAT; a
  // header cut short FE_END; a stream failure FE_READ; no memory for the
  // inflate state FE_NO_MEMORY.
  zip_entry_stream(zip_archive* archive, const unsigned char* record);
  ~zip_entry_stream() override;

  // Up to count bytes of the member's data.  A read after the last byte
  // compares the CRC-32 of everything delivered with the central record's
  // and sets FE_BAD_FORMAT when they differ; a read that gets no data
  // before the stated size (data cut short) sets FE_BAD_FORMAT too.
  uint32_t read(void* buffer, uint32_t count) override;
  // Not supported: FE_UNSUPPORTED.
  uint64_t rewind() override;
  // The member's uncompressed size; 0 for a member refused when opened.
  uint64_t size() override;

 private:
  uint32_t read_stored(unsigned char* out, uint32_t count);
  uint32_t read_deflated(unsigned char* out, uint32_t count);
  // Reads from the archive's stream at position; false on a stream error.
  bool read_at(uint64_t position, void* buffer, uint32_t count, uint32_t& got);

  struct inflater;

  zip_archive* archive_;
  const unsigned char* record_;
  std::unique_ptr<inflater> inflate_;  // deflated members only
  uint64_t position_ = 0;              // next compressed byte in the stream
  uint32_t crc_ = 0;
  uint32_t packed_left_ = 0;
  uint32_t left_ = 0;
  uint64_t size_ = 0;
};

// Compares a wanted name with a stored one unit by unit up to and including
// their terminators: a to z compare as A to Z, a backslash in the wanted name
// compares as '/', and a backslash in the stored name never matches.
bool zip_name_equal(const char16_t* wanted, const char16_t* stored);
