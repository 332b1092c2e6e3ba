// Finding a pattern under a skip table (search_params.h), made once per
// search and used for every chunk of it. It finds the same first match as
// comparing the pattern at every byte offset in turn, but faster:
//
// - when every class of the pattern holds a single unit (no ignore case),
//   the match is exact and two of the pattern's rarest-looking bytes are
//   looked for 16 or 32 at a time before the rest is compared;
// - otherwise, with 8-bit units, the classes of two rare-looking positions
//   are tested 32 bytes at a time (or, without the processor's vectors, a
//   Horspool scan moves the pattern on by the distance the classes allow);
// - otherwise (16-bit units, ignore case) every byte offset is tried, the
//   first unit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class pattern_matcher {
 public:
  // pattern, table and their lengths as for qv_findPattern; the matcher
  // keeps pointers to the pattern and the table, which must outlive it.
  pattern_matcher(const uint8_t* pattern, std::size_t m, const uint8_t* table, bool sixteenBit);

  // The first match in text (n bytes), or null.
  const uint8_t* find(const uint8_t* text, std::size_t n) const;
  // The pattern matches at text (which holds at least m bytes).
  bool matchesAt(const uint8_t* text) const;

  std::size_t length() const { return m_; }
  // Every class holds one unit: the match is byte for byte.
  bool exact() const { return exact_; }

 private:
  const uint8_t* findExact(const uint8_t* text, std::size_t n) const;
  const uint8_t* findClasses8(const uint8_t* text, std::size_t n) const;
  const uint8_t* findClasses16(const uint8_t* text, std::size_t n) const;
  bool classesMatchAt(const uint8_t* text) const;

  const uint8_t* pattern_;
  std::size_t m_;
  const uint8_t* table_;
  bool sixteen_;
  bool exact_ = false;
  // The two positions the exact scan looks for first.
  std::size_t rare1_ = 0, rare2_ = 0;
  // The pattern's classes, by unit (16-bit mode: units from the start).
  std::vector<uint8_t> classes_;
  // The byte sets of the classes at rare1 and rare2 (8-bit classes).
  std::vector<uint8_t> setRows_;
  // Horspool distances by byte (8-bit classes).
  std::vector<uint8_t> shift_;
};
