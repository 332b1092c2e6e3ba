/*
 * Turns a failure back into one of the static error texts in error.h, either from its code or from
 * the exception being handled. error_text_of_code looks the code up in a table, and
 * text_of_current_exception rethrows the active exception to sort it by type.
 */
#include "engine/resizer/error.h"

#include <new>

namespace resizer {

const char* error_text_of_code(uint8_t code) {
  // Indexed by the code itself, so the codes without a text (12, 13, 16, 21) keep null entries to
  // hold each later text at its code's position.
  static constexpr const char* by_code[] = {
      nullptr,                   // ERR_NONE
      text_unhandled_exception,  // 1
      text_no_memory,            // 2
      text_read_error,           // 3
      text_write_error,          // 4
      text_invalid_format,       // 5
      text_partition_size,       // 6
      text_format_impossible,    // 7
      text_resize_impossible,    // 8
      text_set_label,            // 9
      text_fs_version,           // 10
      text_fat_corrupted,        // 11
      nullptr,                   // 12
      nullptr,                   // 13
      text_directory_corrupted,  // 14
      text_file_size,            // 15
      nullptr,                   // 16
      text_group_descriptor,     // 17
      text_inode,                // 18
      text_link_count,           // 19
      text_block_list,           // 20
      nullptr,                   // 21
      text_block_bitmap,         // 22
      text_inode_bitmap,         // 23
      text_mft_bitmap,           // 24
      text_file_record,          // 25
      text_file_reference,       // 26
      text_attribute_list,       // 27
      text_runlist,              // 28
      text_node,                 // 29
      text_journal_unfinished,   // 30
      text_image_version,        // 31
      text_image_corrupted,      // 32
      text_snapshot,             // 33
      text_canceled,             // 34
      text_bad_blocks,           // 35
  };
  // The table has 36 entries (codes 0 to 35), so code 36 or above returns null instead of reading
  // past its end.
  return code < sizeof(by_code) / sizeof(by_code[0]) ? by_code[code] : nullptr;
}

const char* text_of_current_exception() {
  try {
    // Rethrowing needs an active exception: called outside a catch block, this calls
    // std::terminate.
    throw;
  } catch (const Error& e) {
    return e.text() ? e.text() : text_unhandled_exception;
  } catch (const std::bad_alloc&) {
    return text_no_memory;
  } catch (...) {
    return text_unhandled_exception;
  }
}

}  // namespace resizer
