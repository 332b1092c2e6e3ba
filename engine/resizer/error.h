// Errors of the partition data mover. A failure is a static 8-bit text whose
// first byte is its code and whose remaining bytes are the English message;
// no error is a null text. Inside the data mover the texts travel as
// resizer::Error exceptions, which its interface turns back into texts.
//
// Every text the data mover raises is defined here, so that callers can
// compare a returned text with the one they expect by its address.
#pragma once

#include <cstdint>

enum : uint8_t {
  ERR_NONE = 0,
  ERR_INTERNAL = 1,
  ERR_NO_MEMORY = 2,
  ERR_READ = 3,
  ERR_WRITE = 4,
  ERR_INVALID_FORMAT = 5,
  ERR_PARTITION_SIZE = 6,
  ERR_FORMAT_IMPOSSIBLE = 7,
  ERR_RESIZE_IMPOSSIBLE = 8,
  ERR_SET_LABEL = 9,
  ERR_FS_VERSION = 10,
  ERR_FAT_CORRUPTED = 11,
  ERR_DIRECTORY_CORRUPTED = 14,
  ERR_FILE_SIZE = 15,
  ERR_GROUP_DESCRIPTOR = 17,
  ERR_INODE = 18,
  ERR_LINK_COUNT = 19,
  ERR_BLOCK_LIST = 20,
  ERR_BLOCK_BITMAP = 22,
  ERR_INODE_BITMAP = 23,
  ERR_MFT_BITMAP = 24,
  ERR_FILE_RECORD = 25,
  ERR_FILE_REFERENCE = 26,
  ERR_ATTRIBUTE_LIST = 27,
  ERR_RUNLIST = 28,
  ERR_NODE = 29,
  ERR_JOURNAL_UNFINISHED = 30,
  ERR_IMAGE_VERSION = 31,
  ERR_IMAGE_CORRUPTED = 32,
  ERR_SNAPSHOT = 33,
  ERR_CANCELED = 34,
  ERR_BAD_BLOCKS = 35,
};

namespace resizer {

// The code byte is a separate literal so that it never swallows a following
// letter that happens to be a hexadecimal digit.

// --- one text per code (codes 12, 13, 16 and 21 have none) ---
inline constexpr char text_unhandled_exception[] =
    "\x01"
    "Internal error: unhandled exception";
inline constexpr char text_no_memory[] =
    "\x02"
    "Not enough memory";
inline constexpr char text_read_error[] =
    "\x03"
    "Read error";
inline constexpr char text_write_error[] =
    "\x04"
    "Write error";
inline constexpr char text_invalid_format[] =
    "\x05"
    "Invalid format";
inline constexpr char text_partition_size[] =
    "\x06"
    "Invalid partition size";
inline constexpr char text_format_impossible[] =
    "\x07"
    "Format impossible";
inline constexpr char text_resize_impossible[] =
    "\x08"
    "Resize impossible";
inline constexpr char text_set_label[] =
    "\x09"
    "Unable to set volume label";
inline constexpr char text_fs_version[] =
    "\x0A"
    "Unsupported FS version";
inline constexpr char text_fat_corrupted[] =
    "\x0B"
    "FAT corrupted";
inline constexpr char text_directory_corrupted[] =
    "\x0E"
    "Directory corrupted";
inline constexpr char text_file_size[] =
    "\x0F"
    "Invalid file size";
inline constexpr char text_group_descriptor[] =
    "\x11"
    "Group descriptor corrupted";
inline constexpr char text_inode[] =
    "\x12"
    "I-node corrupted";
inline constexpr char text_link_count[] =
    "\x13"
    "Inconsistent link count";
inline constexpr char text_block_list[] =
    "\x14"
    "Invalid block list";
inline constexpr char text_block_bitmap[] =
    "\x16"
    "Block bitmap corrupted";
inline constexpr char text_inode_bitmap[] =
    "\x17"
    "I-node bitmap corrupted";
inline constexpr char text_mft_bitmap[] =
    "\x18"
    "MFT bitmap corrupted";
inline constexpr char text_file_record[] =
    "\x19"
    "File record corrupted";
inline constexpr char text_file_reference[] =
    "\x1A"
    "Invalid file reference";
inline constexpr char text_attribute_list[] =
    "\x1B"
    "Attribute list corrupted";
inline constexpr char text_runlist[] =
    "\x1C"
    "Runlist corrupted";
inline constexpr char text_node[] =
    "\x1D"
    "Node corrupted";
inline constexpr char text_journal_unfinished[] =
    "\x1E"
    "Journal contains unfinished transactions";
inline constexpr char text_image_version[] =
    "\x1F"
    "Unsupported image version";
inline constexpr char text_image_corrupted[] =
    "\x20"
    "Image corrupted";
inline constexpr char text_snapshot[] =
    "\x21"
    "Unable to create volume snapshot";
inline constexpr char text_canceled[] =
    "\x22"
    "Operation canceled by user";
inline constexpr char text_bad_blocks[] =
    "\x23"
    "Unable to resize partition with bad blocks";

// --- internal errors (code 1), each naming where it is raised ---
inline constexpr char text_fs_none_invalid_info[] =
    "\x01"
    "Internal error: invalid partition information in fsnone\\fs_none";
inline constexpr char text_source_not_specified[] =
    "\x01"
    "Internal error: source drive not specified in generic\\iface";
inline constexpr char text_invalid_bitmap_size[] =
    "\x01"
    "Internal error: invalid bitmap size in generic\\iface";
inline constexpr char text_inconsistent_alignment[] =
    "\x01"
    "Internal error: inconsistent data alignment in generic\\iface";
inline constexpr char text_backup_unchecked[] =
    "\x01"
    "Internal error: unable to backup unchecked filesystem in generic\\iface";
inline constexpr char text_destination_not_specified[] =
    "\x01"
    "Internal error: destination drive not specified in generic\\iface";
inline constexpr char text_unexpected_resize_required[] =
    "\x01"
    "Internal error: unexpected ResizeRequired exception in generic\\iface";
inline constexpr char text_partition_larger_than_volume[] =
    "\x01"
    "Internal error: partition is larger then volume in generic\\iface";
inline constexpr char text_read_outside[] =
    "\x01"
    "Internal error: attempt to read outside partition in generic\\fs";
inline constexpr char text_unaligned_read[] =
    "\x01"
    "Internal error: unaligned read in generic\\fs";
inline constexpr char text_write_outside[] =
    "\x01"
    "Internal error: attempt to write outside partition in generic\\fs";
inline constexpr char text_unaligned_write[] =
    "\x01"
    "Internal error: unaligned write in generic\\fs";
inline constexpr char text_fs_invalid_info[] =
    "\x01"
    "Internal error: invalid partition information in generic\\fs";
inline constexpr char text_sector_size_not_specified[] =
    "\x01"
    "Internal error: sector size not specified in generic\\fs";
inline constexpr char text_sector_size_mismatch[] =
    "\x01"
    "Internal error: sector size does not match in generic\\fs";
inline constexpr char text_block_size_forced[] =
    "\x01"
    "Internal error: block size can be forced for FS NONE only in generic\\fs";
inline constexpr char text_no_snapshot_support[] =
    "\x01"
    "Internal error: Frimlok is not supported for this filesystem in generic\\fs";
inline constexpr char text_invalid_bitmap_index[] =
    "\x01"
    "Internal error: invalid bitmap index in library\\bitmap";
inline constexpr char text_get_from_empty_array[] =
    "\x01"
    "Internal error: attempt to get element from empty array in library\\array";
inline constexpr char text_invalid_array_index[] =
    "\x01"
    "Internal error: invalid array index to get in library\\array";
inline constexpr char text_write_to_snapshot[] =
    "\x01"
    "Internal error: attempt to write to snapshot in generic\\frimlok";
inline constexpr char text_read_to_null_buffer[] =
    "\x01"
    "Internal error: attempt to read to null buffer in generic\\frimlok";
inline constexpr char text_snapshot_started_twice[] =
    "\x01"
    "Internal error: attempt to start snapshot twice in generic\\frimlok";
inline constexpr char text_start_sector_too_big[] =
    "\x01"
    "Internal error: start sector is too big in generic\\frimlok";

// The text of a code: for code 1 the unhandled-exception text; null for
// ERR_NONE, for the codes without a text and for codes above ERR_BAD_BLOCKS.
const char* error_text_of_code(uint8_t code);

// The code of an error text; ERR_NONE for null.
inline uint8_t error_code_of(const char* text) {
  return text ? static_cast<uint8_t>(text[0]) : static_cast<uint8_t>(ERR_NONE);
}

// The message of an error text without its code byte; null for null.
inline const char* error_message_of(const char* text) { return text ? text + 1 : nullptr; }

// Thrown by value inside the data mover; holds one static error text.
class Error {
 public:
  explicit Error(const char* text) : text_(text) {}
  const char* text() const { return text_; }
  uint8_t code() const { return error_code_of(text_); }
  const char* message() const { return error_message_of(text_); }

 private:
  const char* text_;
};

// No file system of the asked kind. Carries "Invalid format".
class InvalidFileSystem : public Error {
 public:
  InvalidFileSystem() : Error(text_invalid_format) {}
};

// A file system's superblock is damaged. Opening tells which kind raised it.
class ErrorInSuperblock : public Error {
 public:
  ErrorInSuperblock(const char* text, uint32_t kind) : Error(text), kind_(kind) {}
  uint32_t kind() const { return kind_; }
  void set_kind(uint32_t kind) { kind_ = kind; }

 private:
  uint32_t kind_;
};

// A label change that only a copy of the file system can make. Not an error
// text: the interface answers it by copying, or reports it as unexpected.
class ResizeRequired {};

// The error text of the exception being handled (call it only inside a catch
// block): an Error's own text, "Not enough memory" for a failed allocation,
// "Internal error: unhandled exception" for anything else and for an Error
// without a text, which would read as success and lose the failure.
const char* text_of_current_exception();

}  // namespace resizer
