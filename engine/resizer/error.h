// Errors of the partition data mover. A failure is a static 8-bit text whose
// first byte is its code and whose remaining bytes are the English message;
// no error is a null text. Inside the data mover the texts travel as
// resizer::Error exceptions, which its interface turns back into texts.
//
// Only the texts of the containers and the I/O pipeline are defined here;
// each other text belongs beside the code that raises it.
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
inline constexpr char text_unhandled_exception[] = "\x01" "Internal error: unhandled exception";
inline constexpr char text_no_memory[] = "\x02" "Not enough memory";
inline constexpr char text_invalid_bitmap_index[] =
    "\x01" "Internal error: invalid bitmap index in library\\bitmap";
inline constexpr char text_get_from_empty_array[] =
    "\x01" "Internal error: attempt to get element from empty array in library\\array";
inline constexpr char text_invalid_array_index[] =
    "\x01" "Internal error: invalid array index to get in library\\array";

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

}  // namespace resizer
