// What a search looks for (kept by each window's command dispatcher and
// edited by the search dialog): the pattern's bytes, ignore case, an
// optional fixed offset within every sector, the code page, and the skip
// table that says which units match which.
//
// The skip table gives every unit (byte, or 16-bit unit in 16-bit mode) a
// class number: the distance from the pattern's end (in units) of the last
// pattern position equivalent to it, or the pattern's length in units for a
// unit equivalent to none. Two units match when their classes are equal.
// Without ignore case a unit is equivalent only to itself; with it, to
// every unit whose character the collator finds equal at primary strength
// (case and accents aside).
//
// In 16-bit mode (the "utf-16" code page) the pattern's bytes are taken as
// little-endian 16-bit units from its start; a last odd byte is compared as
// it is. Matches may start at any byte, in 16-bit mode too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <unicode/utypes.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END
struct UConverter;

struct search_params {
  // The longest pattern, in bytes (the search dialog's limit).
  static constexpr uint32_t max_pattern_length = 48;

  std::unique_ptr<uint8_t[]> pattern;
  uint32_t patternLength = 0;  // bytes
  bool ignoreCase = true;
  bool atFixedOffset = false;
  uint32_t sectorOffset = 0;
  int encodingIndex = -1;  // in the editor's encoding table
  bool textMode = true;    // the pattern was last entered as text
  // Null until built; 256 entries, or 65536 when built for 16-bit mode.
  std::unique_ptr<uint8_t[]> skipTable;

  // A new pattern of n zero bytes (the old one and the table are dropped).
  uint8_t* setPatternBuffer(uint32_t n);
  void dropSkipTable();
  // The pattern and the table go.
  void free();

  // Builds the table unless one was built for the same mode and case
  // rule; in 16-bit mode always one of 65536 entries. With ignore case the
  // collator (null: one for en_US) is asked at primary strength; its own
  // strength is given back afterwards. converter is the code page's (the
  // encoding's), which turns 8-bit units into characters (null: each byte
  // matches only itself).
  void buildSkipTable(bool sixteenBit, UConverter* converter, icu::Collator* collator);
  bool skipTableIs16Bit() const { return skipTable && table16; }

 private:
  bool table16 = false;
  bool tableIgnoresCase = false;
};

// The first match of the pattern (m bytes) in text (n bytes) under the
// skip table, or null. In 16-bit mode the table has 65536 entries.
const uint8_t* qv_findPattern(const uint8_t* text, std::size_t n, const uint8_t* pattern, std::size_t m,
                              const uint8_t* table, bool sixteenBit);
