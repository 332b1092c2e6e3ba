#include "platform/resources/zip_archive.h"

#include "common/little_endian.h"

#include <algorithm>
#include <new>

#include <zlib.h>

namespace {

// Record layouts (little-endian; offsets from each record's start).
namespace end_record {
constexpr uint32_t signature = 0x06054B50;
constexpr uint32_t size = 22;
constexpr uint32_t this_disk = 4;
constexpr uint32_t directory_disk = 6;
constexpr uint32_t entries_on_disk = 8;
constexpr uint32_t total_entries = 10;
constexpr uint32_t directory_size = 12;
constexpr uint32_t directory_offset = 16;
}  // namespace end_record

namespace central_record {
constexpr uint32_t fixed_size = 46;
constexpr uint32_t method = 10;
constexpr uint32_t crc = 16;
constexpr uint32_t packed_size = 20;
constexpr uint32_t size = 24;
constexpr uint32_t name_length = 28;
constexpr uint32_t extra_length = 30;
constexpr uint32_t comment_length = 32;
constexpr uint32_t local_offset = 42;
constexpr uint32_t name = 46;
}  // namespace central_record

namespace local_header {
constexpr uint32_t signature = 0x04034B50;
constexpr uint32_t size = 30;
constexpr uint32_t flags = 6;
constexpr uint32_t method = 8;
constexpr uint32_t crc = 14;
constexpr uint32_t packed_size = 18;
constexpr uint32_t unpacked_size = 22;
constexpr uint32_t name_length = 26;
constexpr uint32_t extra_length = 28;
constexpr uint32_t flag_sizes_follow_data = 0x8;
}  // namespace local_header

constexpr uint32_t method_stored = 0;
constexpr uint32_t method_deflated = 8;

// The end record lies within the last 65,535 bytes: 22 bytes of record and
// at most 65,513 bytes of comment.  It is looked for window by window from
// the end; windows overlap by 4 bytes so that a signature across two of
// them is still seen.
constexpr uint64_t search_window = 1024;
constexpr uint64_t search_step = search_window - 4;
constexpr uint64_t search_reach = 65517;

constexpr uint32_t inflate_input_size = 0x8000;

// Deflate cannot expand data by more than this factor (a 258-byte match
// coded in one bit each for length and distance, 1032:1).
constexpr uint64_t deflate_max_ratio = 1032;

uint32_t central_record_length(const unsigned char* record) {
  return central_record::fixed_size + read_le16(record + central_record::name_length) +
         read_le16(record + central_record::extra_length) + read_le16(record + central_record::comment_length);
}

// The member's stated size is one its compressed data can deliver: a
// stored member holds exactly its data, a deflated one at most the most
// that deflate makes of it.  Readers size their buffers by it, so a size
// that nothing backs is refused before anyone allocates it.
bool size_is_backed(uint32_t method, uint32_t packed, uint32_t size) {
  if (method == method_stored) return size == packed;
  return size <= uint64_t(packed) * deflate_max_ratio;
}

char16_t fold_name_unit(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

}  // namespace

// The archive

zip_archive::zip_archive(fs_reader* stream) : stream_(stream) {
  seekable_ = fs_as<fs_seekable>(stream);
  if (!stream || !seekable_) {
    set_error(FE_UNSUPPORTED);
    return;
  }
  if (stream->failed()) {
    set_error(FE_READ);
    return;
  }
  stream_size_ = seekable_->size();
  if (stream->failed()) {
    set_error(FE_READ);
    return;
  }
  uint64_t end = 0;
  if (find_end_record(stream_size_, end)) read_central_directory(end);
}

zip_archive::~zip_archive() = default;

bool zip_archive::read_at(uint64_t position, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (stream_->failed()) return false;
  seekable_->seek_set(position);
  if (stream_->failed()) return false;
  got = stream_->read(buffer, count);
  return !stream_->failed();
}

bool zip_archive::find_end_record(uint64_t stream_size, uint64_t& position) {
  if (stream_size <= 18) {
    set_error(FE_BAD_FORMAT);
    return false;
  }
  const uint64_t search_end = stream_size - 18;
  const uint64_t limit = std::min(search_end - 1, search_reach);
  std::unique_ptr<unsigned char[]> window(new (std::nothrow) unsigned char[search_window]);
  if (!window) {
    set_error(FE_NO_MEMORY);
    return false;
  }
  if (limit <= 4) {
    set_error(FE_BAD_FORMAT);
    return false;
  }
  for (uint64_t distance = std::min(search_window, limit);; distance = std::min(distance + search_step, limit)) {
    const uint32_t want = static_cast<uint32_t>(std::min(distance, search_window));
    uint32_t got = 0;
    // A short read means the stream is not the size it said; the stream
    // itself keeps no error for it, since its members may still be read.
    if (!read_at(search_end - distance, window.get(), want, got) || got < want) {
      set_error(FE_READ);
      return false;
    }
    for (int64_t k = int64_t(got) - 4; k >= 0; --k) {
      if (read_le32(window.get() + k) == end_record::signature) {
        position = search_end - distance + uint64_t(k);
        return true;
      }
    }
    if (distance == limit) {
      set_error(FE_BAD_FORMAT);
      return false;
    }
  }
}

void zip_archive::read_central_directory(uint64_t end_position) {
  unsigned char end[end_record::size];
  uint32_t got = 0;
  if (!read_at(end_position, end, end_record::size, got) || got < end_record::size) {
    set_error(FE_READ);
    return;
  }
  const uint32_t total = read_le16(end + end_record::total_entries);
  const uint32_t size = read_le32(end + end_record::directory_size);
  const uint32_t offset = read_le32(end + end_record::directory_offset);
  if (read_le16(end + end_record::this_disk) != 0 || read_le16(end + end_record::directory_disk) != 0 ||
      read_le16(end + end_record::entries_on_disk) != total || total == 0 || uint64_t(size) + offset > end_position ||
      uint64_t(size) < uint64_t(total) * central_record::fixed_size) {
    set_error(FE_BAD_FORMAT);
    return;
  }
  base_ = end_position - size - offset;
  entries_ = static_cast<uint16_t>(total);
  // The size is bounded by the stream's own size (it lies before the end
  // record), so a crafted size cannot ask for more memory than that.
  directory_.reset(new (std::nothrow) unsigned char[size]);
  if (!directory_) {
    set_error(FE_NO_MEMORY);
    return;
  }
  if (!read_at(end_position - size, directory_.get(), size, got) || got < size) {
    directory_.reset();
    set_error(FE_READ);
    return;
  }
  directory_size_ = size;
  if (!directory_records_fit()) {
    directory_.reset();
    directory_size_ = 0;
    set_error(FE_BAD_FORMAT);
    return;
  }
  set_error(FE_OK);
}

// Every record the entry count announces, with its name, extra field and
// comment, lies inside the directory buffer; the iterator then never needs
// to look further.
bool zip_archive::directory_records_fit() const {
  uint64_t at = 0;
  for (uint32_t i = 0; i < entries_; ++i) {
    if (at + central_record::fixed_size > directory_size_) return false;
    at += central_record_length(directory_.get() + at);
    if (at > directory_size_) return false;
  }
  return true;
}

fs_entry_iterator* zip_archive::list() {
  if (!directory_) {
    set_error(FE_BAD_FORMAT);
    return nullptr;
  }
  auto* iterator = new (std::nothrow) zip_entry_iterator(this, directory_.get(), entries_);
  set_error(iterator ? FE_OK : FE_NO_MEMORY);
  return iterator;
}

fs_entry_iterator* zip_archive::find_path(const FXString& name) {
  fs_entry_iterator* iterator = list();
  if (!iterator) return nullptr;
  // A name with a NUL inside matches nothing: the comparison ends at the
  // first terminator, which would otherwise accept a mere prefix.
  const bool comparable = name.indexOf(char16_t(0)) < 0;
  while (comparable && !iterator->failed()) {
    const FXString stored = iterator->name();
    if (stored.indexOf(char16_t(0)) < 0 && zip_name_equal(name.text(), stored.text())) {
      set_error(FE_OK);
      return iterator;
    }
    iterator->next();
  }
  const file_error error = comparable ? iterator->error() : FE_END;
  iterator->set_error(FE_OK);
  iterator->destroy();
  set_error(error);
  return nullptr;
}

fs_reader* zip_archive::open(fs_entry_iterator* entry) {
  auto* member = dynamic_cast<zip_entry_iterator*>(entry);
  if (!member || member->failed() || member->archive() != this) {
    set_error(FE_OPEN);
    return nullptr;
  }
  auto* stream = new (std::nothrow) zip_entry_stream(this, member->record());
  set_error(stream ? FE_OK : FE_NO_MEMORY);
  return stream;
}

fs_reader* zip_archive::open_path(const FXString& path) {
  fs_entry_iterator* entry = find_path(path);
  if (!entry) return nullptr;
  fs_reader* stream = open(entry);
  entry->destroy();
  return stream;
}

// The iterator

zip_entry_iterator::zip_entry_iterator(zip_archive* archive, const unsigned char* record, uint32_t left)
    : archive_(archive), record_(record), left_(left) {
  if (left_ == 0)
    record_error(FE_END);
  else
    read_name();
}

void zip_entry_iterator::read_name() {
  const uint32_t length = read_le16(record_ + central_record::name_length);
  name_.remove();
  for (uint32_t i = 0; i < length; ++i) name_.append(char16_t(record_[central_record::name + i]));
}

void zip_entry_iterator::next() {
  if (failed()) return;
  if (left_ <= 1) {
    left_ = 0;
    name_.remove();
    record_error(FE_END);
    return;
  }
  record_ += central_record_length(record_);
  --left_;
  read_name();
}

FXString zip_entry_iterator::name() { return failed() ? FXString() : name_; }

uint64_t zip_entry_iterator::size() { return failed() ? 0 : read_le32(record_ + central_record::size); }

uint64_t zip_entry_iterator::packed_size() { return failed() ? 0 : read_le32(record_ + central_record::packed_size); }

fs_entry_kind zip_entry_iterator::kind() { return FS_KIND_FILE; }

// A member's stream

struct zip_entry_stream::inflater {
  z_stream z{};
  std::unique_ptr<unsigned char[]> input;
  bool started = false;

  ~inflater() {
    if (started) inflateEnd(&z);
  }
};

zip_entry_stream::zip_entry_stream(zip_archive* archive, const unsigned char* record)
    : archive_(archive), record_(record) {
  const uint32_t method = read_le16(record + central_record::method);
  position_ = archive->base() + read_le32(record + central_record::local_offset);
  if (method != method_stored && method != method_deflated) {
    record_error(FE_UNSUPPORTED);
    return;
  }

  unsigned char local[local_header::size];
  uint32_t got = 0;
  if (!archive->read_at(position_, local, local_header::size, got)) {
    record_error(FE_READ);
    return;
  }
  if (got < local_header::size) {
    record_error(FE_END);
    return;
  }
  const bool sizes_follow = read_le16(local + local_header::flags) & local_header::flag_sizes_follow_data;
  if (read_le32(local) != local_header::signature || read_le16(local + local_header::method) != method ||
      (!sizes_follow &&
       (read_le32(local + local_header::crc) != read_le32(record + central_record::crc) ||
        read_le32(local + local_header::packed_size) != read_le32(record + central_record::packed_size) ||
        read_le32(local + local_header::unpacked_size) != read_le32(record + central_record::size)))) {
    record_error(FE_BAD_FORMAT);
    return;
  }
  const uint64_t data = position_ + local_header::size + read_le16(local + local_header::name_length) +
                        read_le16(local + local_header::extra_length);
  const uint32_t packed = read_le32(record + central_record::packed_size);
  const uint32_t size = read_le32(record + central_record::size);
  if (data + packed > archive->stream_size_ || !size_is_backed(method, packed, size)) {
    record_error(FE_BAD_FORMAT);
    return;
  }
  position_ = data;

  if (method == method_deflated) {
    inflate_.reset(new (std::nothrow) inflater);
    if (inflate_) inflate_->input.reset(new (std::nothrow) unsigned char[inflate_input_size]);
    if (!inflate_ || !inflate_->input || inflateInit2(&inflate_->z, -MAX_WBITS) != Z_OK) {
      record_error(FE_NO_MEMORY);
      return;
    }
    inflate_->started = true;
  }
  crc_ = 0;
  packed_left_ = packed;
  left_ = size;
  size_ = size;
}

zip_entry_stream::~zip_entry_stream() = default;

bool zip_entry_stream::read_at(uint64_t position, void* buffer, uint32_t count, uint32_t& got) {
  return archive_->read_at(position, buffer, count, got);
}

uint32_t zip_entry_stream::read(void* buffer, uint32_t count) {
  if (count == 0 || failed()) return 0;
  if (left_ == 0) {
    if (crc_ != read_le32(record_ + central_record::crc)) record_error(FE_BAD_FORMAT);
    return 0;
  }
  count = std::min(count, left_);
  auto* out = static_cast<unsigned char*>(buffer);
  const uint32_t got = inflate_ ? read_deflated(out, count) : read_stored(out, count);
  if (failed()) return 0;
  if (got == 0) {
    // The data ended before the stated size.
    record_error(FE_BAD_FORMAT);
    return 0;
  }
  crc_ = static_cast<uint32_t>(crc32(crc_, out, got));
  left_ -= got;
  return got;
}

uint32_t zip_entry_stream::read_stored(unsigned char* out, uint32_t count) {
  const uint32_t want = std::min(packed_left_, count);
  if (want == 0) return 0;
  uint32_t got = 0;
  if (!read_at(position_, out, want, got)) {
    record_error(FE_READ);
    return 0;
  }
  position_ += got;
  packed_left_ -= got;
  return got;
}

uint32_t zip_entry_stream::read_deflated(unsigned char* out, uint32_t count) {
  z_stream& z = inflate_->z;
  z.next_out = out;
  z.avail_out = count;
  while (z.avail_out > 0) {
    if (z.avail_in == 0 && packed_left_ > 0) {
      const uint32_t want = std::min(packed_left_, inflate_input_size);
      uint32_t got = 0;
      if (!read_at(position_, inflate_->input.get(), want, got)) {
        record_error(FE_READ);
        return 0;
      }
      if (got == 0) break;  // the stream ends before the member's data does
      position_ += got;
      packed_left_ -= got;
      z.next_in = inflate_->input.get();
      z.avail_in = got;
    }
    // Without input or room for output zlib answers Z_BUF_ERROR, so the
    // loop always ends.
    if (inflate(&z, Z_SYNC_FLUSH) != Z_OK) break;
  }
  return count - z.avail_out;
}

uint64_t zip_entry_stream::rewind() {
  record_error(FE_UNSUPPORTED);
  return 0;
}

uint64_t zip_entry_stream::size() { return size_; }

// Names

bool zip_name_equal(const char16_t* wanted, const char16_t* stored) {
  if (!wanted || !stored) return false;
  for (;; ++wanted, ++stored) {
    const char16_t s = *stored;
    if (s == u'\\') return false;
    char16_t w = *wanted;
    if (w == u'\\') w = u'/';
    if (fold_name_unit(w) != fold_name_unit(s)) return false;
    if (w == 0) return true;
  }
}
