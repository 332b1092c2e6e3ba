/*
 * Caches one sector of a disk: the bytes read on first use, a private copy made by the first edit,
 * the undo records of every edit, and a map of where the code page's characters start. Every
 * setter passes through editable and storeValue, which check the range and the disk's flag, append
 * an undo record holding the old value and only then store the new one. Any change to the bytes
 * clears the character map, so the next charCell rebuilds it. commit and qv_commitBuffers write
 * with writeBack, flush each disk once and either discard the buffer or re-read it over its kept
 * edits through forgetFailedWrite.
 */
#include "editor/core/sector_buffer.h"

#include "common/little_endian.h"
#include "editor/core/buffer_list.h"
#include "editor/core/disk_position.h"
#include "editor/core/fat_entry_kinds.h"
#include "editor/core/sector_view.h"
#include "editor/core/undo_record.h"
#include "engine/model/disk.h"

#include <cstring>
#include <utility>

#include <unicode/uchar.h>

namespace {

constexpr char16_t hex_digits[] = u"0123456789ABCDEF";

}  // namespace

sector_buffer::sector_buffer(stddisk* disk, uint32_t sector)
    : disk_(disk), sector_(sector), size_(disk ? disk->sector_size : 512) {}

sector_buffer::~sector_buffer() = default;

bool sector_buffer::read() {
  // The bytes are zeroed before the read. data() calls read only while disk_data_ is null, so a
  // failed read is not retried until discard.
  disk_data_.reset(new uint8_t[size_]());
  readable_ = readSector(disk_data_.get());
  return readable_;
}

bool sector_buffer::readSector(uint8_t* into) const {
  uint32_t done = 0;
  // The transfer can report success with fewer sectors done, so done == 1 is checked as well.
  return disk_ && disk_->transfer(IO_READ, sector_, into, 1, &done) && done == 1;
}

const uint8_t* sector_buffer::data() {
  // Once an edit has begun, the copy is what is shown.
  if (copy_) return copy_.get();
  if (!disk_data_) read();
  return disk_data_.get();
}

const undo_record* sector_buffer::lastUndo() const { return static_cast<const undo_record*>(undo_.last()); }

void sector_buffer::hexCell(char16_t out[3], uint32_t offset) {
  const uint8_t* bytes = data();
  if (!readable_ || offset >= size_) {
    out[0] = out[1] = u'?';
  } else {
    out[0] = hex_digits[bytes[offset] >> 4];
    out[1] = hex_digits[bytes[offset] & 0x0F];
  }
  out[2] = 0;
}

void sector_buffer::buildCharStarts(UConverter* converter, const char* name) {
  map_named_ = name != nullptr;
  map_name_ = name ? name : "";
  if (!char_starts_) char_starts_.reset(new uint8_t[size_]);
  // Every byte starts as inside a character, and each step of the walk marks where it began with
  // 0. For a two-byte character at offset 4, the converter moves from 4 to 6, so byte 5 stays 1.
  // Without a converter every byte becomes a start.
  std::memset(char_starts_.get(), 1, size_);
  const char* const begin = reinterpret_cast<const char*>(data());
  const char* const end = begin + size_;
  // Clears any state left in the converter by an earlier conversion, so the walk starts from a
  // clean state at byte 0.
  if (converter) ucnv_resetToUnicode(converter);
  const char* at = begin;
  while (at < end) {
    char_starts_[at - begin] = 0;
    const char* const before = at;
    UErrorCode status = U_ZERO_ERROR;
    if (converter) ucnv_getNextUChar(converter, &at, end, &status);
    // A byte the converter would not step over stands for itself, so that
    // the walk always ends.
    if (at <= before || at > end) at = before + 1;
  }
}

UChar32 sector_buffer::charCell(uint32_t offset, UConverter* converter) {
  const uint8_t* bytes = data();
  if (!readable_ || offset >= size_) return u'?';
  const char* name = nullptr;
  if (converter) {
    UErrorCode status = U_ZERO_ERROR;
    name = ucnv_getName(converter, &status);
    if (U_FAILURE(status)) name = nullptr;
  }
  // A converter without a name keeps the map it finds.
  if (!char_starts_ || !map_named_ || (name && map_name_ != name)) buildCharStarts(converter, name);
  if (char_starts_[offset]) return u' ';
  if (!converter) return u'.';
  // Each cell is decoded on its own from its offset, so the state left by the map's walk is
  // cleared first.
  ucnv_resetToUnicode(converter);
  const char* at = reinterpret_cast<const char*>(bytes) + offset;
  const char* const end = reinterpret_cast<const char*>(bytes) + size_;
  UErrorCode status = U_ZERO_ERROR;
  const UChar32 c = ucnv_getNextUChar(converter, &at, end, &status);
  if (U_SUCCESS(status) && u_isprint(c)) return c;
  return u'.';
}

bool sector_buffer::isByteModified(uint32_t offset) const {
  return readable_ && disk_data_ && copy_ && offset < size_ && disk_data_[offset] != copy_[offset];
}

bool sector_buffer::beginEdit() {
  // A sector is read only when neither buffer exists, which is the state before first use and
  // after discard.
  if (!disk_data_ && !copy_) read();
  if (!readable_) return false;
  if (!copy_) {
    copy_.reset(new uint8_t[size_]);
    std::memcpy(copy_.get(), disk_data_.get(), size_);
  }
  // The caller is about to change bytes, so the old character boundaries no longer hold.
  forgetCharStarts();
  return true;
}

void sector_buffer::addUndo(undo_record* record) {
  if (record) undo_.append(record);
}

bool sector_buffer::editable(uint32_t offset, uint64_t width) {
  if (!readable_ || !disk_ || !disk_->exclusive) return false;
  // The sum is taken in 64 bits so that a 32-bit offset near its top cannot wrap past the check.
  if (width == 0 || uint64_t(offset) + width > size_) return false;
  return beginEdit();
}

bool sector_buffer::storeValue(const disk_position& cursor, uint32_t offset, uint64_t value, unsigned width,
                               bool force) {
  if (!editable(offset, width)) return false;
  uint8_t* at = copy_.get() + offset;
  // The old value comes from the copy, so the undo record restores the state before this edit, not
  // the disk's value.
  const uint64_t old = read_le(at, width);
  if (!force && old == value) return false;
  undo_record* record = nullptr;
  // The setters pass widths 1, 2, 4 and 8. Width 8 falls to the default branch, which splits the
  // value into a low and a high half.
  switch (width) {
    case 1: record = new undo_byte(cursor, offset, uint8_t(old)); break;
    case 2: record = new undo_word(cursor, offset, uint16_t(old)); break;
    case 4: record = new undo_dword(cursor, offset, uint32_t(old)); break;
    default: record = new undo_qword(cursor, offset, uint32_t(old), uint32_t(old >> 32)); break;
  }
  undo_.append(record);
  write_le(at, value, width);
  return true;
}

bool sector_buffer::setByte(const disk_position& cursor, uint32_t offset, uint8_t value, bool force) {
  return storeValue(cursor, offset, value, 1, force);
}

bool sector_buffer::setWord(const disk_position& cursor, uint32_t offset, uint16_t value, bool force) {
  return storeValue(cursor, offset, value, 2, force);
}

bool sector_buffer::setDword(const disk_position& cursor, uint32_t offset, uint32_t value, bool force) {
  return storeValue(cursor, offset, value, 4, force);
}

bool sector_buffer::setQword(const disk_position& cursor, uint32_t offset, uint32_t low, uint32_t high, bool force) {
  // low fills bits 0-31 and high fills bits 32-63. For example, low 1 and high 2 give
  // 0x0000000200000001.
  return storeValue(cursor, offset, uint64_t(high) << 32 | low, 8, force);
}

bool sector_buffer::setBytes(const uint8_t* source, uint32_t length, const disk_position& cursor, uint32_t offset,
                             bool force) {
  if (!source || !editable(offset, length)) return false;
  uint8_t* at = copy_.get() + offset;
  if (!force && std::memcmp(at, source, length) == 0) return false;
  // The record copies the old bytes before the (possibly overlapping) move.
  undo_.append(new undo_bytes(cursor, at, length, offset));
  std::memmove(at, source, length);
  return true;
}

bool sector_buffer::undoLast(disk_position& cursor) {
  auto* record = static_cast<undo_record*>(undo_.last());
  if (!record) return false;
  if (!undo_.remove(record)) return false;  // a walk over the records is running
  // The old value is restored first, then the cursor is moved. The cursor keeps its own sector and
  // takes the offset, pane and nibble stored in the record.
  record->apply(this);
  disk_position at = cursor;
  at.offset = record->cursorOffset;
  at.pane = record->cursorPane;
  at.nibble = record->cursorNibble;
  cursor.moveTo(at);
  // The record is deleted here because it was already removed from the list.
  delete record;
  forgetCharStarts();
  return true;
}

void sector_buffer::revertAll() {
  // With no copy and no undo records left, data() shows the disk data and isModified is false.
  copy_.reset();
  undo_.clear();
  forgetCharStarts();
}

void sector_buffer::revertByte(uint32_t offset) {
  if (!copy_ || !disk_data_ || offset >= size_) return;
  // The undo records stay, so a later undo can still write an older value over this byte.
  copy_[offset] = disk_data_[offset];
  forgetCharStarts();
}

void sector_buffer::discard() {
  disk_data_.reset();
  copy_.reset();
  undo_.clear();
  // Marked readable again so that the next data() call retries the read.
  readable_ = true;
  forgetCharStarts();
}

bool sector_buffer::writeBack() {
  // A buffer that was never edited counts as written.
  if (!copy_) return true;
  if (!disk_ || !disk_->exclusive) return false;
  uint32_t done = 0;
  const bool written = disk_->transfer(IO_WRITE, sector_, copy_.get(), 1, &done) && done == 1;
  // The disk's other names show the sector too: whatever reached the disk
  // is what they read from now on.
  if (written)
    qv_dropWrittenSectors(disk_, sector_, 1);
  else
    forgetFailedWrite();
  return written;
}

void sector_buffer::forgetFailedWrite() {
  rereadDiskData();
  qv_dropWrittenSectors(disk_, sector_, 1);
  qv_redrawAllViews();
}

bool sector_buffer::rereadDiskData() {
  if (!disk_data_) return true;  // nothing read to stand corrected
  std::unique_ptr<uint8_t[]> now(new uint8_t[size_]());
  if (!readSector(now.get())) return false;
  if (copy_) {
    for (uint32_t i = 0; i < size_; ++i)
      if (copy_[i] == disk_data_[i]) copy_[i] = now[i];
    for (ptr_list_iterator it(undo_); it.valid(); it.next())
      it.currentAs<undo_record>()->rebase(disk_data_.get(), now.get(), size_);
  }
  disk_data_ = std::move(now);
  readable_ = true;
  forgetCharStarts();
  return true;
}

bool sector_buffer::commit() { return qv_commitBuffers({this}) == nullptr; }

sector_buffer* qv_commitBuffers(const std::vector<sector_buffer*>& buffers) {
  std::size_t written = 0;
  while (written < buffers.size() && buffers[written]->writeBack()) ++written;
  // The disks of the buffers written, each flushed once: whether it took
  // them.
  std::vector<std::pair<stddisk*, bool>> flushed;
  // Each disk is flushed once, and its result is reused for every later buffer on it. A null disk
  // counts as flushed.
  auto reached = [&flushed](stddisk* disk) {
    for (const auto& [d, ok] : flushed)
      if (d == disk) return ok;
    flushed.emplace_back(disk, !disk || disk->flush());
    return flushed.back().second;
  };
  sector_buffer* kept = nullptr;
  for (std::size_t i = 0; i < written; ++i) {
    sector_buffer* buffer = buffers[i];
    if (reached(buffer->disk())) {
      buffer->discard();
      continue;
    }
    // The flush failed, so the write may never have reached the device; the buffer re-reads the
    // disk and keeps its edits.
    buffer->forgetFailedWrite();
    if (!kept) kept = buffer;
  }
  // When every written buffer was flushed, the buffer reported is the one whose write failed (its
  // writeBack already ran forgetFailedWrite), or null when all were written.
  if (!kept && written < buffers.size()) kept = buffers[written];
  return kept;
}

void sector_buffer::classifyFatEntries() { qv_fatEntryKinds(data(), size_, viewState); }
